# Fuzz runs of the compiled-script checker (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()

# The sample game's start script keeps its frame loop running through calls,
# blocks and waits: 240 frames are four seconds, and the phase wraps to 0.
qex_headless_test(NAME headless.sample_frame_loop GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 240 REGS 200=1 201=240 202=4 203=0)
