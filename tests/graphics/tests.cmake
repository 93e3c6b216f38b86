# The SDL display device is tested on SDL's dummy video driver.
target_link_libraries(test_graphics PRIVATE qex_platform_sdl)

# Fuzz run of the picture decoders (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()

# The sample game loads its pictures at once and through the loader thread.
qex_headless_test(NAME headless.sample_pictures GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 3000 REGS 200=1 210=320 211=240 212=64 213=48 214=1)
# The sample game's scene: the button lights under the mouse, counts two
# clicks, and goes dark again when the mouse leaves it.
qex_headless_test(NAME headless.sample_scene_button GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 110 INPUT ${CMAKE_CURRENT_LIST_DIR}/scripts/sample_button.txt REGS 200=1 230=2 231=0)
