// Shared set-up of the text tests: the box font installed, clean font and
// glyph tables, a clean character table and surfaces, and handler calls
// with integer and string operands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/character_commands.h"
#include "graphics/kernels/blt_table.h"
#include "graphics/layer_draw.h"
#include "graphics/surface.h"
#include "platform/fonts.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "text/fonts.h"

// An integer or string operand.
struct Operand {
  Operand(int32_t v) : value(v) {}
  Operand(const char* s) : isString(true), text(s) {}
  Operand(std::string s) : isString(true), text(std::move(s)) {}
  bool isString = false;
  int32_t value = 0;
  std::string text;
};

// Calls a run handler with operands as the interpreter leaves them, the
// strings in pool; the status it leaves.
inline uint32_t RunHandler(CmdRunFn handler, const std::vector<Operand>& values, std::vector<char>& pool) {
  pool.clear();
  std::vector<VMInsn> cells;
  for (const Operand& v : values) {
    if (!v.isString) {
      cells.push_back(VMInsn{0, 0, kOperandInt, static_cast<uint32_t>(v.value)});
    } else {
      cells.push_back(VMInsn{kRelocPool, 0, kOperandString, static_cast<uint32_t>(pool.size())});
      pool.insert(pool.end(), v.text.begin(), v.text.end());
      pool.push_back('\0');
    }
  }
  pool.push_back('\0');
  VMSetStringPool(pool.data(), static_cast<uint32_t>(pool.size()));
  VMOpStack.count = 0;
  for (const VMInsn& c : cells) VMOpStack.cells[VMOpStack.count++] = c;
  auto n = static_cast<uint8_t>(cells.size());
  VMOpStack.count -= n;
  ArgCursor c{0, n, 0, 0};
  VMStatus = 0;
  handler(&c);
  return VMStatus;
}

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetFontService(&box);
    TasksReset();
    DXGLsurfReset();
    BltReset();
    ClipRectReset();
    RegReset();
    VMInterpreterReset();
    FontReset();
    CurTask = kChrMain;
    CurChr = nullptr;
  }
  void TearDown() override {
    FontReset();
    TasksReset();
    DXGLsurfReset();
    VMSetStringPool(nullptr, 0);
    platform::SetFontService(nullptr);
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
  // Pixels of a surface that differ from fill.
  static int Count(int slot, uint32_t fill) {
    int n = 0;
    const DXGLSurf* s = DXGLSurfTable[slot];
    for (int y = 0; y < s->height; ++y)
      for (int x = 0; x < s->width; ++x) n += Px(slot, x, y) != fill;
    return n;
  }

  // Calls a run handler with operands as the interpreter leaves them.
  uint32_t Run(CmdRunFn handler, const std::vector<Operand>& values) { return RunHandler(handler, values, pool_); }
  uint32_t Font(const std::vector<Operand>& values) {
    std::vector<Operand> all{0};
    all.insert(all.end(), values.begin(), values.end());
    return Run(FontCtrlRun, all);
  }
  // One family with one preferred name and one size, as scripts set them up.
  void SimpleFamily(int family, const std::string& name, int size, int h, int w) {
    Font({0x111, family, 1});
    Font({0x112, family, name});
    std::vector<Operand> sz{0x121, size, h, w};
    for (int i = 0; i < 16; ++i) sz.push_back(600);
    Font(sz);
  }

  platform::BoxFontService box;
  std::vector<char> pool_;
};
