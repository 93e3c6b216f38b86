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
# The sample's effects after 100 frames: the palette file's 256 entries and
# its entry 200 (red and green full, blue 90), the score of seven points a
# frame, raster line 100 keyed to shift and line 150 not, and line 100's
# shift, trunc(SinFx(100 x 1200 + 100 x 900) x 12 / 65536).
qex_headless_test(NAME headless.sample_effects GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 100 REGS 240=256 241=0xFFFFFF5A 242=700 243=11 244=1 245=0)
