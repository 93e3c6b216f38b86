// Small helpers of the kernel tests: surfaces filled with known pixels and a
// character record to draw with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "graphics/effect_params.h"
#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/blt_table.h"
#include "graphics/surface.h"

// A character record drawn with through BltCurChr.
struct TestChr {
  ChrRec chr{};
  TestChr() {
    chr.drawBits = 0x10003;
    chr.brightness = 255;
    chr.level = 256;
  }
  ChrRec* rec() { return &chr; }
  void Set(int field, int32_t v) { BltChrSetInt(rec(), field, v); }
  void SetF(int field, float v) { BltChrSetFloat(rec(), field, v); }
};

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DXGLsurfReset();
    BltReset();
    ExtPrmReset();
  }
  void TearDown() override {
    DXGLsurfReset();
    BltReset();
  }

  // A heap surface of w x h pixels, every pixel fill.
  static void Make(int slot, int w, int h, uint32_t fill = 0) {
    ASSERT_EQ(DXGLmakeSurf(slot, w, h, kSurfHeap), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Px(slot, x, y) = fill;
  }
  // A surface whose pixel (x, y) holds 0x80000000 | y << 12 | x: where a
  // drawn pixel came from can be read off it.
  static void MakeCoords(int slot, int w, int h) {
    Make(slot, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Px(slot, x, y) = Coord(x, y);
  }
  static uint32_t Coord(int x, int y) { return 0x80000000u | static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x); }
  static uint32_t& Px(int slot, int x, int y) {
    DXGLSurf* s = DXGLSurfTable[slot];
    return reinterpret_cast<uint32_t*>(s->pixels + static_cast<ptrdiff_t>(y) * s->pitch)[x];
  }

  // Draws through a table slot with the surface bounds as clips.
  static int32_t Draw(int slotIndex, int dst, DXGLRect d, int src, DXGLRect s, const DXGLRect* dstClip,
                      const DXGLRect* srcClip, uint32_t key = 0xFFFFFF, const int32_t* prm = nullptr,
                      const int32_t* tone = nullptr) {
    static const int32_t zeros[4] = {0, 0, 0, 0};
    return BltTablePtr[slotIndex](dst, &d, dstClip, nullptr, src, &s, srcClip, nullptr, 0, 0, 0, prm,
                                  tone ? tone : zeros, 0, key);
  }
};
