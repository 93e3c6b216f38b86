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
