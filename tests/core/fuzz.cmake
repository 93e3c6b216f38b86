# libFuzzer target of the cursor file reader (see qex_fuzz_target in cmake/qex.cmake).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  return()
endif()

qex_fuzz_target(cursor ${CMAKE_CURRENT_LIST_DIR}/fuzz/cursor_fuzz.cc)
