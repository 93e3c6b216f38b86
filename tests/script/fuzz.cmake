# libFuzzer target for the compiled-script checker: any bytes as a .qvx image;
# an accepted image is then read cell by cell as the interpreter would.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  return()
endif()

set(qvx_fuzz_dir ${CMAKE_CURRENT_LIST_DIR}/fuzz)
if(NOT TARGET fuzz_targets)
  add_custom_target(fuzz_targets)
endif()
if(NOT DEFINED QEX_FUZZ_SECONDS)
  set(QEX_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz test runs")
endif()
add_executable(fuzz_qvx ${qvx_fuzz_dir}/qvx_fuzz.cc
  ${PROJECT_SOURCE_DIR}/script/script_image.cpp ${PROJECT_SOURCE_DIR}/script/command_table.cpp)
target_compile_options(fuzz_qvx PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_qvx PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_qvx PRIVATE qex_options)
add_dependencies(fuzz_targets fuzz_qvx)
set(qvx_work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/qvx)
add_test(NAME fuzz_qvx
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
    sh -c "mkdir -p '${qvx_work}' && exec '$<TARGET_FILE:fuzz_qvx>' -max_total_time=${QEX_FUZZ_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 '${qvx_work}' '${qvx_fuzz_dir}/corpus/qvx'")
set_tests_properties(fuzz_qvx PROPERTIES LABELS fuzz TIMEOUT 300)
