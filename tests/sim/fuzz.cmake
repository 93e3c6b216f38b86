# libFuzzer target for the plan-file scanner, registered as a short test
# (label "fuzz") over its seed corpus, like the picture decoders' target.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  return()
endif()

set(plan_fuzz_dir ${CMAKE_CURRENT_LIST_DIR}/fuzz)
add_executable(fuzz_plan ${plan_fuzz_dir}/plan_fuzz.cc ${plan_fuzz_dir}/fuzz_stubs.cc
  ${PROJECT_SOURCE_DIR}/sim/plan.cpp ${PROJECT_SOURCE_DIR}/sim/lunisolar.cpp)
target_compile_options(fuzz_plan PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_plan PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_plan PRIVATE qex_options)
target_include_directories(fuzz_plan PRIVATE ${PROJECT_SOURCE_DIR})
if(TARGET fuzz_targets)
  add_dependencies(fuzz_targets fuzz_plan)
endif()
set(plan_work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/plan)
add_test(NAME fuzz_plan
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
    sh -c "mkdir -p '${plan_work}' && exec '$<TARGET_FILE:fuzz_plan>' -max_total_time=${QEX_FUZZ_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 '${plan_work}' '${plan_fuzz_dir}/corpus/plan'")
set_tests_properties(fuzz_plan PROPERTIES LABELS fuzz TIMEOUT 300)
