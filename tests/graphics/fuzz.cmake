# libFuzzer target for the picture decoders (PNG and BMP), registered as a
# short test (label "fuzz") over its seed corpus, like the file readers' targets.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  return()
endif()

set(picture_fuzz_dir ${CMAKE_CURRENT_LIST_DIR}/fuzz)
add_executable(fuzz_picture ${picture_fuzz_dir}/picture_fuzz.cc ${picture_fuzz_dir}/fuzz_stubs.cc
  ${PROJECT_SOURCE_DIR}/graphics/picture_decode.cpp ${PROJECT_SOURCE_DIR}/graphics/kernels/row_convert.cpp)
target_compile_options(fuzz_picture PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_picture PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_picture PRIVATE qex_options PkgConfig::PNG PkgConfig::ZLIB)
if(TARGET fuzz_targets)
  add_dependencies(fuzz_targets fuzz_picture)
endif()
set(picture_work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/picture)
add_test(NAME fuzz_picture
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
    sh -c "mkdir -p '${picture_work}' && exec '$<TARGET_FILE:fuzz_picture>' -max_total_time=${QEX_FUZZ_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 '${picture_work}' '${picture_fuzz_dir}/corpus/picture'")
set_tests_properties(fuzz_picture PROPERTIES LABELS fuzz TIMEOUT 300)

# The lookup-table text reader (see qex_fuzz_target in cmake/qex.cmake).
qex_fuzz_target(lookup_table ${picture_fuzz_dir}/lookup_table_fuzz.cc)
