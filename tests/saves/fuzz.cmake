# libFuzzer targets of the save files (see qex_fuzz_target in cmake/qex.cmake):
#   global_save: the global file; a file taken is written again and reads back the same.
#   slot_save: slot files as they come, and as plain images through the slot commands.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  return()
endif()

qex_fuzz_target(global_save ${CMAKE_CURRENT_LIST_DIR}/fuzz/global_save_fuzz.cc)
qex_fuzz_target(slot_save ${CMAKE_CURRENT_LIST_DIR}/fuzz/slot_save_fuzz.cc)
