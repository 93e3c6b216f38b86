# Shared build settings for the project's own targets.
add_library(qex_options INTERFACE)
target_compile_options(qex_options INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  # Single-precision steps must give the same results everywhere.
  -ffp-contract=off -fno-fast-math)
target_include_directories(qex_options INTERFACE ${PROJECT_SOURCE_DIR})

if(QEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer: the tests of the modules that run threads of their own.
if(QEX_TSAN)
  if(QEX_SANITIZE)
    message(FATAL_ERROR "QEX_TSAN and QEX_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# qex_subsystem(NAME DIR...): a static library of every .cpp below the folders.
function(qex_subsystem name)
  set(srcs)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC qex_options)
endfunction()

# The fuzz build: every library carries the fuzzer's coverage and the
# sanitizers, so that targets linking the whole engine reach into all of it.
if(QEX_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz_targets)
  set(QEX_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz test runs")
endif()

# qex_fuzz_target(NAME SOURCE [CORPUS dir] [DICT] [LSAN_SUPPRESSIONS file]): a libFuzzer target over the
# whole engine, registered as a short test (label "fuzz"). Before the run the
# target writes its generated seeds (`--write-seeds DIR`, and a dictionary
# DIR.dict with DICT); the committed CORPUS folder is read as well. New
# inputs go to a work folder in the build tree, failing ones to fuzz-artifacts.
function(qex_fuzz_target name source)
  cmake_parse_arguments(F "DICT" "CORPUS;LSAN_SUPPRESSIONS" "" ${ARGN})
  add_executable(fuzz_${name} ${source})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE qex_engine qex_options)
  target_compile_definitions(fuzz_${name} PRIVATE QEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(fuzz_targets fuzz_${name})
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  set(seeds ${CMAKE_BINARY_DIR}/fuzz-seeds/${name})
  set(artifacts ${CMAKE_BINARY_DIR}/fuzz-artifacts)
  set(flags "-max_total_time=${QEX_FUZZ_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix='${artifacts}/${name}-'")
  if(F_DICT)
    string(APPEND flags " -dict='${seeds}.dict'")
  endif()
  set(dirs "'${work}' '${seeds}'")
  if(F_CORPUS)
    string(APPEND dirs " '${F_CORPUS}'")
  endif()
  set(env ASAN_OPTIONS=detect_leaks=1)
  if(F_LSAN_SUPPRESSIONS)
    list(APPEND env LSAN_OPTIONS=suppressions=${F_LSAN_SUPPRESSIONS})
  endif()
  add_test(NAME fuzz_${name}
    COMMAND ${CMAKE_COMMAND} -E env ${env}
      sh -c "rm -rf '${seeds}' && mkdir -p '${work}' '${seeds}' '${artifacts}' && '$<TARGET_FILE:fuzz_${name}>' --write-seeds '${seeds}' && exec '$<TARGET_FILE:fuzz_${name}>' ${flags} ${dirs}")
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
