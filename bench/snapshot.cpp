// The page snapshot of a busy page (every capture list full, characters
// with scripts and effect records, a long history): taking it, decoding and
// checking a stored block, and restoring it; beside a plain copy of the
// block. Then the blur filter at 800x600 against pixman's box convolution
// of the same radius.
#include <benchmark/benchmark.h>

#include "bench/bench_ratio.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_surfaces.h"
#include "files/file.h"
#include "graphics/effect_params.h"
#include "graphics/loader.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"
#include "saves/file_table.h"
#include "saves/page_state.h"
#include "saves/snapshot.h"
#include "script/command_table.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "script/tasks.h"

#ifdef QEX_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

// Builds one busy page in the global engine state, times work on it with Google Benchmark and
// prints ratios of the results. The three snapshot benchmarks call BuildPage first, which does its
// work once, so they share the same tables. SnapTake fills the global SaveSnapshot, and the decode
// and restore benchmarks copy that block out before their timed loops. The blur benchmarks fill
// their own pictures and do not need the page. main looks times up by benchmark name, so a renamed
// function needs its string changed there too.
constexpr int kBlurRadius = 8;
int ScriptId = 0;

// Opaque gradient that wraps at 256, with red fixed at 0x30. At x = 100, y = 60 both products are
// 300, which masks to 0x2C, giving 0xFF302C2C.
uint32_t Pattern(int x, int y) { return 0xFF000000u | uint32_t(x * 3 & 0xFF) | uint32_t(y * 5 & 0xFF) << 8 | 0x300000u; }

// The busy page: 256 listed characters running a script, each with an effect record.
void BuildPage() {
  // The flag is set before the work starts, so a failed mkdtemp is not retried by the next
  // benchmark.
  static bool built = false;
  if (built) return;
  built = true;
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a string literal.
  static char dir[] = "/tmp/qex-bench-snapshot-XXXXXX";
  if (!mkdtemp(dir)) return;
  FileSetBaseDir(dir);
  const std::string script = std::string(dir) + "/Script";
  std::system(("mkdir -p " + script).c_str());
  if (FILE* f = std::fopen((script + "/page.qvs").c_str(), "w")) {
    // Walk loops forever, so a character started at that label never runs off the end of the
    // script.
    std::fputs(":Start\nIPageStart 1\n:Walk\nWait 1\nJump \"Walk\"\n", f);
    std::fclose(f);
  }
  CmdBindAll();
  ChrAlloc(kChrMain);
  ScriptId = ScrLoad("page.qvs");
  CurScriptId = ScriptId;
  CurTask = kChrMain;
  ChrTable[kChrMain]->scriptId = ScriptId;
  bench::MakeSurface(1001, 800, 600, Pattern);
  for (int i = 0; i < kSnapChrListMax; ++i) {
    // List entries are one higher than the character index: character 0 is listed as 1.
    SnapChrList[i] = i + 1;
    ChrRec* c = ChrAlloc(i);
    c->x = i, c->y = i * 2, c->srcSurf = i % 100, c->effect = 3;
    ChrStartScript(i, "page.qvs", LabelFind(ScriptId, "Walk", 0));
    if (i > 0) c->prmRec = ExtPrmAlloc(i);
  }
  for (int i = 0; i < kSnapSurfEntries; ++i) SnapSurfList[i] = i + 1;
  for (int i = 0; i < kHistoryMax; ++i) HistoryList.entries[i] = i % 48000;
  HistoryList.count = kHistoryMax;
  PageWord = 1;
  for (int i = 0; i < 2000; ++i) Reg[i] = i;
  CallStackDepth[kCallStackCount - 1] = 0;
}

void SnapshotTake(benchmark::State& state) {
  BuildPage();
  for (auto _ : state) {
    SnapTake(0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kSaveSnapshotSize);
}

void SnapshotDecode(benchmark::State& state) {
  BuildPage();
  SnapTake(0);
  // Decoding reads this private copy, made outside the loop along with the image, so neither the
  // copy nor the allocation is timed.
  std::vector<uint8_t> block(SaveSnapshot, SaveSnapshot + kSaveSnapshotSize);
  SnapImage* image = SnapImageNew();
  for (auto _ : state) benchmark::DoNotOptimize(SnapDecode(block.data(), image));
  SnapImageFree(image);
  state.SetBytesProcessed(state.iterations() * kSaveSnapshotSize);
}

void SnapshotRestore(benchmark::State& state) {
  BuildPage();
  SnapTake(0);
  std::vector<uint8_t> block(SaveSnapshot, SaveSnapshot + kSaveSnapshotSize);
  SnapImage* image = SnapImageNew();
  // Decoded once up front, so the loop measures restoring alone.
  SnapDecode(block.data(), image);
  for (auto _ : state) {
    // Each restore takes the resume point off the stack it puts back.
    benchmark::DoNotOptimize(SnapRestore(*image));
  }
  SnapImageFree(image);
}

void BlockCopy(benchmark::State& state) {
  std::vector<uint8_t> from(kSaveSnapshotSize, 7), to(kSaveSnapshotSize);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kSaveSnapshotSize);
}

void BlurFilter800(benchmark::State& state) {
  bench::MakeSurface(20, 800, 600, Pattern);
  // The table surface covers one column and one row more than the picture: 3204 is 4 * 801, and
  // 601 is 600 + 1.
  DXGLmakeSurf(21, 4 * 800 + 4, 601, kSurfHeap);
  for (auto _ : state) {
    // The table is rebuilt in each iteration, so its cost counts as part of the blur.
    BlurTableBuild(21, 20);
    BlurBox(20, 21, kBlurRadius, kBlurRadius);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 800 * 600);
}

#ifdef QEX_HAVE_PIXMAN
void PixmanBoxBlur800(benchmark::State& state) {
  std::vector<uint32_t> src(800 * 600), dst(800 * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) src[size_t(y) * 800 + x] = Pattern(x, y);
  pixman_image_t* in = pixman_image_create_bits(PIXMAN_a8r8g8b8, 800, 600, src.data(), 800 * 4);
  pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8r8g8b8, 800, 600, dst.data(), 800 * 4);
  // A box of 2r + 1 taps in each direction, as the table blur averages.
  std::vector<pixman_fixed_t> box(4 + 2 * (2 * kBlurRadius + 1));
  // pixman's separable filter takes width, height and two phase-bit counts, then the x weights and
  // the y weights. With radius 8 that is 4 + 2 * 17 = 38 values.
  box[0] = pixman_int_to_fixed(2 * kBlurRadius + 1);
  box[1] = pixman_int_to_fixed(2 * kBlurRadius + 1);
  box[2] = pixman_int_to_fixed(0);
  box[3] = pixman_int_to_fixed(0);
  // In 16.16 fixed point 1/17 becomes 3855, and 17 of them add up to 65535, one short of 1.0.
  for (size_t i = 4; i < box.size(); ++i) box[i] = pixman_double_to_fixed(1.0 / (2 * kBlurRadius + 1));
  pixman_image_set_filter(in, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, box.data(), int(box.size()));
  // Repeats the edge pixels outwards; without it, taps outside the picture would read as
  // transparent black.
  pixman_image_set_repeat(in, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0, 0, 0, 0, 800, 600);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(in);
  pixman_image_unref(out);
  state.SetItemsProcessed(state.iterations() * 800 * 600);
}
// Registered inside the #def block, so without pixman the lookup in main finds nothing and the
// blur ratio is not printed.
BENCHMARK(PixmanBoxBlur800)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(SnapshotTake)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnapshotDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnapshotRestore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlockCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlurFilter800)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(RatioTime::kReal, true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A --benchmark_filter that drops BlockCopy leaves nothing to divide by, so the whole snapshot
  // table is skipped.
  const auto copy = reporter.times.find("BlockCopy");
  if (copy != reporter.times.end()) {
    std::printf("\nsnapshot / plain copy of the block\n");
    for (const char* name : {"SnapshotTake", "SnapshotDecode", "SnapshotRestore"}) {
      const auto it = reporter.times.find(name);
      if (it != reporter.times.end()) std::printf("  %-16s %8.1f\n", name, it->second / copy->second);
    }
  }
  const auto blur = reporter.times.find("BlurFilter800");
  const auto pixman = reporter.times.find("PixmanBoxBlur800");
  // Below 1.0 means the blur filter took less time than pixman.
  if (blur != reporter.times.end() && pixman != reporter.times.end())
    std::printf("blur filter / pixman box convolution, radius %d: %.4f\n", kBlurRadius, blur->second / pixman->second);
  benchmark::Shutdown();
  return 0;
}
