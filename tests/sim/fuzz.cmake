# libFuzzer targets of the simulation's text readers (see qex_fuzz_target in
# cmake/qex.cmake): the data tables' "Dat" reader and the plan-file scanner,
# each over its committed seed corpus.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  return()
endif()

qex_fuzz_target(dat ${CMAKE_CURRENT_LIST_DIR}/fuzz/dat_fuzz.cc CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus/dat)
qex_fuzz_target(plan ${CMAKE_CURRENT_LIST_DIR}/fuzz/plan_fuzz.cc CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus/plan)
