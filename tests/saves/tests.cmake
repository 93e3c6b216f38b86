# Fuzz runs of the save files (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()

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
