# The kernel benchmark measures against pixman, which only the benchmark links.
pkg_check_modules(PIXMAN QUIET IMPORTED_TARGET pixman-1)
if(TARGET bench_kernels AND PIXMAN_FOUND)
  target_link_libraries(bench_kernels PRIVATE PkgConfig::PIXMAN)
  target_compile_definitions(bench_kernels PRIVATE QEX_HAVE_PIXMAN=1)
endif()
