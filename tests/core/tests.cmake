# Whole-engine tests: qex-headless runs a game folder and its outputs are checked.
#
#   qex_headless_test(NAME name GAME dir
#                     [FRAMES n] [INPUT file] [ANSWER n]
#                     [EXIT hexcode]              expected code of the "exit 0x..." line (default 6820)
#                     [ALLOW_ERRORS]              the scripts have compile errors on purpose
#                     [FRESH_COPY]                run on a copy of the game (runs that change its global file)
#                     [STATUS n]                  expected exit status (default: that of the exit code)
#                     [REGS index=value ...]      registers at the end (signed 32-bit values)
#                     [PAGE expected.png]         the page file must equal this file byte for byte
#                     [AUDIO_FRAMES n]            the WAV must hold n sample frames
#                     [STDERR regex ...])         each must match the run's stderr
#
# Every run writes its registers, page and sound into
# ${CMAKE_BINARY_DIR}/tests/headless/<name>/ for a look afterwards.
set(QEX_HEADLESS_CHECK ${CMAKE_CURRENT_LIST_DIR}/run_headless.cmake)

function(qex_headless_test)
  cmake_parse_arguments(T "ALLOW_ERRORS;FRESH_COPY" "NAME;GAME;FRAMES;INPUT;ANSWER;EXIT;STATUS;PAGE;AUDIO_FRAMES" "REGS;STDERR" ${ARGN})
  if(NOT T_NAME OR NOT T_GAME)
    message(FATAL_ERROR "qex_headless_test needs NAME and GAME")
  endif()
  if(NOT DEFINED T_EXIT)
    set(T_EXIT 6820)
  endif()
  string(REPLACE ";" "|" regs "${T_REGS}")
  string(REPLACE ";" "|" errs "${T_STDERR}")
  add_test(NAME ${T_NAME}
    COMMAND ${CMAKE_COMMAND}
      -DHEADLESS=$<TARGET_FILE:qex-headless>
      -DGAME=${T_GAME}
      -DOUT=${CMAKE_BINARY_DIR}/tests/headless/${T_NAME}
      -DFRAMES=${T_FRAMES} -DINPUT=${T_INPUT} -DANSWER=${T_ANSWER}
      -DEXIT=${T_EXIT} -DREGS=${regs} -DPAGE=${T_PAGE} -DAUDIO_FRAMES=${T_AUDIO_FRAMES}
      -DSTDERR=${errs} -DALLOW_ERRORS=${T_ALLOW_ERRORS} -DSTATUS=${T_STATUS} -DFRESH_COPY=${T_FRESH_COPY}
      -P ${QEX_HEADLESS_CHECK})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300)
endfunction()

# The sample game starts, runs its start script and ends cleanly.
qex_headless_test(NAME headless.sample_runs GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 120 REGS 200=1 11=0)
# Alt+F4 from the input script ends the run in the frame it comes: five
# frames of the sample's loop ran (register 201 counts them).
qex_headless_test(NAME headless.alt_f4_from_input GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 600 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/alt_f4.txt REGS 10=1 201=5 AUDIO_FRAMES 3528)
# The close box in frame 5 opens the quit question; used again in frame 8
# while it is open, the exit request is worked in that frame and the program
# ends at the top of the next one.
qex_headless_test(NAME headless.close_box GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 600 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/close_box.txt REGS 10=1 201=9 AUDIO_FRAMES 6350)
# A game with no quit question of its own: the close box ends it at once, as
# Alt+F4 would (30 frames of its loop ran).
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data/plain_game/ DESTINATION ${CMAKE_BINARY_DIR}/tests/games/plain)
qex_headless_test(NAME headless.close_box_without_question GAME ${CMAKE_BINARY_DIR}/tests/games/plain
  FRAMES 600 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/close_30.txt REGS 10=1 201=30)
# Under a window manager that takes Alt+F4 for itself, the key arrives as a
# close request with Alt held: the sample ends at once, its question unasked.
qex_headless_test(NAME headless.close_with_alt_held GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 600 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/alt_close.txt REGS 10=1 201=25)
# Alt+Enter switches to full screen; the scripts see register 31 set, and
# --frames still counts every logic frame of the quiet period that follows.
# The sample remembers full screen in its global file: the run has a copy.
qex_headless_test(NAME headless.alt_enter GAME ${PROJECT_BINARY_DIR}/game FRESH_COPY
  FRAMES 100 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/alt_enter.txt REGS 31=1 201=100)
# A message box of a headless run: caption and text on stderr, then the answer.
# The game is copied into the build tree, where its runs may write.
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data/fault_game/ DESTINATION ${CMAKE_BINARY_DIR}/tests/games/fault)
qex_headless_test(NAME headless.message_box_on_stderr GAME ${CMAKE_BINARY_DIR}/tests/games/fault
  FRAMES 10 ANSWER 1 REGS 200=1 201=1
  STDERR "message box. QEX.Label label not found" "answer. OK" "_system.qvs:5: Label label not found: Nowhere\n"
         "0 compile errors, 1 script fault")
# Compile errors and script faults of a broken script, each on stderr as
# file:line: message; a compile error fails the run (status 3) unless the
# errors are allowed.
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data/broken_game/ DESTINATION ${CMAKE_BINARY_DIR}/tests/games/broken)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data/broken_game/ DESTINATION ${CMAKE_BINARY_DIR}/tests/games/broken_allowed)
qex_headless_test(NAME headless.compile_errors_fail_the_run GAME ${CMAKE_BINARY_DIR}/tests/games/broken
  FRAMES 10 ANSWER 1 STATUS 3 REGS 200=1
  STDERR "_system.qvs:4: Invalid right param num: [+]\n" "_system.qvs:5: Undefined command: Frobnicate\n"
         "_system.qvs:6: If2 without EndIf\n" "_system.qvs:9: Label label not found: Nowhere\n"
         "3 compile errors, 1 script fault")
qex_headless_test(NAME headless.compile_errors_allowed GAME ${CMAKE_BINARY_DIR}/tests/games/broken_allowed
  FRAMES 10 ANSWER 1 ALLOW_ERRORS REGS 200=1 STDERR "3 compile errors, 1 script fault")

# The scripts' quit question: the close box opens it, "no" closes it, the
# close box again and "yes" end the program.
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data/quit_game/ DESTINATION ${CMAKE_BINARY_DIR}/tests/games/quit)
qex_headless_test(NAME headless.quit_question GAME ${CMAKE_BINARY_DIR}/tests/games/quit
  FRAMES 600 INPUT ${CMAKE_CURRENT_LIST_DIR}/data/quit_yes.txt REGS 10=1 201=87 202=0 203=12)
# GameEnd's question answered with Cancel, then GameEnd without a question.
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data/game_end/ DESTINATION ${CMAKE_BINARY_DIR}/tests/games/game_end)
qex_headless_test(NAME headless.game_end_asks GAME ${CMAKE_BINARY_DIR}/tests/games/game_end
  FRAMES 100 ANSWER 2 REGS 10=1 201=1 202=0
  STDERR "message box. QEX" "answer. Cancel")

# A script's message box, window title and web address: the box and the
# launch request (the address one argument) on stderr.
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data/launch_game/ DESTINATION ${CMAKE_BINARY_DIR}/tests/games/launch)
qex_headless_test(NAME headless.message_box_and_launch GAME ${CMAKE_BINARY_DIR}/tests/games/launch
  FRAMES 100 ANSWER 2 REGS 10=1 201=33554432 202=1
  STDERR "Line one.Line two" "answer. Cancel" "launch: xdg-open .http://qex.test/page\" --x \"y.")

# Fuzz run of the cursor file reader (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()
