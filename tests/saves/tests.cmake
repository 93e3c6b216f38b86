# Fuzz runs of the save files (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()

# The sample's title menu driven by keys and the mouse: the down key and
# Enter decide the second button, the mouse and a click the third, which
# folds the menu away for a second (the up key meanwhile does nothing); back
# again, up jumps to the second button and Esc cancels, up jumps to the
# first (its centre, 715 160) and Enter decides it: the panel's task blinks it.
qex_headless_test(NAME headless.sample_title_menu GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 340 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/title_input.txt
  REGS 520=1 521=0 522=3 523=1 524=0 528=79 529=220 530=0 531=7 532=1)
# Without input the cursor glides onto the first button and lights it.
qex_headless_test(NAME headless.sample_title_idle GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 100 REGS 520=1 521=-1 522=0 523=0 524=0 528=79 529=220 531=0 532=0)
# Japanese text typed through the input method reaches a string register in
# Shift-JIS: the converted word and one more character (register 600 holds
# the bytes of "名前", 601 those of "！" and the terminator), the caret after
# three full-width characters.
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data/ime_game/ DESTINATION ${CMAKE_BINARY_DIR}/tests/games/ime)
qex_headless_test(NAME headless.ime_name_entry GAME ${CMAKE_BINARY_DIR}/tests/games/ime
  FRAMES 100 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/ime_name.txt
  REGS 500=16 501=72 503=1 600=1334951062 601=18817)
# The sample's name entry takes the typed name into string register 550.
qex_headless_test(NAME headless.sample_name_entry GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 340 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/sample_name.txt
  REGS 540=0 544=1 550=1334951062 551=0)
