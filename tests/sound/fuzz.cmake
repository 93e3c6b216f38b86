# libFuzzer targets of the sound readers (see qex_fuzz_target in cmake/qex.cmake):
#   wave: the WAV reader of the sound layer, and a short mix of what it takes.
#   ogg: the Ogg player through its memory callbacks, decoding whole into a channel.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  return()
endif()

qex_fuzz_target(wave ${CMAKE_CURRENT_LIST_DIR}/fuzz/wave_fuzz.cc)
qex_fuzz_target(ogg ${CMAKE_CURRENT_LIST_DIR}/fuzz/ogg_fuzz.cc LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/fuzz/lsan.supp)
