// Shared set-up of the composition and character tests: a clean character
// table, the page and a few heap surfaces, and handler calls with operands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "core/action_map.h"
#include "core/app.h"
#include "core/cursor.h"
#include "graphics/character_commands.h"
#include "graphics/effect_params.h"
#include "graphics/kernels/blt_table.h"
#include "graphics/layer.h"
#include "graphics/layer_draw.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TasksReset();
    DXGLsurfReset();
    DXGLpresentReset();
    BltReset();
    ExtPrmReset();
    ClipRectReset();
    LayerReset();
    RegReset();
    VMInterpreterReset();
    CurTask = kChrMain;
    CurChr = nullptr;
    FrameStep = 16;
    PassLogicFrames = 1;
    Make(1001, 800, 600, 0xFF000000u);
  }
  void TearDown() override {
    TasksReset();
    DXGLsurfReset();
    BltReset();
    LayerReset();
    CursorReset();
    CurTask = kChrMain;
  }

  static void Make(int slot, int w, int h, uint32_t fill) {
    ASSERT_EQ(DXGLmakeSurf(slot, w, h, kSurfHeap), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Px(slot, x, y) = fill;
  }
  static uint32_t& Px(int slot, int x, int y) {
    DXGLSurf* s = DXGLSurfTable[slot];
    return reinterpret_cast<uint32_t*>(s->pixels + static_cast<ptrdiff_t>(y) * s->pitch)[x];
  }
  // A shown character drawing all of surface src (w x h) at (x, y).
  static ChrRec* Sprite(int n, int src, int w, int h, int x, int y) {
    ChrRec* c = ChrAlloc(n);
    c->srcSurf = src;
    c->srcW = w;
    c->srcH = h;
    c->x = x;
    c->y = y;
    c->shown = 1;
    c->changed = 1;
    return c;
  }

  // Calls a run handler with integer operands, as the interpreter leaves them.
  static uint32_t Run(CmdRunFn handler, std::initializer_list<int32_t> values) {
    VMOpStack.count = 0;
    for (int32_t v : values) VMOpStack.cells[VMOpStack.count++] = VMInsn{0, 0, kOperandInt, static_cast<uint32_t>(v)};
    auto n = static_cast<uint8_t>(values.size());
    VMOpStack.count -= n;
    ArgCursor c{0, n, 0, 0};
    VMStatus = 0;
    handler(&c);
    return VMStatus;
  }

  // One draw step as the frame loop runs it; returns what was presented:
  // 0 nothing, 1 the whole page, 2 the dirty rectangles.
  static int DrawStep() {
    PageSel = 0;
    LayerCollect();
    LayerSort();
    const int32_t main = LayerMainPass();
    DirtyRectCount = 0;
    const uint32_t forced = main ? 0x80000000u : 0u;
    const int32_t over = LayerOverlayPass(forced);
    const int32_t cur = CursorPass(forced | (over ? 1u : 0u));
    LayerClearChanged();
    FullRedraw = 0;
    FrameShownFlag = 1;
    if (main) return 1;
    if (over || cur) return DirtyRectCount > 0 ? 2 : 1;
    return 0;
  }
};
