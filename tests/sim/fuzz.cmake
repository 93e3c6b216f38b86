# libFuzzer target for the data tables' "Dat" text reader, registered as a
# short test (label "fuzz") over its seed corpus, like the other readers' targets.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  return()
endif()

set(dat_fuzz_dir ${CMAKE_CURRENT_LIST_DIR}/fuzz)
if(NOT TARGET fuzz_targets)
  add_custom_target(fuzz_targets)
endif()
if(NOT DEFINED QEX_FUZZ_SECONDS)
  set(QEX_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz test runs")
endif()
add_executable(fuzz_dat ${dat_fuzz_dir}/dat_fuzz.cc ${PROJECT_SOURCE_DIR}/sim/data_table_text.cpp)
target_compile_options(fuzz_dat PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_dat PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_dat PRIVATE qex_options)
add_dependencies(fuzz_targets fuzz_dat)
set(dat_work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/dat)
add_test(NAME fuzz_dat
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
    sh -c "mkdir -p '${dat_work}' && exec '$<TARGET_FILE:fuzz_dat>' -max_total_time=${QEX_FUZZ_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 '${dat_work}' '${dat_fuzz_dir}/corpus/dat'")
set_tests_properties(fuzz_dat PROPERTIES LABELS fuzz TIMEOUT 300)
