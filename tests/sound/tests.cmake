# The SDL sound device is tested on SDL's dummy audio driver.
target_link_libraries(test_sound PRIVATE qex_platform_sdl)

# A run's sound is exactly 16 ms a logic frame: 60 frames of 705.6 samples.
qex_headless_test(NAME headless.sound_length GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 60 AUDIO_FRAMES 42336)
# The sample's sound: after 120 frames the guide's first line (system voice
# 1) still plays and the tune has played 119 frames of 16 ms at 44,100 Hz.
qex_headless_test(NAME headless.sample_sounds GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 120 REGS 300=1 301=1 302=83966)


# Fuzz runs of the sound readers (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()
# The movie tests make their fixtures with the movie writer.
target_link_libraries(test_sound PRIVATE qex_moviegen)
# The sample's movie starts after 90 frames and plays its three seconds:
# playing at frame 150, ended and closed by frame 400.
qex_headless_test(NAME headless.sample_movie_plays GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 150 REGS 330=1 331=1)
qex_headless_test(NAME headless.sample_movie_ends GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 400 REGS 330=0 331=1)
