// Compile throughput on a generated 1 MB script, and loading the compiled
// file of such a script into the script cache.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/file.h"
#include "script/compiler.h"
#include "script/script_cache.h"

namespace {

// A script of the usual mix: labels, assignments with expressions, block
// statements, commands and message blocks with escapes.
std::string MakeScript(size_t bytes) {
  std::string s;
  s.reserve(bytes + 256);
  for (int i = 0; s.size() < bytes; ++i) {
    const std::string n = std::to_string(i % 1000);
    s += ":Label" + std::to_string(i) + "\r\n";
    s += "@" + n + " = (@" + n + " + 3) * 2 - @@5 / 7 // a comment\r\n";
    s += "If2 @" + n + " >= 0x10 && @1[@2] != 010\r\n";
    s += "  RegSet 100, 1, 2, 3, -4, %Random(10)\r\n";
    s += "Else\r\n  Wait 1\r\nEndIf\r\n";
    s += "{3\r\n\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD \\Col(255, 0)text\\n\r\n";
    s += "\x82\xB3\x82\xE6\x82\xA4\x82\xC8\x82\xE7\\p}\r\n";
    s += "DebugS \"string \\\"" + n + "\\\"\"\r\n";
  }
  return s;
}

void BM_CompileOneMegabyte(benchmark::State& state) {
  const std::string script = MakeScript(1 << 20);
  for (auto _ : state) {
    uint8_t* image = nullptr;
    uint32_t size = 0;
    ScrCompileImage(-1, script.c_str(), static_cast<int32_t>(script.size()), &image, &size);
    benchmark::DoNotOptimize(image);
    std::free(image);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
}
BENCHMARK(BM_CompileOneMegabyte)->Unit(benchmark::kMillisecond);

// ScrLoad of a compiled file of about 1 MB: read, copy, check, relocate and
// hash the labels.
void BM_LoadOneMegabyteCompiled(benchmark::State& state) {
  char dirTemplate[] = "/tmp/qex-bench-compiler-XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  std::string script;
  uint8_t* image = nullptr;
  uint32_t size = 0;
  for (size_t source = 256 << 10; size < (1u << 20); source += 64 << 10) {
    std::free(image);
    script = MakeScript(source);
    ScrCompileImage(-1, script.c_str(), static_cast<int32_t>(script.size()), &image, &size);
  }
  std::filesystem::create_directories(dir + "/ScrBin");
  std::ofstream(dir + "/ScrBin/big.qvx", std::ios::binary).write(reinterpret_cast<const char*>(image), size);
  std::free(image);
  FileSetBaseDir(dir.c_str());
  for (auto _ : state) {
    const int id = ScrLoad("big");
    if (id == 0) {
      state.SkipWithError("the compiled file did not load");
      break;
    }
    ScrSlotFree(id);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  FileSetBaseDir("");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadOneMegabyteCompiled)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
