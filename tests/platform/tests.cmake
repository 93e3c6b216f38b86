# The SDL window and message box are tested on SDL's dummy video driver.
target_link_libraries(test_platform PRIVATE qex_platform_sdl)
