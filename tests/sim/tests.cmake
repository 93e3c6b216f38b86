# Fuzz run of the "Dat" text reader (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()

# The sample's map board: the map fades in and the icons rise (state 0x201,
# picking allowed), the mouse over the well's icon and a click pick its
# event (index 1); a click where no place is picks nothing; the mouse over
# the gate's icon brings the close-up out to the gate's marker point at full size.
qex_headless_test(NAME headless.sample_board_pick GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 360 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/board_input.txt
  REGS 410=33619968 411=256 420=1 421=1 446=220 447=230 457=1065353216)
# Without the mouse the board comes up and waits: nothing picked, no close-up moved.
qex_headless_test(NAME headless.sample_board_idle GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 200 REGS 410=33619968 411=256 420=0 421=-1 446=0)
