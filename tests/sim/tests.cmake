# Fuzz runs of the "Dat" text reader and the plan-file scanner (see fuzz.cmake).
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
# The sample's schedule after 200 frames: seven days on from 15 March 2005,
# Tuesday 22 March (rokuyo 1, a school day), the parameters moved by the club
# day of 16 March, four school days and two days off.
qex_headless_test(NAME headless.sample_schedule GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 200 REGS 360=7 361=2005 362=3 363=22 364=2 365=1 366=2097152 367=610 368=500 369=530 370=1 375=2)
