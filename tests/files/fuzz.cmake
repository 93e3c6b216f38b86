# libFuzzer targets for the readers of untrusted bytes: the FBX decoder, the
# archive index reader and the scrambler. Built with clang when QEX_FUZZ is on;
# each is registered as a short test (label "fuzz") over its seed corpus.
# The scrambler's target writes seeds of its own (see qex_fuzz_target).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "QEX_FUZZ needs clang; no fuzz targets")
  return()
endif()

set(fuzz_dir ${CMAKE_CURRENT_LIST_DIR}/fuzz)
# The engine sources are compiled into each target so that they carry the fuzzer's coverage.
set(fuzz_engine_srcs
  ${PROJECT_SOURCE_DIR}/files/fbx.cpp ${PROJECT_SOURCE_DIR}/files/scrambler.cpp
  ${PROJECT_SOURCE_DIR}/files/archive.cpp ${PROJECT_SOURCE_DIR}/files/file.cpp ${PROJECT_SOURCE_DIR}/files/prompt.cpp
  ${PROJECT_SOURCE_DIR}/platform/file_system.cpp ${PROJECT_SOURCE_DIR}/platform/text_encoding.cpp ${PROJECT_SOURCE_DIR}/platform/clock.cpp
  ${PROJECT_SOURCE_DIR}/platform/message_box.cpp)
foreach(name fbx archive)
  add_executable(fuzz_${name} ${fuzz_dir}/${name}_fuzz.cc ${fuzz_engine_srcs})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${name} PRIVATE qex_options Threads::Threads)
  add_dependencies(fuzz_targets fuzz_${name})
  # New inputs go to a work folder in the build tree; the seeds stay as committed.
  set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/${name})
  add_test(NAME fuzz_${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:fuzz_${name}>' -max_total_time=${QEX_FUZZ_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 '${work}' '${fuzz_dir}/corpus/${name}'")
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endforeach()

qex_fuzz_target(scrambler ${fuzz_dir}/scrambler_fuzz.cc CORPUS ${fuzz_dir}/corpus/scrambler)
