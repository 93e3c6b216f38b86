# The SDL display device is tested on SDL's dummy video driver.
target_link_libraries(test_graphics PRIVATE qex_platform_sdl)

# Fuzz run of the picture decoders (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()
