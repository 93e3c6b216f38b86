// Compile throughput on a generated 1 MB script.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "script/compiler.h"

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

}  // namespace

BENCHMARK_MAIN();
