# The SDL display device is tested on SDL's dummy video driver.
target_link_libraries(test_graphics PRIVATE qex_platform_sdl)
