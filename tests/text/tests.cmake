# The sample's story: typed out and waiting at its first page, turned by a
# click, and ended by Enter at the second (register 250 counts the pages).
qex_headless_test(NAME headless.sample_story_waits GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 290 REGS 250=1)
qex_headless_test(NAME headless.sample_story_click GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 450 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/story_input.txt REGS 250=2)
qex_headless_test(NAME headless.sample_story_pages GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 700 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/story_input.txt REGS 250=3)
# The second page is Yuki's: face 2 shown, her name copied by \NameGet(
# ("ユキ" in Shift-JIS, 83 86 83 4C), and her voice playing on slot 0's
# channel while her line is typed.
qex_headless_test(NAME headless.sample_story_speaker GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 450 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/story_input.txt REGS 250=2 252=1283688067 256=2 257=0 258=1)
