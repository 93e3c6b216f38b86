// One composed frame of a reference scene, from the collect to the end of
// the cursor pass: an opaque 800x600 background, two 400x600 standing
// pictures with soft alpha edges (one fading at level 128), an 800x200
// message window showing a double-size text page through the half-size
// entry, twelve 64x64 sprites scaled and mirrored, and the software cursor.
// One character changes per frame; the default masks make every character
// redraw, as in a typical frame.
//
// Beside the time it reports its floor, a memcpy of the frame's own working
// set timed in the same run, and the ratio to it (aim: at most 1.5).
//
//   build/bench/bench_frame [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_surfaces.h"
#include "core/action_map.h"
#include "core/app.h"
#include "core/cursor.h"
#include "graphics/character_commands.h"
#include "graphics/kernels/blt_table.h"
#include "graphics/layer.h"
#include "graphics/surface.h"
#include "script/tasks.h"
#include "text/message_window.h"

namespace {

enum Slot { kBackground = 10, kStandA = 11, kStandB = 12, kTextPage = 13, kSprites = 14 };

using bench::MakeSurface;

// A standing picture: opaque body, soft alpha over 24 pixels at its sides, clear outside.
uint32_t StandPixel(int x, int y) {
  const int d = std::abs(x - 200);
  const int a = d < 130 ? 255 : d > 154 ? 0 : (154 - d) * 255 / 24;
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(x * 3 + y) * 0x010203u % 0xFFFFFFu;
}

uint32_t SpritePixel(int x, int y) {
  const double r = std::hypot(x - 31.5, y - 31.5);
  const int a = r < 24 ? 255 : r > 32 ? 0 : static_cast<int>((32 - r) * 255 / 8);
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(x * 4) | static_cast<uint32_t>(y * 4) << 8;
}

ChrRec* Make(int n, int src, int w, int h, int x, int y, int priority) {
  ChrRec* c = ChrAlloc(n);
  c->srcSurf = src;
  c->srcW = w;
  c->srcH = h;
  c->x = x;
  c->y = y;
  c->priority = priority;
  c->level = 256;
  c->drawBits &= ~2u;  // drawn by the pictures' alpha
  c->shown = 1;
  c->changed = 1;
  return c;
}

void SetUpScene() {
  static bool done = false;
  if (done) return;
  done = true;
  BltInit();
  MakeSurface(kSurfPage, 800, 600, [](int, int) { return 0xFF000000u; });
  MakeSurface(kBackground, 800, 600, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x ^ y) * 0x010203u; });
  MakeSurface(kStandA, 400, 600, StandPixel);
  MakeSurface(kStandB, 400, 600, StandPixel);
  MakeSurface(kTextPage, 1600, 400, [](int x, int y) {
    return ((x / 7 + y / 9) % 3 == 0) ? 0xFFFFFFFFu : 0xB4203040u;
  });
  MakeSurface(kSprites, 64, 64, SpritePixel);
  MakeSurface(998, 64, 64, [](int x, int y) { return (x + y) % 5 ? 0xFFFFFFFFu : 0xFF00FF00u; });
  MakeSurface(999, 64, 64, [](int, int) { return 0u; });

  Make(0, kBackground, 800, 600, 0, 0, 0)->drawBits |= 2u;  // opaque: a straight copy
  Make(1, kStandA, 400, 600, 0, 0, 10);
  ChrRec* fading = Make(2, kStandB, 400, 600, 400, 0, 10);
  fading->blendMode = 1;
  fading->level = 128;
  ChrRec* window = Make(3, kTextPage, 1600, 400, 0, 400, 30);
  window->effect = 18;  // the half-size entry
  for (int i = 0; i < 12; ++i) {
    ChrRec* s = Make(4 + i, kSprites, 64, 64, 40 + i * 60, 100 + (i % 4) * 70, 20);
    const float scale = 1.0f + 0.125f * static_cast<float>(i % 5);
    s->scaleX = i % 2 ? -scale : scale;
    s->scaleY = scale;
  }
  CurAnimTable[0][0] = {8, 0, 0, 0, 32, 32, 0, 0};
  CurMode = 1;
  CurHandle = 0;
  CursorPos = {400, 300};
  PassLogicFrames = 1;
}

// Read and written bytes of one frame: a copy reads and writes each pixel,
// a blend reads source and destination and writes, the half-size entry
// reads four source pixels per shown one.
double FrameBytes() {
  double bytes = 0;
  bytes += 800.0 * 600 * 8;          // background copy
  bytes += 2 * 400.0 * 600 * 12;     // two standing pictures
  bytes += 800.0 * 200 * (16 + 8);   // message window
  for (int i = 0; i < 12; ++i) {
    const double side = 64.0 * (1.0 + 0.125 * (i % 5));
    bytes += 64.0 * 64 * 4 + side * side * 8;
  }
  bytes += 32.0 * 32 * 4 * 4;        // cursor save and draw
  return bytes;
}

// The floor: a memcpy of the frame's own working set (half its bytes read,
// half written). At about 14 MB it stays in cache as the frame's pictures
// do, so the floor is what the frame could cost at best. It is timed right
// after each repetition's frames and by the same statistic, the mean over a
// run of copies, so a busy machine weighs on both alike.
double FloorSeconds() {
  const size_t size = static_cast<size_t>(FrameBytes() / 2);
  static std::vector<uint8_t> a(size, 1), b(size, 2);
  std::memcpy(b.data(), a.data(), size);  // warm, as the frames are
  constexpr int kCopies = 40;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kCopies; ++i) {
    std::memcpy(b.data(), a.data(), size);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kCopies;
}

void BM_ComposedFrame(benchmark::State& state) {
  SetUpScene();
  int frame = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ChrTable[2]->level = 120 + (frame++ & 15);
    ChrTable[2]->changed = 1;
    CursorPos.x = 400 + (frame & 7);
    PageSel = 0;
    LayerCollect();
    LayerSort();
    const int32_t main = LayerMainPass();
    DirtyRectCount = 0;
    const uint32_t forced = main ? 0x80000000u : 0u;
    const int32_t over = LayerOverlayPass(forced);
    CursorPass(forced | (over ? 1u : 0u));
    LayerClearChanged();
    benchmark::DoNotOptimize(DXGLSurfTable[kSurfPage]->pixels);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double perFrame = seconds / static_cast<double>(state.iterations());
  const double floor = FloorSeconds();
  state.counters["listed"] = DrawListCount;
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["frame_MB"] = FrameBytes() / 1e6;
  state.counters["ratio_to_floor"] = perFrame / floor;
  state.counters["aim_ratio"] = 1.5;
}
BENCHMARK(BM_ComposedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
