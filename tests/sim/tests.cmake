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
# Whole-engine runs of the chips and the animator.
set(stand_game ${CMAKE_BINARY_DIR}/tests/games/stand)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data/stand_game/ DESTINATION ${stand_game})
file(COPY ${PROJECT_SOURCE_DIR}/sample/Graph/ch01001.png DESTINATION ${stand_game}/Graph)
# The stand start loads picture 1001 at the centre in the frame it is given;
# the stand change walks it eased to (600, 350) over 30 frames.
qex_headless_test(NAME headless.stand_walks GAME ${stand_game} FRAMES 60
  REGS 300=1 301=1 302=1 303=1 304=1 320=1 330=1 331=671 617=1065353216
       406=400 407=300 408=100 409=30 413=120 414=280 415=60 416=140
       506=500 507=325
       606=600 607=350 608=100 609=40)
