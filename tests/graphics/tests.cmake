# The SDL display device is tested on SDL's dummy video driver.
target_link_libraries(test_graphics PRIVATE qex_platform_sdl)

# Fuzz run of the picture decoders (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()

# The sample game loads its pictures at once and through the loader thread.
qex_headless_test(NAME headless.sample_pictures GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 50000 REGS 200=1 210=320 211=240 212=64 213=48 214=1)
