// The drawing kernels against pixman on the same 800x600 pages: straight
// copy, per-pixel alpha, level, add, the scaled blit at three ratios and a
// whole synthetic frame. pixman rounds differently, so this measures speed
// only. After the runs it prints each pair's ratio (ours / pixman).
//
//   build/bench/bench_kernels [--benchmark_filter=REGEX] [--simd=scalar|sse2|avx2]
#include <benchmark/benchmark.h>

#include "bench/bench_ratio.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_surfaces.h"
#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/blt_table.h"
#include "graphics/surface.h"

#ifdef QEX_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kPageW = 800, kPageH = 600;
enum Slot { kBackground = 1, kPage = 2, kAlphaPage = 3, kSprite = 4, kWindow = 5, kHalf = 6, kDouble = 7, kOdd = 8 };

using bench::MakeSurface;
using bench::SpritePixel;

// Fills the surfaces once per process, however many benchmarks ask. kPage is the common
// destination and keeps what earlier runs drew on it.
void SetUpPages() {
  static bool done = false;
  if (done) return;
  done = true;
  // The product can pass 24 bits (x ^ y reaches 1023), but the OR keeps the alpha byte at 255.
  MakeSurface(kBackground, kPageW, kPageH, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x ^ y) * 0x010203u; });
  MakeSurface(kPage, kPageW, kPageH, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x + y); });
  // Sprites tiled over a page: the mix of clear, opaque and soft pixels a layer has.
  MakeSurface(kAlphaPage, kPageW, kPageH, [](int x, int y) { return SpritePixel(x & 255, y & 255); });
  MakeSurface(kSprite, 256, 256, SpritePixel);
  MakeSurface(kWindow, kPageW, 200, [](int x, int y) { return 0xB4000000u | static_cast<uint32_t>(x * 3 + y) * 0x010101u; });
  MakeSurface(kHalf, 400, 300, [](int x, int y) { return SpritePixel(x & 255, y & 255); });
  MakeSurface(kDouble, 1600, 1200, [](int x, int y) { return SpritePixel(x & 255, y & 255); });
  // 800 / 584 and 600 / 438 are both about 1.37, a ratio with no whole-number step between source
  // pixels.
  MakeSurface(kOdd, 584, 438, [](int x, int y) { return SpritePixel(x & 255, y & 255); });
}

// The draw state of one layer.
struct Layer {
  ChrRec chr{};
  Layer(uint32_t drawBits, int32_t mode, int32_t level) {
    chr.drawBits = drawBits;
    chr.brightness = 255;
    chr.level = level;
    chr.blendMode = mode;
  }
  ChrRec* rec() { return &chr; }
};

const int32_t kZeros[4] = {0, 0, 0, 0};

// Draws through one entry of the kernel table onto kPage. slot picks the kernel, not a surface;
// src is the surface number. Unscaled calls give just the top-left corner of d and leave its other
// two values 0, while the scaled entry gets a full destination rectangle.
void OursDraw(Layer& layer, int slot, int src, DXGLRect s, DXGLRect d) {
  // Cuts off sprites that reach past the page, such as the one at x = 600, which would end at 856.
  const DXGLRect clip{0, 0, kPageW, kPageH};
  DXGLSurf* surf = DXGLSurfTable[src];
  const DXGLRect srcClip{0, 0, surf->width, surf->height};
  // The draw state travels through this global, so it has to be set before the kernel runs.
  BltCurChr = layer.rec();
  BltTablePtr[slot](kPage, &d, &clip, nullptr, src, &s, &srcClip, nullptr, 0, 0, 0, nullptr, kZeros, 0, 0xFFFFFF);
}

// Copy state, per-pixel alpha, level, add.
Layer gCopy(0x10003, 0, 255), gAlpha(0, 0, 256), gLevel(0, 1, 128), gAdd(0, 2, 255);

const int kSpriteX[12] = {0, 180, 360, 540, 30, 210, 390, 570, 60, 240, 420, 600};
const int kSpriteY[12] = {0, 10, 20, 30, 150, 160, 170, 180, 300, 310, 320, 330};

void BM_Copy_Ours(benchmark::State& state) {
  SetUpPages();
  for (auto _ : state) OursDraw(gCopy, 0, kBackground, {0, 0, kPageW, kPageH}, {0, 0, 0, 0});
}
// The page isn't cleared between passes, so each blend works on the result of the last.
void BM_Alpha_Ours(benchmark::State& state) {
  SetUpPages();
  for (auto _ : state) OursDraw(gAlpha, 0, kAlphaPage, {0, 0, kPageW, kPageH}, {0, 0, 0, 0});
}
void BM_Level_Ours(benchmark::State& state) {
  SetUpPages();
  for (auto _ : state) OursDraw(gLevel, 6, kAlphaPage, {0, 0, kPageW, kPageH}, {0, 0, 0, 0});
}
void BM_Add_Ours(benchmark::State& state) {
  SetUpPages();
  for (auto _ : state) OursDraw(gAdd, 6, kAlphaPage, {0, 0, kPageW, kPageH}, {0, 0, 0, 0});
}
// The ratio comes from the rectangles: a 400x300 source stretched over the 800x600 page gives 2x,
// a 1600x1200 one gives half.
void ScaledOurs(benchmark::State& state, int src, int w, int h) {
  SetUpPages();
  for (auto _ : state) OursDraw(gAlpha, 8, src, {0, 0, w, h}, {0, 0, kPageW, kPageH});
}
void BM_Scale2x_Ours(benchmark::State& state) { ScaledOurs(state, kHalf, 400, 300); }
void BM_ScaleHalf_Ours(benchmark::State& state) { ScaledOurs(state, kDouble, 1600, 1200); }
void BM_Scale137_Ours(benchmark::State& state) { ScaledOurs(state, kOdd, 584, 438); }
// Drawn back to front: the opaque background overwrites the page, so each pass starts from the
// same pixels, then come twelve sprites, then the window over the bottom 200 rows.
void BM_Frame_Ours(benchmark::State& state) {
  SetUpPages();
  for (auto _ : state) {
    OursDraw(gCopy, 0, kBackground, {0, 0, kPageW, kPageH}, {0, 0, 0, 0});
    for (int i = 0; i < 12; ++i) OursDraw(gAlpha, 0, kSprite, {0, 0, 256, 256}, {kSpriteX[i], kSpriteY[i], 0, 0});
    OursDraw(gAlpha, 0, kWindow, {0, 0, kPageW, 200}, {0, 400, 0, 0});
  }
}

// main pairs results by name, so a BM_X_Ours needs a BM_X_Pixman to get a row in the table.
BENCHMARK(BM_Copy_Ours);
BENCHMARK(BM_Alpha_Ours);
BENCHMARK(BM_Level_Ours);
BENCHMARK(BM_Add_Ours);
BENCHMARK(BM_Scale2x_Ours);
BENCHMARK(BM_ScaleHalf_Ours);
BENCHMARK(BM_Scale137_Ours);
BENCHMARK(BM_Frame_Ours);

#ifdef QEX_HAVE_PIXMAN
// pixman images over the very same pixels.
pixman_image_t* Image(int slot) {
  // Images are made on first use and kept until the program ends. They point into the surface's
  // own pixels, so SetUpPages must have run and the surfaces must stay in place.
  static std::map<int, pixman_image_t*> images;
  auto it = images.find(slot);
  if (it != images.end()) return it->second;
  DXGLSurf* s = DXGLSurfTable[slot];
  pixman_image_t* img = pixman_image_create_bits(PIXMAN_a8r8g8b8, s->width, s->height,
                                                 reinterpret_cast<uint32_t*>(s->pixels), s->pitch);
  images[slot] = img;
  return img;
}

void BM_Copy_Pixman(benchmark::State& state) {
  SetUpPages();
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_SRC, Image(kBackground), nullptr, Image(kPage), 0, 0, 0, 0, 0, 0, kPageW, kPageH);
}
void BM_Alpha_Pixman(benchmark::State& state) {
  SetUpPages();
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_OVER, Image(kAlphaPage), nullptr, Image(kPage), 0, 0, 0, 0, 0, 0, kPageW, kPageH);
}
void BM_Level_Pixman(benchmark::State& state) {
  SetUpPages();
  // An alpha of 0x8080 in 16 bits is 128 / 255, about one half, to match the level of 128 in
  // gLevel. Used as the mask, it scales the source's colour and alpha.
  pixman_color_t half = {0, 0, 0, 0x8080};
  pixman_image_t* mask = pixman_image_create_solid_fill(&half);
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_OVER, Image(kAlphaPage), mask, Image(kPage), 0, 0, 0, 0, 0, 0, kPageW, kPageH);
  pixman_image_unref(mask);
}
void BM_Add_Pixman(benchmark::State& state) {
  SetUpPages();
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_ADD, Image(kAlphaPage), nullptr, Image(kPage), 0, 0, 0, 0, 0, 0, kPageW, kPageH);
}
void ScaledPixman(benchmark::State& state, int src, int w, int h) {
  SetUpPages();
  // A separate image, so the transform does not stick to the shared one.
  DXGLSurf* s = DXGLSurfTable[src];
  pixman_image_t* img = pixman_image_create_bits(PIXMAN_a8r8g8b8, s->width, s->height,
                                                 reinterpret_cast<uint32_t*>(s->pixels), s->pitch);
  pixman_transform_t t;
  // The transform maps page positions back to source positions, so the factor is source over page:
  // 400 / 800 = 0.5 for the 2x case, 1600 / 800 = 2 for the half-size one.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(w) / kPageW),
                              pixman_double_to_fixed(static_cast<double>(h) / kPageH));
  pixman_image_set_transform(img, &t);
  pixman_image_set_filter(img, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_OVER, img, nullptr, Image(kPage), 0, 0, 0, 0, 0, 0, kPageW, kPageH);
  pixman_image_unref(img);
}
void BM_Scale2x_Pixman(benchmark::State& state) { ScaledPixman(state, kHalf, 400, 300); }
void BM_ScaleHalf_Pixman(benchmark::State& state) { ScaledPixman(state, kDouble, 1600, 1200); }
void BM_Scale137_Pixman(benchmark::State& state) { ScaledPixman(state, kOdd, 584, 438); }
void BM_Frame_Pixman(benchmark::State& state) {
  SetUpPages();
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, Image(kBackground), nullptr, Image(kPage), 0, 0, 0, 0, 0, 0, kPageW, kPageH);
    for (int i = 0; i < 12; ++i) {
      // The size is clipped by hand, where OursDraw passes a clip rectangle: at x = 570 the width
      // is 230, at x = 600 it is 200.
      int w = std::min(256, kPageW - kSpriteX[i]), h = std::min(256, kPageH - kSpriteY[i]);
      pixman_image_composite32(PIXMAN_OP_OVER, Image(kSprite), nullptr, Image(kPage), 0, 0, 0, 0, kSpriteX[i],
                               kSpriteY[i], w, h);
    }
    pixman_image_composite32(PIXMAN_OP_OVER, Image(kWindow), nullptr, Image(kPage), 0, 0, 0, 0, 0, 400, kPageW, 200);
  }
}

BENCHMARK(BM_Copy_Pixman);
BENCHMARK(BM_Alpha_Pixman);
BENCHMARK(BM_Level_Pixman);
BENCHMARK(BM_Add_Pixman);
BENCHMARK(BM_Scale2x_Pixman);
BENCHMARK(BM_ScaleHalf_Pixman);
BENCHMARK(BM_Scale137_Pixman);
BENCHMARK(BM_Frame_Pixman);
#endif

// pixman's plain C paths: this program again, with pixman's SIMD switched
// off, timing the pixman side only; it prints "name seconds" lines.
std::map<std::string, double> PixmanPlainTimes(const char* self, int argc, char** argv) {
  std::map<std::string, double> out;
  // pixman reads the variable when it chooses its code paths, once per process, so the plain
  // timings need a fresh process. The quotes keep a path with spaces in one piece.
  std::string command = "PIXMAN_DISABLE='mmx sse2 ssse3 avx2' '" + std::string(self) + "' --pixman-times";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Just the timing options are handed on, so both processes measure alike; rfind at position 0
    // tests for a prefix. A filter given by the user is left out in favour of the one below.
    if (arg.rfind("--benchmark_repetitions", 0) == 0 || arg.rfind("--benchmark_min_time", 0) == 0 ||
        arg.rfind("--benchmark_report_aggregates_only", 0) == 0)
      command += " '" + arg + "'";
  }
  command += " --benchmark_filter=_Pixman 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    char name[256];
    double t = 0;
    const char* at = std::strstr(line, "TIME ");  // after the console's colour codes
    if (at && std::sscanf(at, "TIME %255s %lf", name, &t) == 2) out[name] = t;
  }
  pclose(pipe);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  BltInit();
  bool timesOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--simd=scalar") == 0) BltSetSimd(BltSimd::kScalar);
    if (std::strcmp(argv[i], "--simd=sse2") == 0) BltSetSimd(BltSimd::kSse2);
    if (std::strcmp(argv[i], "--simd=avx2") == 0) BltSetSimd(BltSimd::kAvx2);
    if (std::strcmp(argv[i], "--pixman-times") == 0) timesOnly = true;
  }
  // A copy of the arguments as given, for the child process. Initialize removes the options it
  // recognises from the array it gets, which is withInterleave.
  std::vector<char*> args(argv, argv + argc);
  const int originalArgc = argc;
  // Repetitions of ours and pixman's run in a shuffled order, so a machine
  // that slows for a while weighs on both sides of a ratio alike.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> withInterleave(argv, argv + argc);
  // Placed ahead of the user's options, so a later one of the same name can override it.
  withInterleave.insert(withInterleave.begin() + 1, interleave);
  withInterleave.push_back(nullptr);
  int benchArgc = argc + 1;
  benchmark::Initialize(&benchArgc, withInterleave.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The child process ends here. Going on would reach PixmanPlainTimes and start another child,
  // and so on without end. The parent parses these TIME lines.
  if (timesOnly) {
    for (const auto& [name, t] : reporter.times) std::printf("TIME %s %.9g\n", name.c_str(), t);
    benchmark::Shutdown();
    return 0;
  }
  // Indexed by the value of BltSimd, so the order has to follow the enum.
  static const char* const kNames[] = {"simd scalar", "simd sse2", "simd avx2"};
  const bool scalar = BltSimdInUse() == BltSimd::kScalar;
  std::map<std::string, double> plain;
#ifdef QEX_HAVE_PIXMAN
  plain = PixmanPlainTimes(args[0], originalArgc, args.data());
#endif
  std::printf("\nours / pixman (%s; below 1.0 means ours is faster)\n", kNames[static_cast<int>(BltSimdInUse())]);
  std::printf("  %-16s %8s %14s\n", "", "pixman", "pixman C only");
  for (const auto& [name, ours] : reporter.times) {
    const std::string suffix = "_Ours";
    // The length test comes first, as the subtraction would wrap around on a shorter name.
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    // BM_Alpha_Ours becomes BM_Alpha, is looked up as BM_Alpha_Pixman and printed as Alpha,
    // without the leading three characters.
    const std::string base = name.substr(0, name.size() - suffix.size());
    auto it = reporter.times.find(base + "_Pixman");
    if (it == reporter.times.end()) continue;
    auto c = plain.find(base + "_Pixman");
    const std::string shortName = base.substr(3);
    std::printf("  %-16s %8.2f", shortName.c_str(), ours / it->second);
    // No figure is printed when the child gave no time for this name, and the zero test keeps the
    // division defined.
    if (c != plain.end() && c->second > 0) std::printf(" %14.2f", ours / c->second);
    // The aims: scalar rows within 1.2 of pixman's C paths; Add at AVX2 at most pixman's time.
    if (scalar) std::printf("   (aim vs C: at most 1.2)");
    if (!scalar && BltSimdInUse() == BltSimd::kAvx2 && shortName == "Add") std::printf("   (aim: at most 1.0)");
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
