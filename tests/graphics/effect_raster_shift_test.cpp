// The raster-shift effect: rows moved and re-sourced by the lines of a raster
// table, on sources whose pixels encode their co-ordinates.
#include <algorithm>
#include <random>
#include <vector>

#include "graphics/kernels/raster_shift.h"
#include "graphics/tables.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

constexpr int kRasterSlot = 23 + kBltEffectBase;
constexpr int kTable = 4;

// One table line as the test writes it: shifts dx and dy, and the key compared with both windows.
// The fields must stay three packed 16-bit values in this order, because Lines copies them as raw
// bytes.
struct Line {
  int16_t dx, dy, key;
};

// Every test starts and ends with empty tables, so a raster table filled by one test can't supply
// lines to the next.
class EffectRaster : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    TablesReset();
    RasterShiftReset();
  }
  void TearDown() override {
    TablesReset();
    KernelTest::TearDown();
  }
  // Fills the table that every Raster call here names in p1. It must run before the draw, and the
  // line count matters: a layer row whose line number falls outside the table is not drawn.
  static void Lines(const std::vector<Line>& lines) {
    uint8_t* p = RstExAllocCore(kTable, static_cast<int32_t>(lines.size()));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, lines.data(), lines.size() * sizeof(Line));
  }
  // p1 the table, p2 the first line, p3-p4 the draw window, p5-p6 the shift window.
  static int32_t Raster(int dst, DXGLRect d, int src, DXGLRect s, const DXGLRect* clip, const DXGLRect* srcClip,
                        std::initializer_list<int32_t> prm, uint32_t key = 0xFFFFFF, const int32_t* tone = nullptr) {
    int32_t p[18] = {};
    std::copy(prm.begin(), prm.end(), p);
    return Draw(kRasterSlot, dst, d, src, s, clip, srcClip, key, p, tone);
  }
};

static_assert(sizeof(Line) == kRstExLineBytes);

// Lines of no shift draw exactly what the plain kernel draws, in every draw state.
TEST_F(EffectRaster, ZeroShiftEqualsThePlainBlit) {
  std::mt19937 rng(3);
  Make(1, 40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) Px(1, x, y) = rng();
  Lines(std::vector<Line>(40, Line{0, 0, 5}));
  struct State {
    uint32_t drawBits;
    int32_t mode, level, brightness;
    uint32_t key;
  } states[] = {
      {0x10003, 0, 255, 255, 0xFFFFFF}, {0, 0, 255, 255, 0xFFFFFF}, {0, 1, 100, 255, 0xFFFFFF},
      {0, 2, 200, 120, 0xFFFFFF},       {2, 3, 90, 255, 0xFFFFFF},  {0, 1, 30, 40, Px(1, 5, 5)},
      {2, 1, 128, 255, Px(1, 7, 3)},
  };
  const int32_t tone[4] = {20, -10, 5, 3};
  for (const State& c : states) {
    TestChr chr;
    chr.Set(kChrDrawBits, static_cast<int32_t>(c.drawBits));
    chr.Set(kChrBlendMode, c.mode);
    chr.Set(kChrLevel, c.level);
    chr.Set(kChrBrightness, c.brightness);
    // The draw state reaches both kernels through this global, not through the call's arguments,
    // so it has to be set before either draw.
    BltCurChr = chr.rec();
    for (BltSimd simd : {BltSimd::kScalar, BltSimdBest()}) {
      BltSetSimd(simd);
      // Both targets start from the same non-zero colour, so blends have something to mix with and
      // untouched pixels still compare equal.
      Make(2, 36, 32, 0x80402010);
      Make(3, 36, 32, 0x80402010);
      const DXGLRect clip{3, 2, 33, 30}, srcClip{0, 0, 40, 30};
      EXPECT_EQ(Raster(2, {-2, 1, 0, 0}, 1, {4, 3, 38, 29}, &clip, &srcClip, {kTable, 2, 0, 9, 0, 9}, c.key, tone), 1);
      EXPECT_EQ(Draw(0, 3, {-2, 1, 0, 0}, 1, {4, 3, 38, 29}, &clip, &srcClip, c.key, nullptr, tone), 1);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 36; ++x)
          ASSERT_EQ(Px(2, x, y), Px(3, x, y)) << "mode " << c.mode << " at " << x << "," << y;
    }
  }
}

TEST_F(EffectRaster, LinesShiftSkipAndResourceRows) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 30, 20);
  // The bottom edge is exclusive, so rows 2 to 17 can be read. Those are the two rows that the
  // extreme dy cases end up on.
  const DXGLRect srcClip{0, 2, 30, 18};
  // The layer is source rows 5-14 drawn at (5, 3); want(row) gives the source
  // row and shift of destination row 3 + row, or -1 when it stays untouched.
  struct Case {
    const char* what;
    Line line;
    int32_t drawLo, drawHi, shiftLo, shiftHi;
    int srcRowOf0;  // source row of layer row 0, or -1: untouched
    int dx;
  } cases[] = {
      {"key in both windows: shifted and re-sourced", {4, 2, 7}, 0, 10, 5, 8, 5 - 2, 4},
      {"key in the draw window only: drawn unshifted", {4, 2, 3}, 0, 10, 5, 8, 5, 0},
      {"key outside the draw window: untouched, though in the shift window", {4, 2, 7}, 0, 6, 5, 8, -1, 0},
      {"key below the draw window", {0, 0, -1}, 0, 6, -5, 8, -1, 0},
      {"dy far above the source clip takes its top row", {0, 100, 1}, 0, 1, 0, 1, 2, 0},
      {"dy far below takes its bottom row", {0, -100, 1}, 0, 1, 0, 1, 17, 0},
      {"negative dx moves left", {-3, 0, 1}, 0, 1, 0, 1, 5, -3},
  };
  for (const Case& c : cases) {
    Lines(std::vector<Line>(12, c.line));
    Make(2, 40, 20, 0);
    const DXGLRect clip{0, 0, 40, 20};
    EXPECT_EQ(Raster(2, {5, 3, 0, 0}, 1, {0, 5, 30, 15}, &clip, &srcClip,
                     {kTable, 0, c.drawLo, c.drawHi, c.shiftLo, c.shiftHi}),
              1);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) {
        uint32_t want = 0;
        const int k = y - 3;
        if (c.srcRowOf0 >= 0 && k >= 0 && k < 10) {
          // Undoes the shift to find the source column: with dx 4, destination column 9 gives 9 -
          // 5 - 4 = 0.
          const int sx = x - 5 - c.dx;
          // Source rows 2 and 17 stand for the clamped cases, where every layer row repeats one
          // clip row. Otherwise the source row advances with k, so dy 2 gives rows 3, 4, 5 and so
          // on.
          const int row = c.srcRowOf0 == 2 || c.srcRowOf0 == 17 ? c.srcRowOf0 : c.srcRowOf0 + k;
          if (sx >= 0 && sx < 30) want = Coord(sx, std::clamp(row, 2, 17));
        }
        ASSERT_EQ(Px(2, x, y), want) << c.what << " at " << x << "," << y;
      }
  }
}

TEST_F(EffectRaster, HorizontalClipAndRowsAboveTheClip) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 20, 10);
  const DXGLRect srcClip{0, 0, 20, 10};
  // dx +10 with the clip's right edge at L + W: the W - 10 leftmost columns.
  Lines(std::vector<Line>(10, Line{10, 0, 0}));
  Make(2, 40, 10, 0);
  DXGLRect clip{0, 0, 25, 10};
  // Windows of 0 to 0 still accept key 0, since both ends are inclusive.
  EXPECT_EQ(Raster(2, {5, 0, 0, 0}, 1, {0, 0, 20, 10}, &clip, &srcClip, {kTable, 0, 0, 0, 0, 0}), 1);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(Px(2, x, 4), x >= 15 && x < 25 ? Coord(x - 15, 4) : 0u) << x;
  // dx -10 with the clip's left edge at L: the first 10 source columns go.
  Lines(std::vector<Line>(10, Line{-10, 0, 0}));
  Make(2, 40, 10, 0);
  clip = {5, 0, 40, 10};
  EXPECT_EQ(Raster(2, {5, 0, 0, 0}, 1, {0, 0, 20, 10}, &clip, &srcClip, {kTable, 0, 0, 0, 0, 0}), 1);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(Px(2, x, 4), x >= 5 && x < 15 ? Coord(x + 5, 4) : 0u) << x;
  // Rows above the clip still use up their lines: row k takes line p2 + k.
  std::vector<Line> lines;
  // Each line's dx equals its own number, so the column where a row starts tells which line it
  // used.
  for (int16_t k = 0; k < 14; ++k) lines.push_back(Line{k, 0, 0});
  Lines(lines);
  Make(2, 40, 10, 0);
  clip = {0, 6, 40, 10};
  EXPECT_EQ(Raster(2, {0, 0, 0, 0}, 1, {0, 0, 20, 10}, &clip, &srcClip, {kTable, 3, 0, 0, 0, 0}), 1);
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(Px(2, 0, y), 0u) << y;
    EXPECT_EQ(Px(2, 3 + y, y), y >= 6 ? Coord(0, y) : 0u) << y;
  }
}

TEST_F(EffectRaster, RowsWithoutALineAreNotDrawn) {
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 10, 10);
  const DXGLRect clip{0, 0, 10, 10};
  struct Case {
    const char* what;
    int lines;  // -1: no table
    int32_t first;
    int drawnFrom, drawnTo;
  } cases[] = {
      {"no table", -1, 0, 0, 0},
      {"a table shorter than the layer", 6, 0, 0, 6},
      {"first line past the table", 10, 10, 0, 0},
      {"negative first line", 10, -4, 4, 10},
      {"first line near the 32-bit edge", 10, INT32_MAX, 0, 0},
  };
  for (const Case& c : cases) {
    // Drops the table of the previous case, otherwise the case without a table would find old
    // lines.
    TablesReset();
    if (c.lines >= 0) Lines(std::vector<Line>(c.lines, Line{0, 0, 0}));
    Make(2, 10, 10, 0);
    // Missing lines are not a failure: the call returns 1 even when no row is drawn.
    EXPECT_EQ(Raster(2, {0, 0, 0, 0}, 1, {0, 0, 10, 10}, &clip, nullptr, {kTable, c.first, 0, 0, 0, 0}), 1) << c.what;
    for (int y = 0; y < 10; ++y)
      EXPECT_EQ(Px(2, 2, y), y >= c.drawnFrom && y < c.drawnTo ? Coord(2, y) : 0u) << c.what << " row " << y;
  }
  // Empty slots draw nothing and say so.
  EXPECT_EQ(Raster(9, {0, 0, 0, 0}, 1, {0, 0, 10, 10}, &clip, nullptr, {kTable}), 0);
  EXPECT_EQ(Raster(2, {0, 0, 0, 0}, 9, {0, 0, 10, 10}, &clip, nullptr, {kTable}), 0);
}

// Hostile lines and parameters under the sanitizers: every drawn pixel lies
// inside the clip and is a source pixel of the rectangle's columns.
TEST_F(EffectRaster, RandomLinesStayInside) {
  // The fixed seed repeats the same sequence on every run, so the iteration number printed on
  // failure is enough to find the case again.
  std::mt19937 rng(17);
  TestChr chr;
  BltCurChr = chr.rec();
  MakeCoords(1, 24, 18);
  for (int iter = 0; iter < 400; ++iter) {
    std::vector<Line> lines(1 + rng() % 40);
    for (Line& l : lines) l = {static_cast<int16_t>(rng()), static_cast<int16_t>(rng() % 64 - 32), static_cast<int16_t>(rng() % 8)};
    // The most negative 16-bit shift has no positive counterpart in 16 bits, so it is forced in
    // every fifth round instead of being left to chance.
    if (iter % 5 == 0) lines[0].dx = INT16_MIN;
    Lines(lines);
    Make(2, 30, 20, 0);
    // Gives -n/2 up to n - 1 - n/2, for example -5 to 4 for n = 10.
    auto r = [&](int n) { return static_cast<int32_t>(rng() % n) - n / 2; };
    // Right can be as low as -10 with left up to 4, so empty and reversed rectangles occur as well
    // as ones reaching past the 24 x 18 source.
    const DXGLRect s{r(10), r(10), 10 + r(40), 8 + r(30)};
    // Left and top fall in 0-9, right in 21-30 and bottom in 11-20, so the clip is never empty and
    // never leaves the 30 x 20 target.
    const DXGLRect clip{r(10) + 5, r(10) + 5, 30 - r(10) - 5, 20 - r(10) - 5};
    // Its edges can lie one pixel outside the source surface on each side.
    const DXGLRect srcClip{r(6) + 2, r(6) + 2, 24 - r(6) - 2, 18 - r(6) - 2};
    const bool useSrcClip = rng() % 2;
    ASSERT_EQ(Raster(2, {r(30), r(30), 0, 0}, 1, s, &clip, useSrcClip ? &srcClip : nullptr,
                     {kTable, r(20), r(8), r(8) + 4, r(8), r(8) + 4}),
              1);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        const uint32_t v = Px(2, x, y);
        if (v == 0) continue;
        ASSERT_TRUE(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) << iter;
        const int sx = static_cast<int>(v & 0xFFF);
        // Only the column is checked against the rectangle, because dy may fetch a row from above
        // or below it.
        ASSERT_TRUE(sx >= s.left && sx < s.right) << iter;
      }
  }
}

}  // namespace
