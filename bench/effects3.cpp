// One 800x600 layer through each of the raster-shift, horizontal blur and
// number-glyph effects; the blur beside a plain box blur of the same radius
// (its lead-in) in the same run, with the ratio printed at the end.
//
//   build/bench/bench_effects3 [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include "bench/bench_ratio.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/blt_table.h"
#include "graphics/kernels/hblur.h"
#include "graphics/surface.h"
#include "graphics/tables.h"
#include "script/trig.h"

namespace {

// Times three effects over a full 800x600 page and measures one of them, the blur, against a plain
// box blur written here. Effect runs the raster shift and the blur at a requested SIMD level,
// Numbers draws a row of glyphs, and BoxBlur is the reference. main collects the times through
// RatioReporter and, once the runs are over, looks them up by benchmark name to print the ratios.
// A case that was skipped or filtered out leaves no time behind and so no line in that list.
constexpr int kPageW = 800, kPageH = 600;
enum Slot { kPage = 1, kPicture = 2, kGlyphs = 3 };
constexpr int kRasterTable = 1;
constexpr int kGlyphW = 40;  // twenty glyphs of 40 x 600 cover the page
const int32_t kZeros[4] = {0, 0, 0, 0};

uint32_t& Px(int slot, int x, int y) {
  DXGLSurf* s = DXGLSurfTable[slot];
  return reinterpret_cast<uint32_t*>(s->pixels + static_cast<ptrdiff_t>(y) * s->pitch)[x];
}

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  DXGLmakeSurf(kPage, kPageW, kPageH, kSurfHeap);
  DXGLmakeSurf(kPicture, kPageW, kPageH, kSurfHeap);
  // Twelve glyph cells side by side, 480 pixels wide in all.
  DXGLmakeSurf(kGlyphs, 12 * kGlyphW, kPageH, kSurfHeap);
  for (int y = 0; y < kPageH; ++y)
    for (int x = 0; x < kPageW; ++x) {
      Px(kPage, x, y) = 0xFF000000u | static_cast<uint32_t>(x ^ y) * 0x010203u;
      Px(kPicture, x, y) = 0xFF000000u | static_cast<uint32_t>(x * 3 + y) * 0x010101u;
    }
  for (int y = 0; y < kPageH; ++y)
    for (int x = 0; x < 12 * kGlyphW; ++x) Px(kGlyphs, x, y) = ((x / 5 + y / 7) % 3) ? 0xFFF0E0D0u : 0u;
  // A raster wave: every line shifted by a sine, every other line re-sourced.
  uint8_t* lines = RstExAllocCore(kRasterTable, kPageH);
  for (int l = 0; l < kPageH; ++l) {
    // Each line takes a 6-byte record of three 16-bit values: the shift, the flag for odd lines,
    // and 1. The sine is multiplied by 12 before the shift right by 16, so its fraction is not
    // lost first.
    const int16_t f[3] = {static_cast<int16_t>((SinFx(l * 700) * 12) >> 16), static_cast<int16_t>(l & 1), 1};
    std::memcpy(lines + 6 * l, f, 6);
  }
}

ChrRec Layer(int w, int h) {
  ChrRec chr{};
  chr.drawBits = 0x10003;
  chr.brightness = 255;
  chr.level = 256;
  chr.srcW = w;
  chr.srcH = h;
  chr.scaleX = chr.scaleY = 1.0f;
  return chr;
}

void Effect(benchmark::State& state, int effect, std::initializer_list<int32_t> params, BltSimd level, bool alpha) {
  SetUp();
  // Cases asking for kAvx2 end here on a processor without it. The reporter drops runs that ended
  // in an error, so main prints no ratio for them.
  if (level > BltSimdBest()) {
    state.SkipWithError("not on this processor");
    return;
  }
  BltSetSimd(level);
  ChrRec chr = Layer(kPageW, kPageH);
  // Draw bits of 0 blend by each pixel's alpha, where the layer's default of 0x10003 is a plain
  // copy.
  if (alpha) chr.drawBits = 0;
  int32_t prm[18] = {};
  int k = 0;
  for (int32_t p : params) prm[k++] = p;
  const DXGLRect clip{0, 0, kPageW, kPageH};
  for (auto _ : state) {
    // chr lives only in this call, which is why the pointer is cleared again after the loop.
    BltCurChr = &chr;
    DXGLRect d{0, 0, kPageW, kPageH}, s{0, 0, kPageW, kPageH};
    BltTablePtr[effect + kBltEffectBase](kPage, &d, &clip, kZeros, kPicture, &s, &clip, kZeros, 0, 0, 0, prm, kZeros,
                                         0, 0xFFFFFF);
    benchmark::ClobberMemory();
  }
  BltCurChr = nullptr;
  // The level is global; putting the best one back keeps a scalar case from slowing Numbers, which
  // sets none.
  BltSetSimd(BltSimdBest());
  state.SetItemsProcessed(state.iterations() * kPageW * kPageH);
}

// The outside reference: a plain horizontal box blur of radius r (a running
// sum over 2r + 1 pixels, the edge pixels repeated), copied onto the page.
void BoxBlur(benchmark::State& state, int radius) {
  SetUp();
  std::vector<uint32_t> row(kPageW);
  for (auto _ : state) {
    const int span = 2 * radius + 1;
    for (int y = 0; y < kPageH; ++y) {
      const uint32_t* s = &Px(kPicture, 0, y);
      // Clamps x to the row, so pixels beyond either edge repeat the edge pixel.
      auto at = [&](int x) { return s[x < 0 ? 0 : (x >= kPageW ? kPageW - 1 : x)]; };
      uint32_t sum[4] = {0, 0, 0, 0};
      // Fills the window for x = 0. With radius 8 it spans 17 pixels, and the left edge pixel
      // counts 9 times: once for itself and 8 times for the places before it.
      for (int x = -radius; x <= radius; ++x)
        for (int ch = 0; ch < 4; ++ch) sum[ch] += (at(x) >> (8 * ch)) & 0xFF;
      for (int x = 0; x < kPageW; ++x) {
        uint32_t c = 0;
        // The average never exceeds 255, so one channel cannot spill into the next; the division
        // drops the fraction.
        for (int ch = 0; ch < 4; ++ch) c |= (sum[ch] / span) << (8 * ch);
        row[x] = c;
        const uint32_t in = at(x + radius + 1), out = at(x - radius);
        // Moves the window one pixel right. The difference may be negative and wrap in unsigned
        // arithmetic, but the sum comes out right: 10 entering and 200 leaving lowers it by 190.
        for (int ch = 0; ch < 4; ++ch) sum[ch] += ((in >> (8 * ch)) & 0xFF) - ((out >> (8 * ch)) & 0xFF);
      }
      std::memcpy(&Px(kPage, 0, y), row.data(), kPageW * 4);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPageW * kPageH);
}

// Twenty glyphs of 40 x 600, the whole page.
void Numbers(benchmark::State& state) {
  SetUp();
  ChrRec chr = Layer(kGlyphW, kPageH);
  int32_t prm[18] = {};
  // 20 cells at a pitch of 40 fill the 800 pixels of the page. The value has ten digits, so the
  // other ten cells show the fill; it also still fits a signed 32-bit integer.
  prm[0] = 20;          // field width
  prm[3] = -1;          // first glyph at the position
  prm[4] = 0;           // fill with 0
  prm[5] = kGlyphW;     // pitch
  prm[6] = 1234567890;  // the value
  prm[7] = prm[8] = prm[9] = prm[10] = -1;
  // The source rectangle covers a single cell, so the source clip has to span the whole strip for
  // the other digits to be reachable.
  const DXGLRect clip{0, 0, kPageW, kPageH}, srcClip{0, 0, 12 * kGlyphW, kPageH};
  for (auto _ : state) {
    BltCurChr = &chr;
    DXGLRect d{0, 0, kGlyphW, kPageH}, s{0, 0, kGlyphW, kPageH};
    BltTablePtr[30 + kBltEffectBase](kPage, &d, &clip, kZeros, kGlyphs, &s, &srcClip, kZeros, 0, 0, 0, prm, kZeros,
                                     0, 0xFFFFFF);
    benchmark::ClobberMemory();
  }
  BltCurChr = nullptr;
  state.SetItemsProcessed(state.iterations() * kPageW * kPageH);
}

}  // namespace

// The scalar and best cases must keep the same parameters, or their times stop being comparable.
BENCHMARK_CAPTURE(Effect, raster_shift_copy_scalar, 23, {kRasterTable, 0, 0, 9, 0, 9}, BltSimd::kScalar, false);
BENCHMARK_CAPTURE(Effect, raster_shift_copy_best, 23, {kRasterTable, 0, 0, 9, 0, 9}, BltSimd::kAvx2, false);
BENCHMARK_CAPTURE(Effect, raster_shift_alpha_scalar, 23, {kRasterTable, 0, 0, 9, 0, 9}, BltSimd::kScalar, true);
BENCHMARK_CAPTURE(Effect, raster_shift_alpha_best, 23, {kRasterTable, 0, 0, 9, 0, 9}, BltSimd::kAvx2, true);
// Decay 2000: lead-in 8, so the box blur's radius is 8.
BENCHMARK_CAPTURE(Effect, blur_two_pass_scalar, 24, {0, 2000, 2000}, BltSimd::kScalar, false);
BENCHMARK_CAPTURE(Effect, blur_two_pass_sse2, 24, {0, 2000, 2000}, BltSimd::kSse2, false);
BENCHMARK_CAPTURE(Effect, blur_two_pass, 24, {0, 2000, 2000}, BltSimd::kAvx2, false);
BENCHMARK_CAPTURE(Effect, blur_one_pass, 24, {0, 2000, 0}, BltSimd::kAvx2, false);
BENCHMARK_CAPTURE(Effect, blur_two_pass_alpha, 24, {0, 2000, 2000}, BltSimd::kAvx2, true);
// main looks this case up as BoxBlur/radius_8, so renaming it would silently drop the ratio list.
// The radius has to follow the lead-in if the decay of 2000 changes.
BENCHMARK_CAPTURE(BoxBlur, radius_8, 8);
BENCHMARK(Numbers);

int main(int argc, char** argv) {
  BltInit();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The lead-in table may still be unbuilt, for example when a filter left out the blur cases, and
  // the heading below reads it.
  if (BlurLeadReady == 0) BlurLeadBuild();
  const auto box = reporter.times.find("BoxBlur/radius_8");
  if (box != reporter.times.end()) {
    std::printf("\nblur / box blur of radius %d (below 1.0 means the blur is faster)\n", BlurLeadTable[2000]);
    for (const char* name : {"blur_two_pass_scalar", "blur_two_pass_sse2", "blur_two_pass", "blur_one_pass", "blur_two_pass_alpha"}) {
      const auto it = reporter.times.find(std::string("Effect/") + name);
      // Both times cover one full page per iteration, so they divide directly: 2 ms against 4 ms
      // prints 0.50.
      if (it != reporter.times.end()) std::printf("  %-20s %6.2f\n", name, it->second / box->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
