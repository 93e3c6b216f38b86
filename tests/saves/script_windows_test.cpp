// Script-built windows through MenuCtrl and GuiFrame: field arithmetic and
// tests, hit tests, hover, press states, bindings and their events,
// animation, hiding with the window, locks, cursor moves and jumps, and the
// generated key pulses.
#include "saves/script_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/action_map.h"
#include "core/cursor.h"
#include "core/input_devices.h"
#include "graphics/surface.h"
#include "platform/text_input.h"
#include "platform/window.h"
#include "saves/gui_input.h"
#include "saves/ime.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "tests/script/operand_cells.h"

namespace {

constexpr int kOut = 4000;  // result register of every call

struct MenuResult {
  int32_t value;
  bool waits;
};

MenuResult Menu(std::initializer_list<int32_t> v) {
  std::vector<VMInsn> cells{IntCell(kOut)};
  for (int32_t x : v) cells.push_back(IntCell(x));
  Reg[kOut] = -12345;
  VMStatus = 0;
  CallHandler(MenuCtrl, cells);
  return {Reg[kOut], (VMStatus & kVMWait) == kVMWait};
}
int32_t M(std::initializer_list<int32_t> v) { return Menu(v).value; }

int32_t* Win(int w) { return GuiWindowFields(w); }
int32_t* Ctl(int w, int c) { return GuiControlFields(w, c); }

// A control field set through MenuCtrl 0x1010.
void CtlSet(int w, int c, int field, int32_t value) { M({w, 0x1010, c, field, value, 0}); }
// Binding i of a control: field 0 and up to three argument words.
void Bind(int w, int c, int i, uint32_t f0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0) {
  M({w, 0x1011, c, kGuiCtlBindings + 4 * i, 4, static_cast<int32_t>(f0), a1, a2, a3});
}
// Animation entry {cell, duration, step} of a control.
void Anim(int w, int c, int row, int entry, int32_t cell, int32_t duration = 0, int32_t step = 0) {
  M({w, 0x1011, c, kGuiCtlAnim + (row * 8 + entry) * 4, 4, cell, 0, duration, step});
}

constexpr uint32_t kPressedWord = 1u << 28;
constexpr uint32_t kHeldWord = 1u << 24;
constexpr uint32_t kOnlyHovered = 1u << 16;

class ScriptWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    TasksReset();
    DXGLsurfReset();
    RegReset();
    ActionMapReset();
    InputDevicesReset();
    CursorReset();
    GuiReset();
    VMInterpreterReset();
    CurTask = kChrMain;
    ImeTextEntry = 0;
    ASSERT_EQ(DXGLmakeSurf(1001, 800, 600, kSurfHeap), 1);
    ASSERT_EQ(DXGLmakeSurf(5, 100, 40, kSurfHeap), 1);  // button pictures: two cells of 50 x 40
    Fill(5, 0, 0, 50, 40, 0xFF102030);
    Fill(5, 50, 0, 100, 40, 0xFF405060);
    static const DXGLCell cells[] = {{0, 0, 50, 40, 0, 0}, {50, 0, 50, 40, 0, 0}, {0, 0, 0, 0, 0, 0}};
    ASSERT_EQ(DXGLsetCellTable(5, cells, 1), 1);
    static const char kPool[] = "menu\0Start";
    VMSetStringPool(kPool, sizeof kPool);
  }
  void TearDown() override {
    GuiReset();
    TasksReset();
    DXGLsurfReset();
    VMSetStringPool(nullptr, 0);
  }

  static void Fill(int slot, int x0, int y0, int x1, int y1, uint32_t colour) {
    DXGLSurf* s = DXGLgetSurf(slot);
    auto* px = reinterpret_cast<uint8_t*>(DXGLlockSurf(slot, 1));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) std::memcpy(px + y * s->pitch + x * 4, &colour, 4);
  }
  // A character showing cell 0 of surface 5 with its top left at (x, y).
  static void Picture(int n, int x, int y) {
    ChrRec* c = ChrAlloc(n);
    c->srcSurf = 5;
    c->x = x;
    c->y = y;
    c->srcW = 50;
    c->srcH = 40;
    c->shown = 1;
  }
  // Window 0 active and taking input, over character 100.
  static void OpenWindow(int w = 0) {
    M({w, 0, 7, static_cast<int32_t>(kGuiWinInput | kGuiWinActive), 100, 0, 0, 0, 0});
  }
  // A pressable kind-2 button c over character chr at (x, y).
  static void Button(int w, int c, int chr, int x, int y, uint32_t flags = 0) {
    Picture(chr, x, y);
    M({w, 0x1000, c, 2, static_cast<int32_t>(kGuiCtlInput | kGuiCtlPressable | flags), chr, 0, 0, 0, 0});
  }
  static void Mouse(int x, int y) { CursorPos = {x, y}; }
  static void Frame(uint32_t pressed = 0) {
    ActionWords = {};
    ActionWords.Pressed = pressed;
    ActionWords.Down = pressed;
    GuiFrame();
  }
  static uint32_t Status(int w, int c) { return static_cast<uint32_t>(Ctl(w, c)[kGuiCtlStatus]); }
};

// ---- field arithmetic and tests ----

TEST_F(ScriptWindows, FieldOperationsAndTests) {
  OpenWindow();
  struct Op {
    int32_t start, value, op, expect;
  } ops[] = {
      {5, 9, 0, 9},           {0x0F, 0x30, 1, 0x3F},   {0x3F, 0x0F, 2, 0x30},   {0x3F, 0x0F, 3, 0x0F},
      {0x0F, 0xFF, 4, 0xF0},  {5, 3, 0x10, 8},          {5, 3, 0x11, 2},          {5, 3, 0x12, 15},
      {5, 3, 0x22, 15},       {-7, 2, 0x13, -3},        {-7, 2, 0x14, -1},        {-8, 2, 0x23, 0x7FFFFFFC},
      {7, 0, 0x13, 7},        {7, 0, 0x14, 7},          {7, 0, 0x23, 7},          {7, 9, 0x15, 7},
      {INT32_MIN, -1, 0x13, INT32_MIN},  // wraps, no trap
  };
  for (const Op& o : ops) {
    SCOPED_TRACE("op " + std::to_string(o.op) + " on " + std::to_string(o.start));
    Win(0)[82] = o.start;
    EXPECT_EQ(M({0, 0x10, 82, o.value, o.op}), o.expect);
    EXPECT_EQ(Win(0)[82], o.expect);
  }
  struct Test {
    int32_t x, test, expect;
  } tests[] = {
      {0, 0xF0, 1}, {3, 0xF0, 0}, {3, 0xF1, 1}, {0, 0xF1, 0}, {1, 0xF2, 1}, {0, 0xF2, 0}, {0, 0xF3, 1},
      {-1, 0xF3, 0}, {-1, 0xF4, 1}, {0, 0xF4, 0}, {0, 0xF5, 1}, {1, 0xF5, 0}, {42, 0x99, 42}, {0, 0x99, 0},
  };
  for (const Test& t : tests) {
    SCOPED_TRACE("test " + std::to_string(t.test) + " of " + std::to_string(t.x));
    Win(0)[82] = 100;
    MenuResult r = Menu({0, 0x12, 82, t.x, 0, t.test});  // x = value (op 0), not stored
    EXPECT_EQ(r.value, t.expect);
    EXPECT_EQ(r.waits, t.expect == 0);
    EXPECT_EQ(Win(0)[82], 100);
    // The same on a control field.
    r = Menu({0, 0x1012, 3, 93, t.x, 0, t.test});
    EXPECT_EQ(r.value, t.expect);
    EXPECT_EQ(r.waits, t.expect == 0);
  }
}

TEST_F(ScriptWindows, RecordsAndIndicesAreBounded) {
  // Windows outside 0-63 do nothing and give 0; waiting sub-commands wait on.
  EXPECT_EQ(M({64, 0, 1, 1, 1}), 0);
  EXPECT_EQ(M({-1, 0x10, 82, 5, 0}), 0);
  EXPECT_EQ(M({64, 0x2030}), 0);
  EXPECT_TRUE(Menu({64, 0x13, -1, -1}).waits);
  EXPECT_TRUE(Menu({99, 0x2012}).waits);
  // Sub 0xFFFF gives the window operand whatever it is; unknown subs too.
  EXPECT_EQ(M({77, 0xFFFF}), 77);
  OpenWindow();
  EXPECT_EQ(M({0, 0x4321}), 0);
  EXPECT_EQ(M({5, 0x4321}), 5);
  EXPECT_EQ(M({5, 0x2001}), 5);
  // Fields and controls outside their records.
  EXPECT_EQ(M({0, 0x10, kGuiWindowFields, 5, 0}), 0);
  EXPECT_EQ(M({0, 0x10, -1, 5, 0}), 0);
  EXPECT_EQ(M({0, 0x1010, 64, 1, 5, 0}), 0);
  EXPECT_EQ(M({0, 0x1010, 0, kGuiControlFields, 5, 0}), 0);
  EXPECT_EQ(M({0, 0x1100, 64, 0x01}), 0);
  // A run of fields keeps to the record: only those inside are written.
  M({0, 0x11, kGuiWindowFields - 2, 14, 1, 2, 3, 4});
  EXPECT_EQ(Win(0)[kGuiWindowFields - 2], 1);
  EXPECT_EQ(Win(0)[kGuiWindowFields - 1], 2);
  M({0, 0x1011, 63, kGuiControlFields - 1, 3, 7, 8, 9});
  EXPECT_EQ(Ctl(0, 63)[kGuiControlFields - 1], 7);
  EXPECT_EQ(Win(1)[0], 0);  // nothing ran on into the next window
  EXPECT_EQ(Win(1)[1], 0);
  // Registers of events 0xF1-0xF3 outside the file are left alone.
  EXPECT_EQ(M({0, 0x1100, 0, 0xF3, 5000, 9}), 1);
  EXPECT_EQ(M({0, 0x1100, 0, 0xF3, -1, 9}), 1);
  // Names and texts are cut to their fields, never in the middle of a character.
  std::string longName(40, 'n');
  longName[30] = '\x82';
  longName[31] = '\xA0';
  static std::string pool;
  pool = longName + '\0';
  VMSetStringPool(pool.data(), static_cast<uint32_t>(pool.size()));
  CallHandler(MenuCtrl, {IntCell(kOut), IntCell(0), IntCell(1), StrCell(0)});
  const char* name = reinterpret_cast<const char*>(Win(0) + kGuiWinName);
  EXPECT_EQ(std::string(name), std::string(30, 'n'));
  EXPECT_EQ(Win(0)[kGuiWinText], 0);
}

TEST_F(ScriptWindows, CreationKeepsOmittedOperandsFromTheLastCall) {
  M({0, 0, 1, 0x2, 100, 11, 12, 13, 14});
  const int32_t* w = Win(0);
  EXPECT_EQ(w[kGuiWinFlags], 0x3);
  EXPECT_EQ(w[kGuiWinChr], 100);
  EXPECT_EQ(w[kGuiWinUser + 3], 14);
  // Fewer operands: the rest of the block is what the previous call left.
  M({1, 0, 2, 0});
  EXPECT_EQ(Win(1)[kGuiWinTag], 2);
  EXPECT_EQ(Win(1)[kGuiWinFlags], 1);
  EXPECT_EQ(Win(1)[kGuiWinChr], 100);
  EXPECT_EQ(Win(1)[kGuiWinUser], 11);
  // Creating again overwrites the head, not the controls.
  M({0, 0x1000, 4, 2, 0, 7, 1, 2, 3, 4});
  M({0, 0, 9, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Ctl(0, 4)[kGuiCtlChr], 7);
  EXPECT_EQ(Ctl(0, 4)[kGuiCtlValue1 + 3], 4);
  // A call slot takes the running script's name and the label.
  CallHandler(MenuCtrl, {IntCell(kOut), IntCell(0), IntCell(3), IntCell(2), StrCell(5)});
  EXPECT_STREQ(reinterpret_cast<const char*>(Win(0) + kGuiWinLabels + 2 * 16), "Start");
}

// ---- the Part's edge cases, one table ----

struct EdgeCase {
  const char* name;
  std::function<void()> run;
};

TEST_F(ScriptWindows, EdgeCases) {
  const EdgeCase cases[] = {
      {"a hit on a flag-13 control hides later controls from the hit test, not from their bindings",
       [] {
         OpenWindow();
         Button(0, 0, 10, 100, 100, kGuiCtlHitStops);
         Button(0, 1, 11, 100, 100);  // the same place, under it
         Bind(0, 1, 4, kPressedWord | 0x01);
         Bind(0, 1, 5, kPressedWord | kOnlyHovered | 0x02);
         Mouse(120, 120);
         Frame(0x30);
         EXPECT_TRUE(Status(0, 0) & kGuiHovered);
         EXPECT_EQ(Ctl(0, 1)[kGuiCtlHit], 0);
         EXPECT_FALSE(Status(0, 1) & kGuiHovered);
         EXPECT_TRUE(Status(0, 1) & kGuiDecided);
         EXPECT_FALSE(Status(0, 1) & kGuiCancelled);
       }},
      {"a hovered kind-99 control copies a hovered button below it, not one above it",
       [] {
         OpenWindow();
         Button(0, 0, 10, 100, 100);
         Button(0, 2, 12, 100, 100);
         Picture(11, 100, 100);
         M({0, 0x1000, 1, 99, static_cast<int32_t>(kGuiCtlInput), 11, 0, 0, 0, 0});
         CtlSet(0, 0, kGuiCtlValue1, 111);
         CtlSet(0, 2, kGuiCtlValue1, 222);
         Mouse(120, 120);
         Frame();
         EXPECT_TRUE(Status(0, 2) & kGuiHovered);
         EXPECT_EQ(Ctl(0, 1)[kGuiCtlValue1], 111);
       }},
      {"an earlier control's flag-30 link marks a button above the kind-99 control in time",
       [] {
         OpenWindow();
         Button(0, 0, 10, 100, 100, kGuiCtlLinkPrevHover);
         CtlSet(0, 0, kGuiCtlLink, 2);
         Picture(11, 100, 100);
         M({0, 0x1000, 1, 99, static_cast<int32_t>(kGuiCtlInput), 11, 0, 0, 0, 0});
         Button(0, 2, 12, 300, 300);  // not under the cursor itself
         CtlSet(0, 2, kGuiCtlValue1, 222);
         Mouse(120, 120);
         Frame();
         EXPECT_EQ(Ctl(0, 1)[kGuiCtlValue1], 222);
       }},
      {"unknown event codes are not handled and consume nothing; 0x0F consumes and does nothing",
       [] {
         OpenWindow();
         Button(0, 0, 10, 100, 100);
         Button(0, 1, 11, 300, 300);
         EXPECT_EQ(M({0, 0x1100, 0, 0x05}), 0);
         EXPECT_EQ(M({0, 0x1100, 0, 0x0F}), 1);
         // Control 1's binding gives way to a window binding that consumed the bit.
         Bind(0, 0, 4, kPressedWord | 0x05);
         Bind(0, 1, 4, kPressedWord | (1u << 20) | 0x01);
         Frame(0x10);
         EXPECT_TRUE(Status(0, 1) & kGuiDecided);
         Bind(0, 0, 4, kPressedWord | 0x0F);
         Frame(0x10);
         EXPECT_FALSE(Status(0, 1) & kGuiDecided);
         EXPECT_EQ(Status(0, 0) & 0xF, 0u);
       }},
      {"value steps stop at the bound and still count as handled",
       [] {
         OpenWindow();
         Button(0, 0, 10, 100, 100);
         Ctl(0, 0)[kGuiCtlValue5] = 3;
         EXPECT_EQ(M({0, 0x1100, 0, 0x12, 3}), 1);
         EXPECT_EQ(Ctl(0, 0)[kGuiCtlValue5], 3);
         EXPECT_FALSE(Status(0, 0) & kGuiValueHitChanged);
         EXPECT_EQ(M({0, 0x1100, 0, 0x12, 4}), 1);
         EXPECT_EQ(Ctl(0, 0)[kGuiCtlValue5], 4);
         EXPECT_TRUE(Status(0, 0) & kGuiValueHitChanged);
         Ctl(0, 0)[kGuiCtlValue1 + 2] = 0;
         EXPECT_EQ(M({0, 0x1100, 0, 0x33, 0}), 1);  // value 3 down to the bound 0: stays
         EXPECT_EQ(Ctl(0, 0)[kGuiCtlValue1 + 2], 0);
         EXPECT_EQ(M({0, 0x1100, 0, 0x34, 1}), 1);
         EXPECT_EQ(Ctl(0, 0)[kGuiCtlValue1 + 2], 1);
         EXPECT_TRUE(Status(0, 0) & kGuiValueChanged);
       }},
      {"a move of mode 0 is done at once, one of mode 3 never",
       [] {
         OpenWindow();
         M({0, 0x2010, 0, 10, 10, 4});
         EXPECT_EQ(Menu({0, 0x2012}).value, 1);
         M({0, 0x2000, 1, 0});
         M({0, 0x2010, 3, 10, 10, 4});
         for (int i = 0; i < 10; ++i) Frame();
         MenuResult r = Menu({0, 0x2012});
         EXPECT_EQ(r.value, 0);
         EXPECT_TRUE(r.waits);
       }},
      {"generator 9 injects nothing; a disabled generator in an odd phase still injects",
       [] {
         OpenWindow();
         M({0, 0x2000, 0, 1});
         M({0, 0x2020, 0, 9, 0x10, 4, 0, 0, 0, 0, 0, 0});
         M({0, 0x2020, 0, 4, 0x20, 4, 0, 0, 0, 0, 0, 0});
         GuiPulses.gen[9].phase = 1;
         GuiPulses.gen[4].phase = 1;
         Frame(0xFF);
         EXPECT_EQ(GuiInputCopy.action[kGuiActRepeatSlow], 0x20u);
         EXPECT_EQ(GuiInputCopy.action[kGuiActPressed], 0u);  // the engine's input is not read
         EXPECT_EQ(GuiInputCopy.action[kGuiActDown], 0u);
       }},
      {"switching the drive on twice keeps the driven position",
       [] {
         OpenWindow();
         Mouse(40, 50);
         M({0, 0x2000, 1, 0});
         EXPECT_EQ(GuiCursor.x, 40);
         GuiCursor.x = 70;
         Mouse(10, 10);
         M({0, 0x2000, 1, 0});
         EXPECT_EQ(GuiCursor.x, 70);
         Frame();
         EXPECT_EQ(CursorPos.x, 70);  // the drive puts the cursor where it says
         EXPECT_TRUE(KeyCursorMode & 0x80000000u);
         M({0, 0x2000, 0, 0});
         Frame();
         EXPECT_FALSE(KeyCursorMode & 0x80000000u);
       }},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.run();
  }
}

// ---- the frame update ----

TEST_F(ScriptWindows, HitTestsGiveColoursOffsetsAndHover) {
  OpenWindow();
  Button(0, 0, 10, 100, 100, kGuiCtlCopyLow | kGuiCtlCopyMid | kGuiCtlCopyHigh);
  Button(0, 1, 11, 300, 100, kGuiCtlCursorOffset);
  Button(0, 2, 12, 500, 100, kGuiCtlHitAll);
  ChrTable[11]->zoom = 2.0f;
  struct Case {
    int x, y;
    int32_t hit0, hit1, hit2;
    int32_t v5, v6, v7;  // control 0's values 5-7 or control 1's offset
  } cases[] = {
      {120, 110, 0x102030, 0, 0x7F000000, 0x30, 0x20, 0x10},
      {310, 125, 0, 0x102030, 0x7F000000, 20, 50, -1},
      {10, 10, 0, 0, 0x7F000000, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Mouse(c.x, c.y);
    Frame();
    EXPECT_EQ(Ctl(0, 0)[kGuiCtlHit], c.hit0);
    EXPECT_EQ(Ctl(0, 1)[kGuiCtlHit], c.hit1);
    EXPECT_EQ(Ctl(0, 2)[kGuiCtlHit], c.hit2);
    const int32_t* values = Ctl(0, c.hit1 ? 1 : 0) + kGuiCtlValue5;
    EXPECT_EQ(values[0], c.v5);
    EXPECT_EQ(values[1], c.v6);
    EXPECT_EQ(values[2], c.v7);
    EXPECT_EQ((Status(0, 0) & kGuiHovered) != 0, c.hit0 != 0);
    EXPECT_TRUE(Status(0, 2) & kGuiHovered);
  }
  // The previous frame's values stay readable in fields 89-92.
  EXPECT_EQ(Ctl(0, 1)[kGuiCtlPrevValue5], 20);
  // A hit surface stands in for the picture, the character keeps its own.
  ASSERT_EQ(DXGLmakeSurf(6, 100, 40, kSurfHeap), 1);
  Fill(6, 0, 0, 50, 40, 0xFF000001);
  static const DXGLCell cells[] = {{0, 0, 50, 40, 0, 0}, {0, 0, 0, 0, 0, 0}};
  DXGLsetCellTable(6, cells, 1);
  CtlSet(0, 0, kGuiCtlHitSurf, 6);
  Mouse(120, 110);
  Frame();
  EXPECT_EQ(Ctl(0, 0)[kGuiCtlHit], 1);
  EXPECT_EQ(ChrTable[10]->srcSurf, 5);
  // A window that takes no input, or is blocked, tests nothing.
  Win(0)[kGuiWinFlags] |= static_cast<int32_t>(kGuiWinBlocked);
  Frame();
  EXPECT_EQ(Ctl(0, 0)[kGuiCtlHit], 0);
  EXPECT_EQ(Ctl(0, 2)[kGuiCtlHit], 0);
}

TEST_F(ScriptWindows, PressStatesFollowTheFlags) {
  struct Case {
    uint32_t window, control;
    uint32_t state;
  } cases[] = {
      {kGuiWinActive, kGuiCtlPressable, 1},
      {kGuiWinActive, kGuiCtlPressable | kGuiCtlPress2, 2},
      {kGuiWinActive, kGuiCtlPressable | kGuiCtlPress2 | kGuiCtlPress3, 3},
      {kGuiWinActive, kGuiCtlPressable | kGuiCtlNotPressable, 0},
      {kGuiWinActive | kGuiWinSuspended, kGuiCtlPressable, 0},
      {0, kGuiCtlPressable, 0},
      {kGuiWinActive, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window) + " " + std::to_string(c.control));
    GuiReset();
    M({0, 0, 0, static_cast<int32_t>(c.window), 100, 0, 0, 0, 0});
    Picture(10, 100, 100);
    M({0, 0x1000, 0, 2, static_cast<int32_t>(c.control), 10, 0, 0, 0, 0});
    Frame();
    EXPECT_EQ((Status(0, 0) >> kGuiPressShift) & 3, c.state);
  }
}

TEST_F(ScriptWindows, BindingsFireOnTheirWordsAndConditions) {
  OpenWindow();
  Button(0, 0, 10, 100, 100, kGuiCtlSoundOk);
  Button(0, 1, 11, 300, 100);
  Bind(0, 0, 4, kPressedWord | kOnlyHovered | 0x01);
  Bind(0, 0, 5, kHeldWord | (0xF2 << 8) | 0x0F, 700, 3);  // held: step register 700 up to 3
  Bind(0, 1, 4, kPressedWord | (1u << 20) | 0x02);     // not when the window used bit 4 already
  Bind(0, 1, 6, kPressedWord | (1u << 23) | 0xF3, 701, 9);
  Bind(0, 1, 7, kPressedWord | (1u << 22) | 0xF3, 702, 9);
  Mouse(10, 10);
  Frame(0x10);
  EXPECT_FALSE(Status(0, 0) & kGuiDecided);  // not hovered
  EXPECT_TRUE(Status(0, 1) & kGuiCancelled);
  Mouse(120, 120);
  Frame(0x10);
  EXPECT_TRUE(Status(0, 0) & kGuiDecided);
  EXPECT_FALSE(Status(0, 1) & kGuiCancelled);
  Frame();
  EXPECT_FALSE(Status(0, 0) & kGuiDecided);  // decided lasts one frame
  for (int i = 0; i < 5; ++i) Frame(0x20);
  EXPECT_EQ(Reg[700], 3);
  // Control 1: bit 6 fires first; bit 7 asks only that bit 7 was not used.
  Frame(0xC0);
  EXPECT_EQ(Reg[701], 9);
  EXPECT_EQ(Reg[702], 9);
  Bind(0, 1, 7, kPressedWord | (1u << 23) | 0xF3, 703, 9);
  Frame(0xC0);
  EXPECT_EQ(Reg[703], 0);
  // While the input method is open only a mouse button lets a binding fire.
  platform::HeadlessWindow window;
  window.Create("QEX", 800, 600);
  ASSERT_EQ(ImeAttach(&window), 1);
  platform::GetHeadlessTextInput().SetOpen(true);
  Frame(0x10);
  EXPECT_FALSE(Status(0, 0) & kGuiDecided);
  InputHeld[kInputCodeMouse] = 0x80;
  Frame(0x10);
  EXPECT_TRUE(Status(0, 0) & kGuiDecided);
  InputHeld[kInputCodeMouse] = 0;
  ImeDetach();
  platform::GetHeadlessTextInput().Reset();
  // No bindings while the window is locked.
  M({0, 0x18, 1, kGuiWinTag, 7, 0xF0});
  Frame(0x10);
  EXPECT_FALSE(Status(0, 0) & kGuiDecided);
}

TEST_F(ScriptWindows, LocksCountUpAndDown) {
  for (int w = 0; w < 3; ++w) M({w, 0, w, 1, 0, 0, 0, 0, 0});  // tags 0, 1, 2
  auto depths = [] {
    std::vector<int32_t> d;
    for (int w = 0; w < 3; ++w) d.push_back((Win(w)[kGuiWinFlags] >> 8) & 0xF);
    return d;
  };
  M({0, 0x18, 1, kGuiWinTag, 1, 0xF3});  // tag >= 1
  M({0, 0x18, 1, kGuiWinTag, 2, 1});     // tag & 2
  M({0, 0x18, 1, kGuiWinTag, 0, 0x77});  // always
  EXPECT_EQ(depths(), (std::vector<int32_t>{1, 2, 3}));
  M({0, 0x18, 0, kGuiWinTag, 1, 0});  // down by one where tag <= 1
  EXPECT_EQ(depths(), (std::vector<int32_t>{0, 1, 3}));
  M({0, 0x18, 0, kGuiWinTag, 1, 0});
  EXPECT_EQ(depths(), (std::vector<int32_t>{0, 0, 3}));
  for (int i = 0; i < 20; ++i) M({0, 0x18, 1, kGuiWinTag, 2, 0xF0});
  EXPECT_EQ(depths(), (std::vector<int32_t>{0, 0, 15}));
  M({0, 0x18, -1, kGuiWinTag, 5, 0});
  EXPECT_EQ(depths(), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(ScriptWindows, AnimationPicksTheCellOfTheRow) {
  OpenWindow();
  Button(0, 0, 10, 100, 100);
  CtlSet(0, 0, kGuiCtlCellSurf, 5);
  ChrTable[10]->srcSurf = 0;
  // Row 2 (pressable, not hovered): cell 0 held; row 3 (hovered): cells 0 and 1 by turns of 2 frames.
  Anim(0, 0, 2, 0, 0);
  Anim(0, 0, 3, 0, 0, 2, 0);
  Anim(0, 0, 3, 1, 1, 2, -2);
  Mouse(10, 10);
  Frame();
  ChrRec* c = ChrTable[10];
  EXPECT_EQ(c->shown, 1);
  EXPECT_EQ(c->srcSurf, 5);
  EXPECT_EQ(c->srcX, 0);
  Mouse(120, 120);
  std::vector<int32_t> xs;
  for (int i = 0; i < 6; ++i) {
    Frame();
    xs.push_back(c->srcX);
  }
  EXPECT_EQ(xs, (std::vector<int32_t>{0, 50, 50, 0, 0, 50}));
  // The other cells: -103 shows as it is, -102 takes the cell surface, a
  // negative one hides; a window not active hides.
  struct Case {
    int32_t cell;
    uint32_t windowFlags;
    int32_t shown;
  } cases[] = {
      {-103, kGuiWinActive, 1}, {-102, kGuiWinActive, 1}, {-101, kGuiWinActive, 1},
      {-5, kGuiWinActive, 0},   {0, 0, 0},                 {0, kGuiWinActive | kGuiWinSuspended, 0},
  };
  Mouse(10, 10);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cell);
    Anim(0, 0, 2, 0, k.cell);
    Win(0)[kGuiWinFlags] = static_cast<int32_t>(kGuiWinInUse | kGuiWinInput | k.windowFlags);
    c->changed = 0;
    const int32_t before = c->shown;
    Frame();
    EXPECT_EQ(c->shown, k.shown);
    EXPECT_EQ(c->changed, before != k.shown ? 1 : 0);
  }
  // An animation step out of the eight entries wraps round.
  Win(0)[kGuiWinFlags] = static_cast<int32_t>(kGuiWinInUse | kGuiWinInput | kGuiWinActive);
  Anim(0, 0, 2, 0, 0, 1, 20);
  Frame();
  EXPECT_EQ(Ctl(0, 0)[kGuiCtlAnimEntry], 21 % 8);
}

TEST_F(ScriptWindows, HideRequestHidesTheWindowUntilRestored) {
  OpenWindow();
  Picture(100, 0, 0);
  Button(0, 0, 10, 100, 100);
  Button(0, 1, 11, 300, 100);
  ChrTable[11]->shown = 0;
  M({0, 0x10, kGuiWinFlags, static_cast<int32_t>(kGuiWinHideReq), 1});
  Frame();
  EXPECT_TRUE(Win(0)[kGuiWinStatus] & static_cast<int32_t>(kGuiHidden));
  EXPECT_FALSE(Win(0)[kGuiWinFlags] & static_cast<int32_t>(kGuiWinHideReq));
  EXPECT_EQ(Menu({0, 0x13, -1, 1}).value, 0);
  // Hidden characters are not drawn.
  EXPECT_EQ(ChrTable[100]->shown, 0);
  EXPECT_EQ(ChrTable[10]->shown, 0);
  // What a script shows meanwhile is what comes back.
  ChrTable[11]->shown = 1;
  Frame();
  EXPECT_EQ(ChrTable[11]->shown, 0);
  M({0, 0x10, kGuiWinFlags, static_cast<int32_t>(kGuiWinRestoreReq), 1});
  ChrTable[100]->changed = 0;
  Frame();
  EXPECT_FALSE(Win(0)[kGuiWinStatus] & static_cast<int32_t>(kGuiHidden));
  EXPECT_EQ(ChrTable[100]->shown, 1);
  EXPECT_EQ(ChrTable[100]->changed, 1);
  EXPECT_EQ(ChrTable[100]->showDepth, 0);
  EXPECT_EQ(ChrTable[11]->showDepth, 0);
  EXPECT_EQ(Menu({0, 0x13, -1, 1}).value, 1);
}

TEST_F(ScriptWindows, CallRequestWithoutScriptStartsNothingButIsCleared) {
  OpenWindow();
  Picture(100, 0, 0);
  Win(0)[kGuiWinStatus] = 0x50000;
  M({0, 0x10, kGuiWinFlags, static_cast<int32_t>(kGuiWinCallReq | (1u << 16)), 1});
  Frame();
  EXPECT_FALSE(Win(0)[kGuiWinFlags] & static_cast<int32_t>(kGuiWinCallReq));
  EXPECT_EQ(Win(0)[kGuiWinStatus] & 0xF0000, 0);
  EXPECT_EQ(RunListCount, 0);
}

// ---- cursor moves, jumps and pulses ----

TEST_F(ScriptWindows, CursorMovesFollowTheirModes) {
  struct Case {
    int32_t mode, n, tx, ty;
    std::vector<std::pair<int32_t, int32_t>> path;  // cursor after each frame
  } cases[] = {
      {1, 4, 100, 50, {{25, 12}, {50, 25}, {75, 37}, {100, 50}}},
      {2, 2, 100, 0, {{70, 0}, {100, 0}}},
      {4, 2, 100, 0, {{50, 0}, {100, 0}}},
      {16, 20, 30, 40, {{12, 16}, {24, 32}, {30, 40}}},
      {1, 0, 9, 9, {{9, 9}}},
      {16, 5, 0, 0, {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    GuiReset();
    OpenWindow();
    Mouse(0, 0);
    M({0, 0x2000, 1, 0});
    M({0, 0x2010, c.mode, c.tx, c.ty, c.n});
    EXPECT_EQ(M({0, 0x2011, 0}), c.mode);
    EXPECT_EQ(M({0, 0x2011, 2, 0}), c.tx);
    EXPECT_EQ(M({0, 0x2011, 3, 1}), c.n);
    for (size_t i = 0; i < c.path.size(); ++i) {
      EXPECT_TRUE(i == 0 || Menu({0, 0x2012}).waits);
      Frame();
      EXPECT_EQ(CursorPos.x, c.path[i].first) << "frame " << i;
      EXPECT_EQ(CursorPos.y, c.path[i].second) << "frame " << i;
    }
    EXPECT_EQ(Menu({0, 0x2012}).value, 1);
    EXPECT_EQ(static_cast<uint32_t>(M({0, 0x2011, 0})) >> 16, static_cast<uint32_t>(c.mode));
  }
}

TEST_F(ScriptWindows, CursorJumpsToTheNextControlByKey) {
  OpenWindow();
  // A column of three buttons (keys 1, 2, 3 in group 1) and one in group 2.
  const int ys[] = {100, 200, 300, 100};
  for (int i = 0; i < 4; ++i) {
    Button(0, i, 10 + i, i == 3 ? 400 : 100, ys[i]);
    M({0, 0x1011, i, kGuiCtlNavGroup, 2, i == 3 ? 2 : 1, i + 1});
  }
  struct Case {
    int from;
    uint32_t codes;
    int32_t x, y;  // where the cursor goes (the target's centre), or -1
  } cases[] = {
      {0, 0x01, 125, 220},        // next key in the group
      {1, 0x11, 125, 120},        // reverse: the previous key
      {2, 0x01, -1, -1},          // none after the last
      {2, 0x21, 125, 120},        // with wrap: round to the first
      {0, 0x08, 425, 120},        // another group
      {1, 0x0201, 125, 320},      // two bytes: the first moves, the second (key 2, all equal) finds none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.from) + " codes " + std::to_string(c.codes));
    Mouse(-5, -5);
    EXPECT_EQ(M({0, 0x1100, c.from, 0xFF, static_cast<int32_t>(c.codes)}), 1);
    EXPECT_EQ(CursorPos.x, c.x < 0 ? -5 : c.x);
    EXPECT_EQ(CursorPos.y, c.y < 0 ? -5 : c.y);
  }
  // Controls that are not pressable are no targets.
  Ctl(0, 1)[kGuiCtlFlags] |= static_cast<int32_t>(kGuiCtlNotPressable);
  M({0, 0x1100, 0, 0xFF, 0x01});
  EXPECT_EQ(CursorPos.y, 320);
}

TEST_F(ScriptWindows, PulsePresetPressesDecideOnItsFrame) {
  // Preset: generator 1 presses for one frame after d0 + d1 frames.
  OpenWindow();
  Button(0, 0, 10, 100, 100);
  Bind(0, 0, 4, kPressedWord | 0x01);
  M({0, 0x2000, 0, 1});
  M({0, 0x2020, 0x2, -1, 0x10, 2, 3, 2, 0, 0, 0, 0});
  EXPECT_EQ(M({0, 0x2021, 2, 1, 3}), 5);  // generator 1's first duration
  EXPECT_EQ(M({0, 0x2021, 1, 1}), 0x10);
  std::vector<int> decided;
  for (int frame = 1; frame <= 9; ++frame) {
    Frame(0x10);  // the real input does not count while overridden
    if (Status(0, 0) & kGuiDecided) decided.push_back(frame);
  }
  EXPECT_EQ(decided, std::vector<int>{5});
  EXPECT_EQ(Menu({0, 0x2022}).value, 1);
  EXPECT_EQ(static_cast<uint32_t>(M({0, 0x2021, 0})), 0x20002u);
  // Not yet finished: 0x2022 waits.
  M({0, 0x2020, 0x1, 0, 0x10, 2, 3, 3, 0, 0, 0, 0});
  EXPECT_TRUE(Menu({0, 0x2022}).waits);
}

TEST_F(ScriptWindows, ScriptsCannotReachPastTheTables) {
  // Random sub-commands with operands in and out of every range, a frame
  // after each: nothing may be read or written outside the records (the
  // sanitizer build checks), and the register file only through its range.
  std::mt19937 rng(20261219);
  const int32_t subs[] = {0,      1,      2,      3,      0x10,   0x11,   0x12,   0x13,   0x18,   0x1000,
                          0x1001, 0x1002, 0x1010, 0x1011, 0x1012, 0x1013, 0x1100, 0x2000, 0x2010, 0x2011,
                          0x2012, 0x2013, 0x2020, 0x2021, 0x2022, 0x203F};
  const int32_t edges[] = {-1, 0, 1, 7, 8, 15, 16, 63, 64, 98, 99, 498, 499, 4999, 5000, 32220, 32221,
                           INT32_MIN, INT32_MAX, 0x7F, 0xFF, 0x10010001, 0x041100FF, -101, -102, -103};
  auto operand = [&] {
    switch (rng() % 3) {
      case 0: return edges[rng() % (sizeof edges / sizeof edges[0])];
      case 1: return static_cast<int32_t>(rng() % 600);
      default: return static_cast<int32_t>(rng());
    }
  };
  for (int n = 0; n < 20; ++n) Picture(100 + n, 40 * n, 300);
  for (int i = 0; i < 20000; ++i) {
    std::vector<VMInsn> cells{IntCell(static_cast<int32_t>(rng() % 5200) - 100), IntCell(rng() % 8 ? 0 : operand()),
                              IntCell(subs[rng() % (sizeof subs / sizeof subs[0])])};
    const int count = static_cast<int>(rng() % 17);
    for (int k = 0; k < count; ++k) cells.push_back(IntCell(operand()));
    CallHandler(MenuCtrl, cells);
    if (i % 4 == 0) {
      Mouse(static_cast<int32_t>(rng() % 900) - 50, static_cast<int32_t>(rng() % 700) - 50);
      Frame(rng());
    }
  }
  SUCCEED();
}

}  // namespace
