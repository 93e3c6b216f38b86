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
