# The SDL sound device is tested on SDL's dummy audio driver.
target_link_libraries(test_sound PRIVATE qex_platform_sdl)

# A run's sound is exactly 16 ms a logic frame: 60 frames of 705.6 samples.
qex_headless_test(NAME headless.sound_length GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 60 AUDIO_FRAMES 42336)

# Fuzz runs of the sound readers (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()
