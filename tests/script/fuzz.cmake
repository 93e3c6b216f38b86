# libFuzzer targets of the script subsystem (see qex_fuzz_target in cmake/qex.cmake):
#   qvx: any bytes as a compiled image; an accepted one is read cell by cell as the interpreter would.
#   compiler: any source text; its compiled image must pass the image check.
#   register_data: data files loaded into registers, at any count and offset.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  return()
endif()

qex_fuzz_target(qvx ${CMAKE_CURRENT_LIST_DIR}/fuzz/qvx_fuzz.cc CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus/qvx)
qex_fuzz_target(compiler ${CMAKE_CURRENT_LIST_DIR}/fuzz/compiler_fuzz.cc DICT CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus/compiler)
qex_fuzz_target(register_data ${CMAKE_CURRENT_LIST_DIR}/fuzz/register_data_fuzz.cc)
