# The simulation benchmark measures the parameter records against the same
# evaluation written in Lua, which only the benchmark links.
pkg_check_modules(LUA QUIET IMPORTED_TARGET lua5.4)
if(TARGET bench_simulation AND LUA_FOUND)
  target_link_libraries(bench_simulation PRIVATE PkgConfig::LUA)
  target_compile_definitions(bench_simulation PRIVATE QEX_HAVE_LUA=1)
endif()
