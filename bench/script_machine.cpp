// The script machine against Lua 5.4 in the same run: a register-arithmetic
// loop, a Call/Return loop and string building, 1000 passes each, written
// once in the engine's script language and once in Lua. Registers are a
// global array in the engine, so the Lua loops keep theirs in a table too
// (R[1], not a local). After the runs it prints each pair's ratio (ours /
// Lua) beside its aim.
//
//   build/bench/bench_script_machine [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
#include <benchmark/benchmark.h>

#include "bench/bench_machine.h"
#include "bench/bench_ratio.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/app.h"
#include "files/file.h"
#include "script/interpreter.h"
#include "script/script_cache.h"
#include "script/tasks.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

namespace fs = std::filesystem;

constexpr const char* kScript =
    ":Main\n"
    "Wait 1\n"
    "Jump \"Main\"\n"
    ":Arith\n"
    "@1 = 0\n"
    "If2 @1 < 1000\n"
    "  @1 = @1 + 1\n"
    "  @2 = @2 + @1 * 3\n"
    "  Continue\n"
    "EndIf\n"
    "Wait 1\n"
    ":Calls\n"
    "@1 = 0\n"
    "If2 @1 < 1000\n"
    "  Call \"Sub\"\n"
    "  Continue\n"
    "EndIf\n"
    "Wait 1\n"
    ":Sub\n"
    "@1 = @1 + 1\n"
    "Return\n"
    ":Strings\n"
    "@1 = 0\n"
    "If2 @1 < 1000\n"
    "  @1 = @1 + 1\n"
    "  RegSetStr 300, 4, \"item\"\n"
    "  RegPrintf 400, 8, \"%s-%d\", 300, @1\n"
    "  RegStrLen 2, 400\n"
    "  Continue\n"
    "EndIf\n"
    "Wait 1\n";

constexpr const char* kLua =
    "R = {0, 0, 0}\n"
    "function Arith()\n"
    "  local R = R\n"
    "  R[1] = 0\n"
    "  while R[1] < 1000 do\n"
    "    R[1] = R[1] + 1\n"
    "    R[2] = R[2] + R[1] * 3\n"
    "  end\n"
    "end\n"
    "local function Sub() R[1] = R[1] + 1 end\n"
    "function Calls()\n"
    "  R[1] = 0\n"
    "  while R[1] < 1000 do Sub() end\n"
    "end\n"
    "function Strings()\n"
    "  local R, format = R, string.format\n"
    "  R[1] = 0\n"
    "  while R[1] < 1000 do\n"
    "    R[1] = R[1] + 1\n"
    "    local s = \"item\"\n"
    "    local t = format(\"%s-%d\", s, R[1])\n"
    "    R[2] = #t\n"
    "  end\n"
    "end\n";

// A game folder holding the script, the machine started on it.
struct Machine : BenchMachine {
  Machine() : BenchMachine("qex_bench_machine_", {{"_system.qvs", kScript}}) {}
};

Machine& TheMachine() {
  static Machine m;
  return m;
}

lua_State* TheLua() {
  static lua_State* L = [] {
    lua_State* l = luaL_newstate();
    luaL_openlibs(l);
    if (luaL_dostring(l, kLua) != LUA_OK) std::fprintf(stderr, "lua: %s\n", lua_tostring(l, -1));
    return l;
  }();
  return L;
}

void Ours(benchmark::State& state, const char* label) {
  Machine& m = TheMachine();
  for (int i = 0; i < 3; ++i) m.RunFrom(label);
  for (auto _ : state) m.RunFrom(label);
}

void TheirLua(benchmark::State& state, const char* function) {
  lua_State* L = TheLua();
  for (auto _ : state) {
    lua_getglobal(L, function);
    lua_call(L, 0, 0);
  }
}

void BM_Arith_Ours(benchmark::State& state) { Ours(state, "Arith"); }
void BM_Arith_Lua(benchmark::State& state) { TheirLua(state, "Arith"); }
void BM_CallReturn_Ours(benchmark::State& state) { Ours(state, "Calls"); }
void BM_CallReturn_Lua(benchmark::State& state) { TheirLua(state, "Calls"); }
void BM_Strings_Ours(benchmark::State& state) { Ours(state, "Strings"); }
void BM_Strings_Lua(benchmark::State& state) { TheirLua(state, "Strings"); }
BENCHMARK(BM_Arith_Ours);
BENCHMARK(BM_Arith_Lua);
BENCHMARK(BM_CallReturn_Ours);
BENCHMARK(BM_CallReturn_Lua);
BENCHMARK(BM_Strings_Ours);
BENCHMARK(BM_Strings_Lua);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  struct Pair {
    const char* name;
    double aim;
  };
  static const Pair kPairs[] = {{"Arith", 2.0}, {"CallReturn", 2.0}, {"Strings", 1.0}};
  std::printf("\nours / Lua 5.4 (below 1.0 means ours is faster)\n");
  for (const Pair& p : kPairs) {
    auto ours = reporter.times.find(std::string("BM_") + p.name + "_Ours");
    auto lua = reporter.times.find(std::string("BM_") + p.name + "_Lua");
    if (ours == reporter.times.end() || lua == reporter.times.end() || lua->second <= 0) continue;
    std::printf("  %-12s %6.2f   (aim: at most %.1f)\n", p.name, ours->second / lua->second, p.aim);
  }
  benchmark::Shutdown();
  if (lua_State* L = TheLua()) lua_close(L);
  return 0;
}
