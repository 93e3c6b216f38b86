// Whatever a script passes, the kernels stay inside the surfaces and the
// clipped destination: random parameters and hostile rectangles.
#include <climits>
#include <random>
#include <vector>

#include "tests/graphics/kernels_fixture.h"

namespace {

using KernelSafety = KernelTest;

int32_t Hostile(std::mt19937& rng) {
  static const int32_t edges[] = {INT32_MIN, INT32_MIN + 1, -65536, -1000, -1, 0, 1, 3, 17, 40, 1000, 65536,
                                  INT32_MAX - 1, INT32_MAX};
  if (rng() % 3 == 0) return edges[rng() % (sizeof edges / sizeof edges[0])];
  return static_cast<int32_t>(rng() % 120) - 40;
}

// Mostly plausible rectangles (some reversed or empty), now and then hostile edges.
DXGLRect RandomRect(std::mt19937& rng) {
  if (rng() % 5 == 0) return {Hostile(rng), Hostile(rng), Hostile(rng), Hostile(rng)};
  int32_t l = static_cast<int32_t>(rng() % 70) - 20, t = static_cast<int32_t>(rng() % 50) - 15;
  return {l, t, l + static_cast<int32_t>(rng() % 70) - 5, t + static_cast<int32_t>(rng() % 50) - 5};
}

// Random draw states, rectangles and clips through every slot: nothing
// outside the destination clip (cut to the surface) changes.
TEST_F(KernelSafety, NothingOutsideTheClippedDestinationChanges) {
  std::mt19937 rng(2024);
  constexpr int kW = 37, kH = 23;
  MakeCoords(1, 45, 31);
  std::vector<uint32_t> before(kW * kH);
  const int32_t tone[4] = {17, -300, 90000, 0};
  int drawn = 0;
  for (int iter = 0; iter < 5000; ++iter) {
    Make(2, kW, kH, 0x5A5A5A5A);
    TestChr chr;
    chr.Set(kChrDrawBits, static_cast<int32_t>(rng() & 0x10003));
    chr.Set(kChrBlendMode, static_cast<int32_t>(rng() % 6) - 1);
    chr.Set(kChrLevel, rng() % 2 ? 256 : Hostile(rng));
    chr.Set(kChrBrightness, rng() % 2 ? 255 : Hostile(rng));
    chr.Set(kChrSrcW, Hostile(rng));
    chr.Set(kChrSrcH, Hostile(rng));
    chr.Set(kChrOriginX, Hostile(rng));
    BltCurChr = chr.rec();
    const int slot = static_cast<int>(rng() % kBltSlots);
    DXGLRect d = RandomRect(rng), s = RandomRect(rng);
    DXGLRect clip = rng() % 2 ? DXGLRect{0, 0, kW, kH} : RandomRect(rng);
    DXGLRect srcClip = rng() % 2 ? DXGLRect{0, 0, 45, 31} : RandomRect(rng);
    const bool useClip = rng() % 4 != 0, useSrcClip = rng() % 2 != 0;
    int32_t prm[18] = {};
    for (auto& p : prm) p = Hostile(rng);
    const uint32_t key = rng() % 2 ? 0xFFFFFF : Coord(static_cast<int>(rng() % 45), static_cast<int>(rng() % 31));
    const int32_t result = BltTablePtr[slot](2, &d, useClip ? &clip : nullptr, nullptr, 1, &s,
                                             useSrcClip ? &srcClip : nullptr, nullptr, Hostile(rng), 0, 0,
                                             rng() % 4 ? prm : nullptr, tone, 0, key);
    ASSERT_TRUE(result == 0 || result == 1) << "slot " << slot;
    bool changed = false;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        bool inClip = !useClip || (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom);
        changed |= Px(2, x, y) != 0x5A5A5A5Au;
        if (!inClip) {
          ASSERT_EQ(Px(2, x, y), 0x5A5A5A5Au) << "slot " << slot << " iteration " << iter;
        }
      }
    drawn += changed;
  }
  EXPECT_GT(drawn, 300);  // the random draws reach the surface often enough to mean something
}

// Every entry with empty slots, slots outside the table, null clips and
// vectors, and hostile rectangles: 0 or 1, no sanitizer report.
TEST_F(KernelSafety, EveryEntryRefusesWhatItCannotDraw) {
  std::mt19937 rng(99);
  MakeCoords(3, 16, 16);
  BltUseDefaultState();
  const int32_t slots[] = {-1, 0, 3, 7, 999, 1000, 1007, 1008, 5000, INT32_MIN, INT32_MAX};
  const int32_t tone[4] = {};
  for (int entry = 0; entry < kBltSlots; ++entry) {
    for (int iter = 0; iter < 200; ++iter) {
      DXGLRect d = RandomRect(rng), s = RandomRect(rng), clip = RandomRect(rng);
      const int32_t dst = slots[rng() % 11], src = slots[rng() % 11];
      const int32_t r = BltTablePtr[entry](dst, &d, rng() % 2 ? &clip : nullptr, nullptr, src, &s, nullptr, nullptr,
                                           Hostile(rng), 0, 0, nullptr, tone, 0, 0xFFFFFF);
      ASSERT_TRUE(r == 0 || r == 1) << entry;
      if (src == 3) {
        MakeCoords(3, 16, 16);  // a draw of 3 onto itself may have moved pixels
      } else {
        // The source slot is empty or outside the table: nothing drawn.
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x) ASSERT_EQ(Px(3, x, y), Coord(x, y)) << entry;
      }
    }
    // Null rectangles are a missing precondition (the multi-draw without
    // parameters has nothing to draw first).
    EXPECT_EQ(BltTablePtr[entry](3, nullptr, nullptr, nullptr, 3, nullptr, nullptr, nullptr, 0, 0, 0, nullptr,
                                 tone, 0, 0xFFFFFF),
              entry == 16 + kBltEffectBase ? 1 : 0)
        << entry;
  }
  // A visible draw with an empty or out-of-table slot is 0 for the plain and the scaled kernel.
  DXGLRect d{0, 0, 8, 8}, s{0, 0, 8, 8};
  for (int32_t bad : {5, -1, 1008, INT32_MAX}) {
    EXPECT_EQ(BltCopy(bad, &d, nullptr, nullptr, 3, &s, nullptr, nullptr, 0, 0, 0, nullptr, tone, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BltCopy(3, &d, nullptr, nullptr, bad, &s, nullptr, nullptr, 0, 0, 0, nullptr, tone, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BltScale(bad, &d, nullptr, nullptr, 3, &s, nullptr, nullptr, 0, 0, 0, nullptr, tone, 0, 0xFFFFFF), 0);
    EXPECT_EQ(BltScale(3, &d, nullptr, nullptr, bad, &s, nullptr, nullptr, 0, 0, 0, nullptr, tone, 0, 0xFFFFFF), 0);
  }
}

}  // namespace
