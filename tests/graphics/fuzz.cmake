# libFuzzer targets of the picture decoders (PNG and BMP) over their committed
# seed corpus, and of the lookup-table text reader (see qex_fuzz_target in cmake/qex.cmake).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  return()
endif()

set(picture_fuzz_dir ${CMAKE_CURRENT_LIST_DIR}/fuzz)
qex_fuzz_target(picture ${picture_fuzz_dir}/picture_fuzz.cc CORPUS ${picture_fuzz_dir}/corpus/picture)

qex_fuzz_target(lookup_table ${picture_fuzz_dir}/lookup_table_fuzz.cc)
