// The heaviest effect kernels on 800x600 pages: the rotation (a turned
// sprite and a turned page), the wave (a whole page in plain copy and with
// per-pixel alpha), the mask and the strip.
//
//   build/bench/bench_effects [--benchmark_filter=REGEX] [--simd=scalar|sse2|avx2]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>

#include "bench/bench_surfaces.h"
#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/blt_table.h"
#include "graphics/surface.h"

namespace {

// Times single calls of effect entries in BltTablePtr, drawing prepared heap surfaces onto one
// 800x600 page. Each benchmark hands a slot, draw bits, rectangles and parameters to RunEffect,
// which builds the shared surfaces on first use, points the global BltCurChr at a local layer and
// repeats the call. main takes its own --simd option out of the arguments first, so the chosen row
// loops are set before the benchmarks run.
constexpr int kPageW = 800, kPageH = 600;
enum Slot { kPage = 1, kPicture = 2, kSprite = 3, kMask = 4 };

using bench::MakeSurface;
using bench::SpritePixel;

void SetUpPages() {
  // The surfaces are made once per process, so a benchmark draws over whatever the one before it
  // left on the page.
  static bool done = false;
  if (done) return;
  done = true;
  // x ^ y reaches 1023, and times 0x010203 that carries into the top byte; the OR still leaves
  // alpha at 255.
  MakeSurface(kPage, kPageW, kPageH, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x ^ y) * 0x010203u; });
  // Repeats the sprite every 256 pixels, so clear, soft and opaque pixels all occur across the
  // page.
  MakeSurface(kPicture, kPageW, kPageH, [](int x, int y) { return SpritePixel(x & 255, y & 255); });
  MakeSurface(kSprite, 256, 256, SpritePixel);
  MakeSurface(kMask, kPageW, kPageH, [](int x, int y) { return static_cast<uint32_t>((x + y) & 0xFF); });
}

struct Layer {
  ChrRec chr{};
  explicit Layer(uint32_t drawBits) {
    chr.drawBits = drawBits;
    chr.brightness = 255;
    chr.level = 256;
    chr.scaleX = chr.scaleY = 1.0f;
  }
};

const int32_t kZeros[4] = {0, 0, 0, 0};
const int32_t kMode0Src[4] = {255, 255, 255, 0};

// Calls one effect slot onto the page, clipped to it; pixels per call are counted.
void RunEffect(benchmark::State& state, int slot, uint32_t drawBits, int src, DXGLRect s, DXGLRect d, int32_t prm0,
               std::initializer_list<int32_t> params, int64_t pixels) {
  SetUpPages();
  Layer layer(drawBits);
  int32_t prm[18] = {};
  // params may hold at most 18 values; the entries it does not reach stay 0.
  std::copy(params.begin(), params.end(), prm);
  const DXGLRect clip{0, 0, kPageW, kPageH};
  DXGLSurf* surf = DXGLSurfTable[src];
  const DXGLRect srcClip{0, 0, surf->width, surf->height};
  for (auto _ : state) {
    BltCurChr = &layer.chr;
    // A fresh copy for each call, so a kernel that writes through the pointer cannot shift the
    // next one.
    DXGLRect dr = d;
    BltTablePtr[slot](kPage, &dr, &clip, kZeros, src, &s, &srcClip, kMode0Src, prm0, 0, 0, prm, kZeros, 0, 0xFFFFFF);
    benchmark::ClobberMemory();
  }
  // The layer is a local, so the global must not keep pointing at it after the return.
  BltCurChr = nullptr;
  state.SetItemsProcessed(state.iterations() * pixels);
}

// 30 degrees is 5461 in 1/65536 of a turn.
void BM_RotateSprite(benchmark::State& state) {
  RunEffect(state, 35, 0, kSprite, {0, 0, 256, 256}, {272, 172, 528, 428}, 0, {5461, 128, 128}, 256 * 256);
}
void BM_RotatePage(benchmark::State& state) {
  // 1820 / 65536 of a turn is about 10 degrees; 400, 300 is half the page size, as 128, 128 is
  // half the sprite's.
  RunEffect(state, 35, 0x10003, kPicture, {0, 0, kPageW, kPageH}, {0, 0, kPageW, kPageH}, 0, {1820, 400, 300},
            int64_t{kPageW} * kPageH);
}
void BM_WavePageCopy(benchmark::State& state) {
  RunEffect(state, 33, 0x10003, kPicture, {0, 0, kPageW, kPageH}, {0, 0, 0, 0}, 0, {12, 0, 700, 6, 1000, 500},
            int64_t{kPageW} * kPageH);
}
void BM_WavePageAlpha(benchmark::State& state) {
  RunEffect(state, 33, 0, kPicture, {0, 0, kPageW, kPageH}, {0, 0, 0, 0}, 0, {12, 0, 700, 6, 1000, 500},
            int64_t{kPageW} * kPageH);
}
void BM_MaskPage(benchmark::State& state) {
  RunEffect(state, 34, 0, kPicture, {0, 0, kPageW, kPageH}, {0, 0, 0, 0}, kMask, {1, 0, 0, 0},
            int64_t{kPageW} * kPageH);
}
void BM_StripDiagonal(benchmark::State& state) {
  RunEffect(state, 38, 0x10003, kSprite, {0, 0, 0, 0}, {0, 0, 0, 0}, 0,
            {static_cast<int32_t>(0xFFFFFFFF), 20, 30, 780, 570, 24, 4, 4}, 760 * 28);
}

BENCHMARK(BM_RotateSprite);
BENCHMARK(BM_RotatePage);
BENCHMARK(BM_WavePageCopy);
BENCHMARK(BM_WavePageAlpha);
BENCHMARK(BM_MaskPage);
BENCHMARK(BM_StripDiagonal);

}  // namespace

int main(int argc, char** argv) {
  // --simd=scalar|sse2|avx2 picks the row loops the kernels use.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--simd=", 7) != 0) continue;
    const std::string v = argv[i] + 7;
    // Any value other than scalar or sse2 selects AVX2.
    BltSetSimd(v == "scalar" ? BltSimd::kScalar : v == "sse2" ? BltSimd::kSse2 : BltSimd::kAvx2);
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    // The next argument has moved into this place, so the index steps back to read it too.
    --i;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
