// The event board display: building the board from group 2, its states and
// transitions, the markers, the icon animations and heights, and hover and
// pick, through EvtCtrl 0xf0-0xf2.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/action_map.h"
#include "graphics/effect_params.h"
#include "graphics/surface.h"
#include "platform/message_box.h"
#include "saves/global_save.h"
#include "saves/skip.h"
#include "script/random.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "sim/event_board.h"
#include "tests/script/operand_cells.h"

namespace {

void Evt(std::initializer_list<int32_t> v) {
  std::vector<VMInsn> cells;
  for (int32_t x : v) cells.push_back(IntCell(x));
  CallHandler(EvtCtrl, cells);
}

constexpr int kStateReg = 10;
constexpr int kControlReg = 20;  // then kind, event, item, x, y in 21-25

// One step of the board from a state word; the new state word.
int32_t Step(int32_t word, int32_t selected = -1) {
  Reg[kStateReg] = word;
  Evt({0xf1, kStateReg, 0, 0, 0, selected});
  return Reg[kStateReg];
}
int32_t Word(int32_t state, int32_t counter) { return state << 16 | counter; }

void Hover(int32_t control) {
  Reg[kControlReg] = control;
  Evt({0xf2, kControlReg, 21, 22, 23, 24, 25});
}

class BoardDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    EvtReset();
    RegReset();
    TasksReset();
    RandomReset();
    DXGLsurfReset();
    ExtPrmReset();
    ActionMapReset();
    IGblReset();
    SkipWord = 0;
    VMInterpreterReset();
    platform::SetMessageBox(&box_);
    GlobalSave.values[25] = 1;  // screen effects on: the timed states run their course
    static const char kPool[] = "x";
    VMSetStringPool(kPool, sizeof kPool);
    // Icon cells: five 32 x 32 cells in a row.
    ASSERT_EQ(DXGLmakeSurf(kEvtIconSurf, 160, 32, 0), 1);
    DXGLCell cells[6] = {};
    for (int i = 0; i < 5; ++i) cells[i] = {32 * i, 0, 32, 32, 0, 0};
    DXGLsetCellTable(kEvtIconSurf, cells, 1);
    // Kind 100 (the first) and kind 101: row 0 lasts 2, then 3 steps and jumps
    // back two frames; row 1 shows cells 3 and 4 a step each.
    Evt({2, 100, 0, 0, 1});
    Evt({2, 101, 0, 0, 2, 1, 3, -2, 0});
    Evt({2, 101, 1, 3, 1, 4, 1, -2, 0});
    Evt({2, 102, 0, 2, 0, 1, -2, -2, 0});  // durations 0 and -2
    // Places 1-3 by their icon and marker points; place 3 also matches a
    // hit-layer green of 0x40-0x4F.
    CallHandler(EvtCtrl, {IntCell(3), IntCell(1), StrCell(0), IntCell(100), IntCell(100), IntCell(10), IntCell(200),
                          IntCell(60), IntCell(0), IntCell(0), IntCell(-1), IntCell(0), IntCell(-1), IntCell(0),
                          IntCell(-1)});
    CallHandler(EvtCtrl, {IntCell(3), IntCell(2), StrCell(0), IntCell(300), IntCell(100), IntCell(10), IntCell(400),
                          IntCell(60), IntCell(0), IntCell(0), IntCell(-1), IntCell(0), IntCell(-1), IntCell(0),
                          IntCell(-1)});
    CallHandler(EvtCtrl, {IntCell(3), IntCell(3), StrCell(0), IntCell(500), IntCell(100), IntCell(10), IntCell(600),
                          IntCell(60), IntCell(0), IntCell(0), IntCell(-1), IntCell(16), IntCell(4), IntCell(0),
                          IntCell(-1)});
  }
  void TearDown() override {
    platform::SetMessageBox(nullptr);
    EvtReset();
    TasksReset();
    DXGLsurfReset();
    ExtPrmReset();
    ActionMapReset();
    IGblReset();
    VMSetStringPool(nullptr, 0);
  }
  // An event of a kind at a place with a board limit, put into group 2.
  static void Member(int32_t id, int32_t place, int32_t kind = 101, int32_t limit = 10) {
    CallHandler(EvtCtrl, {IntCell(4), StrCell(0), IntCell(id), IntCell(-1), IntCell(2), IntCell(0), IntCell(place),
                          IntCell(kind), IntCell(-1), IntCell(0), IntCell(0), IntCell(0), IntCell(limit), IntCell(0),
                          IntCell(0), IntCell(0)});
    Evt({0x19, 2, id});
  }
  static int Icons() {
    int n = 0;
    for (int i = 0; i < EvtBoardItemCount; ++i) n += (EvtBoardItems[i].kindCode & 0xff00) == 0x2100;
    return n;
  }
  platform::HeadlessMessageBox box_;
};

TEST_F(BoardDisplay, BuildMakesTheFixedItemsAndOneIconPerPlace) {
  Member(1, 1);
  Member(2, 1);
  Member(3, 1);
  Member(4, 2, 100);  // the first defined kind: an item but no character
  Evt({0xf0});
  ASSERT_EQ(EvtBoardItemCount, 6);
  const int32_t codes[6] = {0x1100, 0x1200, 0x1300, 0x1400, 0x2100, 0x2101};
  const int32_t chrs[6] = {502, 503, 515, 516, 520, 521};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(EvtBoardItems[i].kindCode, codes[i]) << i;
    EXPECT_EQ(EvtBoardItems[i].chr, chrs[i]) << i;
  }
  EXPECT_EQ(EvtBoardItems[2].place, -1);
  EXPECT_EQ(EvtBoardItems[4].event, 0);  // the first member at place 1 wins
  EXPECT_EQ(EvtBoardItems[4].kindIndex, 1);
  EXPECT_EQ(EvtBoardItems[5].kindIndex, 0);
  EXPECT_EQ(EvtBoardItems[5].place, 1);
  EXPECT_EQ(ChrTable[521], nullptr);
  const ChrRec* icon = ChrTable[520];
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->srcSurf, 500);
  EXPECT_EQ(icon->srcX, 0);  // cell 0 of row 0
  EXPECT_EQ(icon->srcW, 32);
  EXPECT_EQ(std::vector<int32_t>({icon->x, icon->y, icon->z}), std::vector<int32_t>({100, 100, 10}));
  EXPECT_EQ(icon->effect, 3);
  EXPECT_EQ(std::vector<int32_t>(ExtPrmParamsOf(icon->prmRec), ExtPrmParamsOf(icon->prmRec) + 5),
            (std::vector<int32_t>{501, 1, 0, 0, 0}));
  for (int chr : {502, 503, 515, 516, 520}) {
    ASSERT_NE(ChrTable[chr], nullptr) << chr;
    EXPECT_EQ(ChrTable[chr]->shown, 0) << chr;
  }
  EXPECT_EQ(ChrTable[515]->z, 951);
  EXPECT_EQ(ChrTable[516]->z, 950);
  // A rebuild frees the old characters first.
  Evt({0x10, 2});
  Evt({0xf0});
  EXPECT_EQ(EvtBoardItemCount, 4);
  EXPECT_EQ(ChrTable[520], nullptr);
}

TEST_F(BoardDisplay, KindsAndPlacesNotFoundReadAsEmptyRecords) {
  Member(1, 777, 555);
  // A member index past the defined events, as a loaded snapshot may hold:
  // its place id 0 is the id of the empty record the first icon's place reads as.
  EvtGroupAppend(2, 1000);
  Member(2, 2);
  Evt({0xf0});
  ASSERT_EQ(Icons(), 2);
  const EvtBoardItem& item = EvtBoardItems[4];
  EXPECT_EQ(item.kindIndex, EvtKindCount);
  EXPECT_EQ(item.place, EvtPlaceCount);
  EXPECT_EQ(EvtBoardItems[5].event, 1);
  const ChrRec* icon = ChrTable[520];
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(std::vector<int32_t>({icon->x, icon->y, icon->z}), std::vector<int32_t>({0, 0, 0}));
  CursorPos = {5, 5};
  for (int n = 0; n < 20; ++n) {
    Hover(0x100);
    Step(Word(0x201, 0));
  }
  EXPECT_EQ(EvtBoardItems[4].hover, 1);
  EXPECT_EQ(EvtBoardItems[2].place, EvtPlaceCount);
  EXPECT_EQ(ChrTable[515]->x, 0);  // the empty place's marker point
}

TEST_F(BoardDisplay, BoardLimitsSpendTheIconBudget) {
  struct Case {
    std::vector<int32_t> limits;
    int icons;
  } cases[] = {
      {{10, 3, 10}, 3},
      {{10, 3, 10, 10, 10}, 4},  // budgets 9, 2, 1, 0
      {{1, 10}, 1},
      {{0, 10}, 1},
      {std::vector<int32_t>(12, 10), 10},
  };
  for (const Case& c : cases) {
    Evt({0});
    Evt({0x10, -1});
    Evt({2, 101, 0, 0, 2});
    for (int p = 0; p < 12; ++p)
      CallHandler(EvtCtrl, {IntCell(3), IntCell(10 + p), StrCell(0), IntCell(10 * p)});
    for (size_t i = 0; i < c.limits.size(); ++i) Member(static_cast<int32_t>(1 + i), static_cast<int32_t>(10 + i), 101,
                                                        c.limits[i]);
    Evt({0xf0});
    EXPECT_EQ(Icons(), c.icons) << c.limits.size();
  }
}

TEST_F(BoardDisplay, StatesAndTransitions) {
  Evt({0xf0});
  EXPECT_EQ(Step(Word(0x100, 0)), Word(0x100, 1));
  int32_t w = Word(0x100, 0);
  for (int i = 0; i < 89; ++i) w = Step(w);
  EXPECT_EQ(w, Word(0x100, 89));
  EXPECT_EQ(Step(w), Word(0x101, 0));
  struct Case {
    int32_t from, to;
  } cases[] = {
      {Word(0, 0), Word(1, 0)},           {Word(2, 7), Word(3, 0)},         {Word(4, 0), Word(3, 0)},
      {Word(0x102, 5), Word(0x103, 0)},   {Word(0x104, 0), Word(0x103, 0)}, {Word(0x200, 29), Word(0x201, 0)},
      {Word(0x200, 3), Word(0x200, 4)},   {Word(0x202, 9), Word(0x203, 0)}, {Word(0x205, 0), Word(0x203, 0)},
      {Word(0x300, 0), Word(0x301, 0)},   {Word(0x304, 0), Word(0x303, 0)}, {Word(0x400, 0), Word(0x401, 0)},
      {Word(0x402, 0), Word(0x403, 0)},   {Word(0x303, 12), Word(0x303, 12)}, {Word(0x201, 5), Word(0x201, 5)},
      {Word(7, 0xffff), Word(7, 0xffff)},
  };
  for (const Case& c : cases) EXPECT_EQ(Step(c.from), c.to) << std::hex << c.from;
  // The timed states end at once while a key is held, while skipping, or with effects off.
  ActionWords.Down = 0x10;
  EXPECT_EQ(Step(Word(0x100, 0)), Word(0x101, 0));
  ActionWords.Down = 0;
  SkipWord = 0x800;
  EXPECT_EQ(Step(Word(0x200, 0)), Word(0x201, 0));
  SkipWord = 0;
  GlobalSave.values[25] = 0;
  EXPECT_EQ(Step(Word(0x202, 0)), Word(0x203, 0));
}

TEST_F(BoardDisplay, BackgroundFadesIn) {
  Evt({0xf0});
  const ChrRec* bg = ChrTable[502];
  struct Case {
    int32_t word;
    int32_t shown, blend, level, z, x;
  } cases[] = {
      {Word(0x100, 10), 1, 1, 0, 999999, 0},
      {Word(0x100, 52), 1, 1, 60, 999999, 400},  // 22 x 22 x 255 / 2025
      {Word(0x100, 74), 1, 1, 243, 999999, 400},  // 44 x 44 x 255 / 2025
      {Word(0x100, 75), 1, 0, 255, 999999, 400},
      {Word(0x201, 0), 1, 0, 255, 0, 400},
      {Word(0x103, 0), 0, 0, 255, 0, 400},
  };
  for (const Case& c : cases) {
    Step(c.word);
    EXPECT_EQ(bg->shown, c.shown) << std::hex << c.word;
    EXPECT_EQ(bg->blendMode, c.blend) << std::hex << c.word;
    EXPECT_EQ(bg->level, c.level) << std::hex << c.word;
    EXPECT_EQ(bg->z, c.z) << std::hex << c.word;
    EXPECT_EQ(bg->x, c.x) << std::hex << c.word;
    EXPECT_EQ(bg->scaleX, 1.0f);
  }
}

TEST_F(BoardDisplay, MarkersMoveInAndHandOver) {
  Member(1, 1);
  Member(2, 2);
  Evt({0xf0});
  const ChrRec* a = ChrTable[515];
  const ChrRec* b = ChrTable[516];
  EvtBoardItem& itemA = EvtBoardItems[2];
  EvtBoardItem& itemB = EvtBoardItems[3];
  // Pointing at the icon of place 1 sends marker A there.
  CursorPos = {110, 110};
  Hover(0);
  EXPECT_EQ(itemA.markerState, 0x100);
  EXPECT_EQ(itemA.place, 0);
  EXPECT_EQ(itemA.event, 0);
  for (int k = 1; k <= 7; ++k) {
    Step(Word(0x201, 0));
    EXPECT_EQ(a->scaleX, k * 0.125f) << k;
    EXPECT_EQ(a->x, (100 * (8 - k) + 200 * k) / 8) << k;
    EXPECT_EQ(a->y, (100 * (8 - k) + 60 * k) / 8) << k;
    EXPECT_EQ(a->shown, 1) << k;
  }
  Step(Word(0x201, 0));
  EXPECT_EQ(a->scaleX, 1.0f);
  EXPECT_EQ(std::vector<int32_t>({a->x, a->y}), std::vector<int32_t>({200, 60}));
  EXPECT_EQ(itemA.markerState, 0x200);
  // Arrived, then the mouse goes to place 2: marker B leaves place 1 from step 8 in four calls.
  CursorPos = {310, 110};
  Hover(0);
  EXPECT_EQ(itemA.place, 1);
  EXPECT_EQ(itemB.markerState, 0x300);
  EXPECT_EQ(itemB.place, 0);
  EXPECT_EQ(itemB.step, 8);
  for (int call = 1; call <= 3; ++call) {
    Step(Word(0x201, 0));
    EXPECT_EQ(b->shown, 1) << call;
    EXPECT_EQ(b->scaleX, (8 - 2 * call) * 0.125f) << call;
  }
  Step(Word(0x201, 0));
  EXPECT_EQ(b->shown, 0);
  EXPECT_EQ(itemB.markerState, 0);
  // Bits 24-31 of the control: nothing is pointed at, marker A is released
  // (here at step 4 on its way to place 2).
  Hover(0x01000000);
  EXPECT_EQ(itemB.step, 4);
  Step(Word(0x201, 0));
  Step(Word(0x201, 0));
  EXPECT_EQ(b->shown, 0);
  // Handed over at step 3 of moving in: two calls, step 1, then hidden.
  Hover(0);
  for (int k = 0; k < 3; ++k) Step(Word(0x201, 0));
  Hover(0x01000000);
  EXPECT_EQ(itemA.markerState, 0);
  EXPECT_EQ(itemA.place, -1);
  EXPECT_EQ(EvtBoardItems[5].hover, 0);
  EXPECT_EQ(itemB.step, 3);
  Step(Word(0x201, 0));
  EXPECT_EQ(b->shown, 1);
  EXPECT_EQ(b->x, (300 * 7 + 400) / 8);
  Step(Word(0x201, 0));
  EXPECT_EQ(b->shown, 0);
  EXPECT_EQ(itemB.markerState, 0);
  // Sinking at counter 0 hands a marker A that shows a place to marker B.
  Hover(0);
  Step(Word(0x202, 0));
  EXPECT_EQ(itemA.markerState, 0);
  EXPECT_EQ(itemA.place, -1);
  EXPECT_EQ(itemB.markerState, 0x300);
}

TEST_F(BoardDisplay, IconAnimationRows) {
  Member(1, 1);
  Member(2, 2, 102);
  Evt({0xf0});
  const ChrRec* icon = ChrTable[520];
  const ChrRec* other = ChrTable[521];
  // Durations 2 and 3 with a jump back of two in frame 2 cycle frames 0, 1, 0, 1;
  // kind 102 has durations 0 (one step) and -2 (two steps).
  const int32_t frames[10] = {0, 1, 1, 1, 0, 0, 1, 1, 1, 0};
  const int32_t otherFrames[10] = {1, 1, 0, 1, 1, 0, 1, 1, 0, 1};
  for (int n = 0; n < 10; ++n) {
    Step(Word(0x201, 0));
    EXPECT_EQ(EvtBoardItems[4].frame, frames[n]) << n;
    EXPECT_EQ(icon->srcX, 32 * frames[n]) << n;
    EXPECT_EQ(EvtBoardItems[5].frame, otherFrames[n]) << n;
    EXPECT_EQ(other->srcX, otherFrames[n] == 0 ? 64 : 32) << n;
    EXPECT_EQ(icon->shown, 1);
  }
  // Hovered: row 1 from its frame 0.
  EvtBoardItems[4].hover = 1;
  Step(Word(0x201, 0));
  EXPECT_EQ(EvtBoardItems[4].frame, 1);
  EXPECT_EQ(icon->srcX, 4 * 32);
  EXPECT_EQ(EvtBoardItems[4].lastRow, 1);
  // Icons are hidden until the rise and where the map is hidden.
  Step(Word(0x101, 0));
  EXPECT_EQ(icon->shown, 0);
  Step(Word(0x303, 0));
  EXPECT_EQ(icon->shown, 0);
}

TEST_F(BoardDisplay, IconHeightsRiseAndSink) {
  Member(1, 1);
  Member(2, 2);
  Evt({0xf0});
  const ChrRec* icon = ChrTable[520];
  const ChrRec* other = ChrTable[521];
  RndState = 99;
  const int32_t delay = static_cast<int32_t>(RndNext(6)) * 5;
  RndState = 99;
  int32_t w = Word(0x200, 0);
  for (int counter = 0; counter < 30; ++counter) {
    w = Step(w);
    const int32_t d = counter - delay;
    const int32_t hidden = d < 0 ? 32 : d < 15 ? (15 - d) * 32 / 15 : 0;
    EXPECT_EQ(icon->srcH, 32 - hidden) << counter;
    EXPECT_EQ(icon->y, 100 + hidden) << counter;
  }
  EXPECT_EQ(w, Word(0x201, 0));
  // Sinking: the selected item (item 5) stays whole, the others go in 8 steps.
  for (int counter = 0; counter < 10; ++counter) {
    Step(Word(0x202, counter), 5);
    EXPECT_EQ(other->srcH, 32) << counter;
    EXPECT_EQ(icon->srcH, 32 - (counter < 8 ? counter * 32 / 8 : 32)) << counter;
  }
  Step(Word(0x203, 0), 5);
  EXPECT_EQ(icon->srcH, 0);
  EXPECT_EQ(other->srcH, 32);
  Step(Word(0x201, 0), 5);
  EXPECT_EQ(icon->srcH, 32);
}

TEST_F(BoardDisplay, HoverAndPick) {
  Member(1, 1);
  Member(3, 3, 100);  // no character: found by the hit layer's colour only
  Evt({0xf0});
  ASSERT_EQ(DXGLmakeSurf(503, 800, 600, 0), 1);
  DXGLSurf* layer = DXGLgetSurf(503);
  for (int y = 400; y < 410; ++y)
    for (int x = 400; x < 410; ++x) {
      const uint32_t green = 0xFF004500;
      std::memcpy(layer->pixels + y * layer->pitch + 4 * x, &green, 4);
    }
  // Decide with control 0x100 over the icon of place 1: its kind code, event, item and position.
  CursorPos = {131, 131};
  ActionWords.Pressed = 0x10;
  Hover(0x100);
  EXPECT_EQ(EvtBoardItems[4].hover, 1);
  EXPECT_EQ(std::vector<int32_t>(Reg + 20, Reg + 26), (std::vector<int32_t>{0x100, 0x2100, 0, 4, 100, 100}));
  // Just outside the box: nothing pointed, all five results -1.
  CursorPos = {132, 131};
  Hover(0x100);
  EXPECT_EQ(EvtBoardItems[4].hover, 0);
  EXPECT_EQ(std::vector<int32_t>(Reg + 20, Reg + 26), (std::vector<int32_t>{0x100, -1, -1, -1, -1, -1}));
  // The hit layer's green 0x45 / 16 = 4 points at place 3's icon; without a
  // character it reports kind and event only.
  CursorPos = {405, 405};
  Hover(0x100);
  EXPECT_EQ(EvtBoardItems[5].hover, 1);
  EXPECT_EQ(EvtBoardItems[2].place, 2);
  EXPECT_EQ(std::vector<int32_t>(Reg + 20, Reg + 26), (std::vector<int32_t>{0x100, 0x2101, 1, -1, -1, -1}));
  // No decide, or another control value: hover only.
  ActionWords.Pressed = 0;
  Hover(0x100);
  EXPECT_EQ(Reg[22], -1);
  ActionWords.Pressed = 0x10;
  Hover(0);
  EXPECT_EQ(Reg[22], -1);
  EXPECT_EQ(EvtBoardItems[5].hover, 1);
  // Negative register numbers store nothing.
  Reg[30] = 0x100;
  Evt({0xf2, 30, -1, -1, -1, -1, -1});
  EXPECT_EQ(Reg[30], 0x100);
}

}  // namespace
