# The blur filter is measured against pixman's box convolution, which only the benchmark links.
pkg_check_modules(PIXMAN QUIET IMPORTED_TARGET pixman-1)
if(TARGET bench_snapshot AND PIXMAN_FOUND)
  target_link_libraries(bench_snapshot PRIVATE PkgConfig::PIXMAN)
  target_compile_definitions(bench_snapshot PRIVATE QEX_HAVE_PIXMAN=1)
endif()
