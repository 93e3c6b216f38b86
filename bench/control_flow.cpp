// Control flow in the interpreter: statements per second in a register
// arithmetic loop and in a Call/Return loop (both If2 ... Continue loops of
// 1000 passes), one VMframe of the main task and 50 character tasks, calls
// into a script of a folder against one at the top level, and the heap
// allocations made per statement once warmed up (operator new counted).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "bench/bench_machine.h"
#include "core/app.h"
#include "files/file.h"
#include "script/interpreter.h"
#include "script/script_cache.h"
#include "script/tasks.h"

namespace {
std::atomic<long long> new_calls{0};
}  // namespace

// The replaced operators pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  new_calls.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
    ":Task\n"
    "@@1 = @@1 + 1\n"
    "Wait 1\n"
    "Jump \"Task\"\n"
    ":ExtTop\n"
    "@1 = 0\n"
    "If2 @1 < 1000\n"
    "  ExtCall \"x\", \"A\"\n"
    "  Continue\n"
    "EndIf\n"
    "Wait 1\n"
    ":ExtSub\n"
    "@1 = 0\n"
    "If2 @1 < 1000\n"
    "  ExtCall \"sub\\\\x\", \"A\"\n"
    "  Continue\n"
    "EndIf\n"
    "Wait 1\n";

// The scripts the ExtCall loops call: one at the top level, one in a folder.
constexpr const char* kCalled = ":A\n@1 = @1 + 1\nReturn\n";

// A game folder holding the script, the machine started on it.
struct Machine : BenchMachine {
  Machine()
      : BenchMachine("qex_bench_control_", {{"_system.qvs", kScript}, {"x.qvs", kCalled}, {"sub/x.qvs", kCalled}}) {}
};

// With a reference label, the counter ratio_to_reference is this loop's time
// over the reference loop's, both timed on the same machine.
void LoopBench(benchmark::State& state, const char* label, int statementsPerPass, const char* reference = nullptr) {
  Machine m;
  if (reference) {
    auto time = [&](const char* l) {
      for (int i = 0; i < 3; ++i) m.RunFrom(l);
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 20; ++i) m.RunFrom(l);
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double theirs = time(reference), ours = time(label);
    state.counters["ratio_to_reference"] = theirs > 0 ? ours / theirs : 0;
  }
  for (int i = 0; i < 3; ++i) m.RunFrom(label);  // warm-up
  // Counted outside the timed loop, which the framework itself may allocate in.
  const long long before = new_calls.load();
  for (int i = 0; i < 10; ++i) m.RunFrom(label);
  state.counters["allocs_per_statement"] =
      static_cast<double>(new_calls.load() - before) / (10.0 * 1000.0 * statementsPerPass);
  long long runs = 0;
  for (auto _ : state) {
    m.RunFrom(label);
    ++runs;
  }
  state.SetItemsProcessed(static_cast<int64_t>(static_cast<double>(runs) * 1000.0 * statementsPerPass));
}

// If2, two assignments and Continue per pass.
void BM_RegisterArithmeticLoop(benchmark::State& state) { LoopBench(state, "Arith", 4); }
BENCHMARK(BM_RegisterArithmeticLoop);

// If2, Call, an assignment, Return and Continue per pass.
void BM_CallReturnLoop(benchmark::State& state) { LoopBench(state, "Calls", 5); }
BENCHMARK(BM_CallReturnLoop);

void BM_FrameWith50Tasks(benchmark::State& state) {
  Machine m;
  for (int n = 0; n < kRunListMax; ++n) {
    ChrAlloc(n);
    ChrStartScriptExt(n, "_system", "Task", 0);
  }
  for (int i = 0; i < 4; ++i) VMframe();  // warm-up
  const long long before = new_calls.load();
  for (int i = 0; i < 100; ++i) VMframe();
  state.counters["allocs_per_frame"] = static_cast<double>(new_calls.load() - before) / 100.0;
  state.counters["tasks"] = RunListCount + 1;
  long long frames = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VMframe());
    ++frames;
  }
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_FrameWith50Tasks);

// If2, ExtCall, an assignment, Return and Continue per pass: the called
// script is found in the cache by the name it was loaded by, in a folder as
// at the top level. The folder loop's reference is the top-level one.
void BM_ExtCallTopLevel(benchmark::State& state) { LoopBench(state, "ExtTop", 5); }
BENCHMARK(BM_ExtCallTopLevel);

void BM_ExtCallInFolder(benchmark::State& state) { LoopBench(state, "ExtSub", 5, "ExtTop"); }
BENCHMARK(BM_ExtCallInFolder);

}  // namespace

BENCHMARK_MAIN();
