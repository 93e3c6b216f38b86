# Fuzz runs of the compiled-script checker (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()

# The sample game's start script keeps its frame loop running through calls,
# blocks and waits: 240 frames are four seconds, and the phase wraps to 0.
qex_headless_test(NAME headless.sample_frame_loop GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 240 REGS 200=1 201=240 202=4 203=0)

# A start script whose text block breaks off after a label: the label lands
# where the code goes on, so the compiled image loads and the game ends
# normally instead of failing to start.
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data/label_at_end_game/ DESTINATION ${CMAKE_BINARY_DIR}/tests/games/label_at_end)
qex_headless_test(NAME headless.label_after_broken_text_block GAME ${CMAKE_BINARY_DIR}/tests/games/label_at_end
  FRAMES 3 ALLOW_ERRORS)
