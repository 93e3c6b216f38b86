// The half-size effect, which shows every message window's text page
// (drawn at twice its size), in its scalar and SSE2 forms; and one 800x600
// layer through each of the lookup-table, scatter and mesh warp effects.
//
//   build/bench/bench_effects2 [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include <cstring>

#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/blt_table.h"
#include "graphics/kernels/halfsize.h"
#include "graphics/surface.h"
#include "graphics/tables.h"
#include "text/message_window.h"

namespace {

// Times table-driven effects on surfaces and lookup tables that SetUp fills once per process.
// HalfSize compares row-loop levels on a large text page, with and without a key, while Effect
// runs one full-page layer through a chosen effect. The two share the global SIMD level: HalfSize
// changes it and puts the best one back, and Effect takes it as it finds it.
constexpr int kPageW = 800, kPageH = 600;
enum Slot { kPage = 1, kTextPage = 2, kPicture = 3, kMapSurface = 4 };
enum Table { kLut = 1, kPrmMap = 2, kNodes = 3 };
const int32_t kZeros[4] = {0, 0, 0, 0};

uint32_t& Px(int slot, int x, int y) {
  DXGLSurf* s = DXGLSurfTable[slot];
  // pitch counts bytes, so the row offset is added before the cast to 32-bit pixels.
  return reinterpret_cast<uint32_t*>(s->pixels + static_cast<ptrdiff_t>(y) * s->pitch)[x];
}

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  DXGLmakeSurf(kPage, kPageW, kPageH, kSurfHeap);
  DXGLmakeSurf(kTextPage, 2 * kPageW, 400, kSurfHeap);
  DXGLmakeSurf(kPicture, kPageW, kPageH, kSurfHeap);
  DXGLmakeSurf(kMapSurface, kPageW, kPageH, kSurfHeap);
  for (int y = 0; y < kPageH; ++y)
    for (int x = 0; x < kPageW; ++x) {
      Px(kPage, x, y) = 0xFF000000u | static_cast<uint32_t>(x ^ y) * 0x010203u;
      Px(kPicture, x, y) = 0xFF000000u | static_cast<uint32_t>(x * 3 + y) * 0x010101u;
      Px(kMapSurface, x, y) = static_cast<uint32_t>(x * 7 + y * 13) * 0x00010305u;
    }
  // Text: glyph strokes over the key colour, about a third of the pixels.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 2 * kPageW; ++x)
      Px(kTextPage, x, y) = ((x / 3 + y / 5) % 3 == 0) ? 0xFFF0F0F0u : 0x00000000u;
  uint8_t* lut = TblSlotAlloc(kLut, 256 * 4);
  for (int i = 0; i < 256; ++i) {
    // An inverted grey ramp with full alpha: entry 0 is 0xFFFFFFFF and entry 255 is 0xFF000000.
    const uint32_t c = 0xFF000000u | static_cast<uint32_t>(255 - i) * 0x010101u;
    std::memcpy(lut + 4 * i, &c, 4);
  }
  // 64 entries of 8 bytes. The loop fills byte 3 with 0 to 252 and the two 16-bit offsets behind
  // it; entry 10 gets 40, dx 0 and dy -2.
  uint8_t* map = TblSlotAlloc(kPrmMap, 8 << 6);
  for (int q = 0; q < 64; ++q) {
    map[8 * q + 3] = static_cast<uint8_t>(q * 4);
    const int16_t dx = static_cast<int16_t>(q % 7 - 3), dy = static_cast<int16_t>(q % 5 - 2);
    std::memcpy(map + 8 * q + 4, &dx, 2);
    std::memcpy(map + 8 * q + 6, &dy, 2);
  }
  uint8_t* nodes = PDiv16AllocCore(kNodes, 51, 39);
  for (int i = 0; i < 51 * 39; ++i) {
    const int16_t d[2] = {static_cast<int16_t>(i % 9 - 4), static_cast<int16_t>(i % 11 - 5)};
    // The node data starts 4 bytes into the table, and each node takes two 16-bit offsets, -4 to 4
    // and -5 to 5; node 10 gets -3 and 5.
    std::memcpy(nodes + 4 + 4 * i, d, 4);
  }
}

ChrRec Layer() {
  ChrRec chr{};
  chr.drawBits = 0x10003;
  chr.brightness = 255;
  chr.level = 256;
  chr.srcW = kPageW;
  chr.srcH = kPageH;
  return chr;
}

// The message window's page: 1600x400 of text reduced onto 800x200 of the page.
void HalfSize(benchmark::State& state, BltSimd level, uint32_t key) {
  SetUp();
  // Relies on BltSimd being ordered from the weakest level to the strongest. Leaving here also
  // keeps the global level unchanged.
  if (level > BltSimdBest()) {
    state.SkipWithError("not on this processor");
    return;
  }
  BltSetSimd(level);
  TextNoSuperSample = 0;
  const DXGLRect clip{0, 0, kPageW, kPageH};
  for (auto _ : state) {
    // The source halves to 800x200, which from y = 400 ends exactly at the page's bottom edge.
    // Both rectangles are rebuilt for each call.
    DXGLRect d{0, 400, 0, 0}, s{0, 0, 2 * kPageW, 400};
    // This call passes null for several arguments and leaves BltCurChr alone, so a change that
    // makes this entry read them would fail here.
    BltTablePtr[18 + kBltEffectBase](kPage, &d, &clip, nullptr, kTextPage, &s, nullptr, nullptr, 0, 0, 0, nullptr,
                                     kZeros, 0, key);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPageW * 200);
  // Effect sets no level of its own, so without this it would run at the level of the last
  // HalfSize case.
  BltSetSimd(BltSimdBest());
}

void Effect(benchmark::State& state, int effect, std::initializer_list<int32_t> params, int32_t prm0) {
  SetUp();
  ChrRec chr = Layer();
  int32_t prm[18] = {};
  int k = 0;
  for (int32_t p : params) prm[k++] = p;
  const DXGLRect clip{0, 0, kPageW, kPageH};
  const int32_t srcVec[4] = {255, 255, 255, 0};
  for (auto _ : state) {
    BltCurChr = &chr;
    DXGLRect d{0, 0, kPageW, kPageH}, s{0, 0, kPageW, kPageH};
    // The page clip also serves as the source clip, because the picture has the page's size.
    BltTablePtr[effect + kBltEffectBase](kPage, &d, &clip, kZeros, kPicture, &s, &clip, srcVec, prm0, 0, 0, prm,
                                         kZeros, 0, 0xFFFFFF);
    benchmark::ClobberMemory();
  }
  BltCurChr = nullptr;
  state.SetItemsProcessed(state.iterations() * kPageW * kPageH);
}

}  // namespace

BENCHMARK_CAPTURE(HalfSize, scalar_unkeyed, BltSimd::kScalar, 0xFFFFFF);
BENCHMARK_CAPTURE(HalfSize, sse2_unkeyed, BltSimd::kSse2, 0xFFFFFF);
BENCHMARK_CAPTURE(HalfSize, avx2_unkeyed, BltSimd::kAvx2, 0xFFFFFF);
BENCHMARK_CAPTURE(HalfSize, scalar_keyed, BltSimd::kScalar, 0xFF000000);
BENCHMARK_CAPTURE(HalfSize, sse2_keyed, BltSimd::kSse2, 0xFF000000);
BENCHMARK_CAPTURE(Effect, lookup_table, 20, {kLut, 256, 0xFF, 0, 0}, 0);
// The scatter effect takes two inputs: the table number as the first parameter and, unlike its
// neighbours, a surface slot as prm0.
BENCHMARK_CAPTURE(Effect, scatter, 19, {kPrmMap, 2, 2, 2, 0, 0, 0}, kMapSurface);
BENCHMARK_CAPTURE(Effect, mesh_warp, 22, {kNodes, 0, 0, 50, 37, 0, 0}, 0);

BENCHMARK_MAIN();
