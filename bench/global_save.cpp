// A script that sets 10 global flags a frame: the frame as the engine runs it
// (changes marked, the global file written once at the frame's end), the
// same frame writing the file at every change (as it once did), and the
// frame with writing disabled, which touches no file: the reference. Ends
// with each one's time over the reference's, and the old way's over the new.
//
// The game folder is made in the temporary folder; on tmpfs fsync costs
// nothing, so run it with TMPDIR on a disk to see what a player's disk pays.
#include <benchmark/benchmark.h>

#include "bench/bench_machine.h"
#include "bench/bench_ratio.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/app.h"
#include "files/file.h"
#include "saves/global_save.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "script/tasks.h"

namespace {

namespace fs = std::filesystem;

// Every frame flips ten flags, so that every one of them is a change.
constexpr const char* kScript =
    ":Main\n"
    "ISaveGbl\n"
    "Wait 1\n"
    ":Flags\n"
    "@1 = 1 - @1\n"
    "IGblFlgSet 100, @1\n"
    "IGblFlgSet 101, @1\n"
    "IGblFlgSet 102, @1\n"
    "IGblFlgSet 103, @1\n"
    "IGblFlgSet 104, @1\n"
    "IGblFlgSet 105, @1\n"
    "IGblFlgSet 106, @1\n"
    "IGblFlgSet 107, @1\n"
    "IGblFlgSet 108, @1\n"
    "IGblFlgSet 109, @1\n"
    "Wait 1\n";

// The write at every change: the handler followed by the flush.
ArgCursor* FlagSetWritingAtOnce(ArgCursor* c) {
  c = IGblFlgSet(c);
  IGblFlush();
  return c;
}

// A game folder holding the script, the machine started on it, the global
// file written once.
struct Machine : BenchMachine {
  Machine() : BenchMachine("qex_bench_global_", {{"_system.qvs", kScript}}) {
    IGblReset();
    RunFrom("Main");  // enables writing and writes the file once
    IGblFlush();
  }
  ~Machine() {
    CmdTableReset();
    IGblReset();
  }
  // One logic frame of the main task from a label: the script until it yields, then the frame's end.
  void Frame(const char* label) {
    RunFrom(label);
    IGblFlush();
  }
};

void BM_TenFlagsAFrame_WrittenAtFrameEnd(benchmark::State& state) {
  Machine m;
  for (auto _ : state) m.Frame("Flags");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TenFlagsAFrame_WrittenAtFrameEnd);

void BM_TenFlagsAFrame_WrittenAtEveryChange(benchmark::State& state) {
  Machine m;
  CmdBindRun("IGblFlgSet", FlagSetWritingAtOnce);
  for (auto _ : state) m.Frame("Flags");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TenFlagsAFrame_WrittenAtEveryChange);

void BM_TenFlagsAFrame_Reference_NoFile(benchmark::State& state) {
  Machine m;
  GblWriteEnable = 0;
  for (auto _ : state) m.Frame("Flags");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TenFlagsAFrame_Reference_NoFile);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto reference = reporter.times.find("BM_TenFlagsAFrame_Reference_NoFile");
  if (reference != reporter.times.end() && reference->second > 0) {
    std::printf("\nframe time / the frame without the file\n");
    for (const char* name : {"BM_TenFlagsAFrame_WrittenAtFrameEnd", "BM_TenFlagsAFrame_WrittenAtEveryChange"}) {
      auto it = reporter.times.find(name);
      if (it != reporter.times.end()) std::printf("  %-40s %8.1f\n", name + 3, it->second / reference->second);
    }
  }
  auto once = reporter.times.find("BM_TenFlagsAFrame_WrittenAtFrameEnd");
  auto every = reporter.times.find("BM_TenFlagsAFrame_WrittenAtEveryChange");
  if (once != reporter.times.end() && every != reporter.times.end() && once->second > 0)
    std::printf("written at every change / written at the frame's end: %.1f\n", every->second / once->second);
  benchmark::Shutdown();
  return 0;
}
