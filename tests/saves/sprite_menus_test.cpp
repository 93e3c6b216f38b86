// Sprite menus in one process: hover and highlight, choosing and the ways of
// cancelling, polling, the key search, the companion list and status words,
// the menu going with the message windows, the system twin, SEKWaitSet, and
// the menu tables through the page snapshot.
#include "saves/sprite_menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/action_map.h"
#include "core/cursor.h"
#include "graphics/picture_decode.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "platform/headless/input_headless.h"
#include "saves/file_table.h"
#include "saves/load.h"
#include "saves/page_state.h"
#include "saves/skip.h"
#include "saves/snapshot.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "script/script_report.h"
#include "script/tasks.h"
#include "sound/sound_front.h"
#include "tests/saves/save_fixture.h"
#include "tests/headless_run.h"
#include "tests/script/operand_cells.h"
#include "tests/sound/wave_files.h"
#include "text/message_window.h"

namespace {

constexpr int kSurf = 10;       // the highlight pictures: three 100 x 40 cells, one above the other
constexpr int kPressSurf = 11;  // the press pictures: the same cells 200 pixels to the right
constexpr int kItemChr = 20;    // items 0-2 are characters 20-22 at (100, 100 + 40 i)
constexpr int kFrameChr = 30;   // a companion
constexpr int kReg = 500;

void Call(CmdRunFn run, std::initializer_list<int32_t> v) {
  std::vector<VMInsn> cells;
  for (int32_t x : v) cells.push_back(IntCell(x));
  CallHandler(run, cells);
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MenuReset();
    RegReset();
    TasksReset();
    DXGLsurfReset();
    ActionMapReset();
    MsgWinReset();
    CursorReset();
    VMInterpreterReset();
    ScrReportReset();
    platform::GetHeadlessInput().Reset();
    SkipWord = 0;
    ASSERT_EQ(DXGLmakeSurf(kSurf, 100, 120, 0), 1);
    ASSERT_EQ(DXGLfillRect(kSurf, nullptr, 0xFF8080FF), 1);
    ASSERT_EQ(DXGLmakeSurf(kPressSurf, 300, 120, 0), 1);
    const DXGLRect right{200, 0, 300, 120};
    ASSERT_EQ(DXGLfillRect(kPressSurf, &right, 0xFF4040C0), 1);
    for (int i = 0; i < 3; ++i) {
      ChrRec* c = ChrAlloc(kItemChr + i);
      ASSERT_NE(c, nullptr);
      c->srcSurf = kSurf;
      c->srcY = 40 * i;
      c->srcW = 100;
      c->srcH = 40;
      c->x = 100;
      c->y = 100 + 40 * i;
      c->work[0] = 200;  // the press cell
      c->work[1] = 40 * i;
      Call(SetMenuRun, {i, kItemChr + i, i + 1});
    }
    ASSERT_NE(ChrAlloc(kFrameChr), nullptr);
    Call(MenuCSetRun, {kFrameChr});
    Call(SetMenuRectRun, {100, 100, 100, 120});
    Reg[kReg] = 1234;
  }
  void TearDown() override {
    MenuReset();
    TasksReset();
    DXGLsurfReset();
    ActionMapReset();
    MsgWinReset();
    CursorReset();
    platform::GetHeadlessInput().Reset();
  }
  // One frame of Menu (or SMenu) with the mouse at (x, y) and these action
  // words; 1 when it waits for the next frame.
  static int Frame(int32_t x, int32_t y, uint32_t flags, uint32_t down = 0, uint32_t pressed = 0,
                   uint32_t repeat = 0, int32_t high = kSurf, int32_t press = -1, CmdRunFn run = MenuRun) {
    CursorPos = {x, y};
    ActionWords = {};
    ActionWords.Down = down | pressed;
    ActionWords.Pressed = pressed;
    ActionWords.Repeat = repeat;
    VMStatus = 0;
    Call(run, {3, kReg, int32_t(flags), high, press});
    return (VMStatus & kVMWait) == kVMWait;
  }
  static bool Shown(int chr) { return ChrTable[chr]->shown != 0; }
};

TEST_F(MenuTest, TheItemUnderTheMouseIsHighlightedAndShown) {
  Call(MenuStsSetRun, {2, int32_t(kMenuAlwaysLit), 1});
  EXPECT_EQ(Frame(150, 150, 0), 1);  // item 1's cell
  EXPECT_EQ(MenuTable.status[1] & (kMenuHovered | kMenuHighlighted | kMenuNormal), kMenuHovered | kMenuHighlighted);
  EXPECT_TRUE(Shown(kItemChr + 1));
  EXPECT_FALSE(Shown(kItemChr));
  EXPECT_EQ(MenuTable.status[0] & (kMenuHighlighted | kMenuNormal), kMenuNormal);
  EXPECT_TRUE(Shown(kItemChr + 2));  // always highlighted
  EXPECT_TRUE(MenuTable.status[2] & kMenuHighlighted);
  EXPECT_EQ(ChrTable[kItemChr + 1]->srcSurf, kSurf);  // the hit test left the record as it was
  EXPECT_EQ(Reg[kReg], 1234);

  // The mouse moves off: the item goes back to normal and hides.
  EXPECT_EQ(Frame(20, 20, 0), 1);
  EXPECT_FALSE(Shown(kItemChr + 1));
  EXPECT_EQ(MenuTable.status[1] & (kMenuHovered | kMenuHighlighted | kMenuNormal), kMenuNormal);
  EXPECT_TRUE(Shown(kItemChr + 2));
}

TEST_F(MenuTest, ThePressPictureIsTestedAtTheCharactersPressCell) {
  // Surface 11 is clear where the highlight cells lie and opaque at the press cells.
  Frame(150, 110, 0, 0, 0, 0, -1, kPressSurf);
  EXPECT_TRUE(MenuTable.status[0] & kMenuHovered);
  EXPECT_EQ(ChrTable[kItemChr]->srcX, 0);
  // The highlight surface wins when both are given; with neither nothing is hovered.
  Frame(150, 110, 0, 0, 0, 0, 999, -1);
  EXPECT_FALSE(MenuTable.status[0] & kMenuHovered);
}

TEST_F(MenuTest, ANeverHighlightedItemStaysHiddenButCanBeChosen) {
  Call(MenuStsSetRun, {0, int32_t(kMenuNeverLit), 1});
  Frame(150, 110, 0);
  EXPECT_TRUE(MenuTable.status[0] & kMenuHovered);
  EXPECT_FALSE(Shown(kItemChr));
  EXPECT_EQ(Frame(150, 110, 0, 0, 0x10), 0);
  EXPECT_EQ(Reg[kReg], 0);
}

TEST_F(MenuTest, ChoosingAndCancelling) {
  struct Case {
    const char* what;
    int32_t x, y;
    uint32_t flags, down, pressed;
    uint32_t status1;  // bits ORed into item 1
    int32_t reg94;
    int wait;
    int32_t result;
  } const cases[] = {
      {"a press on an item chooses it", 150, 150, 0, 0, 0x10, 0, 0, 0, 1},
      {"the other choose actions too", 150, 150, 0, 0, 0x4000, 0, 0, 0, 1},
      {"a disabled item cannot be chosen", 150, 150, 0, 0, 0x10, kMenuDisabled, 0, 1, 1234},
      {"a press on it cancels with flag 0x40", 150, 150, 0x40, 0, 0x10, kMenuDisabled, 0, 0, -1},
      {"a press beside the items cancels with 0x40", 20, 20, 0x40, 0, 0x10, 0, 0, 0, -1},
      {"and is ignored without it", 20, 20, 0, 0, 0x10, 0, 0, 1, 1234},
      {"the cancel action cancels with 0x4", 20, 20, 0x4, 0, 0x20, 0, 0, 0, -1},
      {"and is ignored without it", 20, 20, 0, 0, 0x20, 0, 0, 1, 1234},
      {"leaving the rectangle cancels with 0x10", 99, 150, 0x10, 0, 0, 0, 0, 0, -1},
      {"inside it nothing happens", 100, 219, 0x10, 0, 0, 0, 0, 1, 1234},
      {"polling says nothing happened yet", 150, 150, 0x8000, 0, 0, 0, 0, 0, -2},
      {"register 94 holds the decide action back", 150, 150, 0, 0, 0x10, 0, 1, 1, 1234},
      {"but not the others", 150, 150, 0, 0, 0x8000, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    MenuTable.status[1] |= c.status1;
    Reg[94] = c.reg94;
    EXPECT_EQ(Frame(c.x, c.y, c.flags, c.down, c.pressed), c.wait) << c.what;
    EXPECT_EQ(Reg[kReg], c.result) << c.what;
    if (c.result == 1 || c.result == -1) {  // a run that ended
      EXPECT_EQ(MenuTable.active, 0) << c.what;
      EXPECT_EQ(MenuTable.result, -1) << c.what;
    }
    TearDown();
  }
}

TEST_F(MenuTest, AChoiceHidesEveryItemAndTheNextRunStartsAfresh) {
  Frame(150, 150, 0);
  ChrTable[kFrameChr]->changed = 0;
  EXPECT_EQ(Frame(150, 150, 0, 0, 0x10), 0);
  EXPECT_EQ(Reg[kReg], 1);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Shown(kItemChr + i));
  EXPECT_EQ(MenuTable.status[1] & (kMenuHighlighted | kMenuNormal), kMenuNormal);
  // The first frame of the next run marks the companions for drawing.
  Frame(20, 20, 0);
  EXPECT_EQ(ChrTable[kFrameChr]->changed, 1);
  EXPECT_EQ(MenuTable.active, 1);
}

TEST_F(MenuTest, AHeldPressRecordsTheItemUnderTheMouse) {
  Frame(150, 110, 0, 0x4000);
  EXPECT_EQ(MenuTable.result, 0);
  Frame(20, 20, 0, 0x10);
  EXPECT_EQ(MenuTable.result, 0xFF);  // held over no item
  Frame(150, 150, 0);
  EXPECT_EQ(MenuTable.result, 0xFF);  // nothing held: kept
}

TEST_F(MenuTest, TheKeysMoveTheMouseOntoTheNextReachableItem) {
  struct Case {
    const char* what;
    int32_t x, y;
    uint32_t repeat;
    uint32_t disabled;  // item mask
    int32_t target;     // -1: the mouse stays
  } const cases[] = {
      {"down from none starts at the first", 20, 20, 0x8, 0, 0},
      {"up from none starts at the last", 20, 20, 0x4, 0, 2},
      {"down from item 0", 150, 110, 0x8, 0, 1},
      {"down skips a disabled item", 150, 110, 0x8, 0b010, 2},
      {"down wraps round", 150, 190, 0x2, 0, 0},
      {"up wraps round", 150, 110, 0x40000000, 0, 2},
      {"down wins over up", 150, 150, 0xC, 0, 2},
      {"nothing else to reach", 150, 110, 0x8, 0b110, -1},
      {"no reachable item at all", 20, 20, 0x8, 0b111, -1},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int i = 0; i < 3; ++i)
      if (c.disabled & (1u << i)) MenuTable.status[i] |= kMenuDisabled;
    platform::GetHeadlessInput().MouseWarp(-7, -7);
    EXPECT_EQ(Frame(c.x, c.y, 0, 0, 0, c.repeat), 1) << c.what;
    const int32_t wx = platform::GetHeadlessInput().warp_x(), wy = platform::GetHeadlessInput().warp_y();
    if (c.target < 0) {
      EXPECT_EQ(wx, -7) << c.what;
    } else {
      // A quarter of the smaller side inside the item's corner.
      EXPECT_EQ(wx, 110) << c.what;
      EXPECT_EQ(wy, 100 + 40 * c.target + 10) << c.what;
      EXPECT_EQ(CursorPos.x, wx) << c.what;
      EXPECT_EQ(CursorPos.y, wy) << c.what;
    }
    TearDown();
  }
}

TEST_F(MenuTest, WithoutPicturesTheMouseFindsNothingButTheKeysStillWork) {
  Frame(150, 110, 0, 0, 0x10, 0, -1, -1);
  EXPECT_EQ(Reg[kReg], 1234);
  EXPECT_FALSE(MenuTable.status[0] & kMenuHovered);
  Frame(20, 20, 0, 0, 0, 0x8, -1, -1);
  EXPECT_EQ(platform::GetHeadlessInput().warp_x(), 110);
}

TEST_F(MenuTest, CompanionListAndStatusWords) {
  for (int chr = 40; chr < 60; ++chr) Call(MenuCSetRun, {chr});
  Call(MenuCSetRun, {41});
  EXPECT_EQ(MenuTable.companionCount, 16);  // 30, then 40-54
  EXPECT_EQ(MenuTable.companion[15], 54);
  Call(MenuCResetRun, {41});
  EXPECT_EQ(MenuTable.companionCount, 15);
  EXPECT_EQ(MenuTable.companion[1], 40);
  EXPECT_EQ(MenuTable.companion[2], 42);  // the later ones moved up
  Call(MenuCResetRun, {-1});
  EXPECT_EQ(MenuTable.companionCount, 0);

  struct Op {
    int32_t bits, op;
    uint32_t expect;
  } const ops[] = {{0x30, 0, 0x30}, {0x101, 1, 0x131}, {0x11, 2, 0x120}, {0x7, 9, 0x7}};
  for (const Op& o : ops) {
    Call(MenuStsSetRun, {4, o.bits, o.op});
    Call(MenuStsGetRun, {4, 7});
    EXPECT_EQ(uint32_t(Reg[7]), o.expect) << o.op;
  }
  EXPECT_EQ(MenuTable.status[0], kMenuDefined);  // SetMenu's own bit
  Call(MenuInitRun, {});
  EXPECT_EQ(MenuTable.status[0], 0u);
  EXPECT_EQ(MenuTable.chr[0], 0);
  EXPECT_EQ(MenuTable.rect[2], 200);  // the rectangle stays
}

TEST_F(MenuTest, ItemsAndRegistersOutsideTheirRangesAreReportedAndLeftAlone) {
  const MenuTableRec before = MenuTable;
  testing::internal::CaptureStderr();
  Call(SetMenuRun, {32, 5, 1});
  Call(SetMenuRun, {-1, 5, 1});
  Call(MenuStsSetRun, {40, 1, 0});
  Call(MenuStsGetRun, {32, 7});
  Call(SMenuStsGetRun, {-5, 7});
  Reg[7] = 55;
  Call(MenuStsGetRun, {0, 5000});
  EXPECT_EQ(std::memcmp(&before, &MenuTable, sizeof before), 0);
  EXPECT_EQ(Reg[7], 55);
  Call(MenuRun, {33, 5000, 0, kSurf});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("SetMenu: item 32 is outside 0-31"), std::string::npos) << err;
  EXPECT_NE(err.find("SetMenu: item -1 is outside 0-31"), std::string::npos) << err;
  EXPECT_NE(err.find("MenuStsSet: item 40"), std::string::npos) << err;
  EXPECT_NE(err.find("SMenuStsGet: item -5"), std::string::npos) << err;
  EXPECT_NE(err.find("Menu: item count 33 is outside 0-32"), std::string::npos) << err;
  EXPECT_NE(err.find("Menu: register 5000 is outside 0-4999"), std::string::npos) << err;
  EXPECT_EQ(VMFaultTotal, 7);
  // Reported once a run, not every frame.
  Call(MenuRun, {33, 5000, 0, kSurf});
  EXPECT_EQ(VMFaultTotal, 7);
  // No items: the keys find nothing, and no count divides by zero.
  Call(MenuRun, {0, kReg, 0x8000, kSurf});
  ActionWords.Repeat = 0x8;
  Call(MenuRun, {-3, kReg, 0x8000, kSurf});
  EXPECT_EQ(Reg[kReg], -2);
}

TEST_F(MenuTest, TheMenuGoesAndComesBackWithTheMessageWindows) {
  // A message window character on the hide list, the menu showing item 1
  // under the mouse and item 2 always highlighted.
  ChrRec* window = ChrAlloc(35);
  window->shown = 1;
  MsgHideList[0] = {35, 1};
  MsgHideWords.count = 1;
  ChrTable[kFrameChr]->shown = 1;
  MenuTable.status[2] |= kMenuAlwaysLit;
  Frame(150, 150, 0);
  ASSERT_TRUE(Shown(kItemChr + 1));

  MsgHideWords.hideRequest = 1;
  EXPECT_EQ(Frame(150, 150, 0, 0, 0x10), 1);  // hidden: the press does nothing
  EXPECT_EQ(Reg[kReg], 1234);
  EXPECT_EQ(MsgHideWords.hidden, 1u);
  EXPECT_EQ(MsgHideWords.hideRequest, 0);
  EXPECT_FALSE(Shown(kFrameChr));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Shown(kItemChr + i)) << i;
  EXPECT_FALSE(Shown(35));  // the message window went with it
  EXPECT_EQ(MenuTable.active, 0);

  EXPECT_EQ(Frame(150, 150, 0), 1);
  EXPECT_FALSE(Shown(kItemChr + 1));  // no hover while hidden

  MsgHideWords.showRequest = 1;
  Frame(20, 20, 0);
  EXPECT_EQ(MsgHideWords.hidden, 0u);
  EXPECT_EQ(MsgHideWords.showRequest, 0);
  EXPECT_TRUE(Shown(kFrameChr));
  EXPECT_TRUE(Shown(kItemChr + 2));
  EXPECT_TRUE(Shown(35));
  EXPECT_EQ(Frame(150, 150, 0, 0, 0x10), 0);
  EXPECT_EQ(Reg[kReg], 1);
}

TEST_F(MenuTest, AHideRequestWaitsWhileTheCursorHideWordHoldsIt) {
  MsgHideWords.curHideWord = 0x1;
  MsgHideWords.hideRequest = 1;
  Frame(150, 150, 0);
  EXPECT_EQ(MsgHideWords.hideRequest, 1);
  EXPECT_EQ(MsgHideWords.hidden, 0u);
  EXPECT_TRUE(Shown(kItemChr + 1));
}

TEST_F(MenuTest, TheSystemMenuUsesItsOwnTables) {
  for (int i = 0; i < 3; ++i) Call(SetSMenuRun, {i, kItemChr + i, i + 1});
  // Hidden message windows do not stop it, and it shows the cursor while it runs.
  MsgHideWords.hidden = 1;
  EXPECT_EQ(Frame(150, 150, 0x8000, 0, 0, 0, kSurf, -1, SMenuRun), 1);  // no polling: it waits
  EXPECT_EQ(CurForceShow, 1);
  EXPECT_TRUE(SMenuTable.status[1] & kMenuHovered);
  EXPECT_FALSE(MenuTable.status[1] & kMenuHovered);
  Reg[94] = 1;  // no register-94 exception
  EXPECT_EQ(Frame(150, 150, 0, 0, 0x10, 0, kSurf, -1, SMenuRun), 0);
  EXPECT_EQ(Reg[kReg], 1);
  EXPECT_EQ(CurForceShow, 0);
  // Its rectangle is never set: leaving it cancels at once.
  EXPECT_EQ(Frame(150, 150, 0x10, 0, 0, 0, kSurf, -1, SMenuRun), 0);
  EXPECT_EQ(Reg[kReg], -1);
}

TEST_F(MenuTest, SEKWaitSetAppliesItsOpToTheVoiceWaitBits) {
  struct Case {
    uint32_t start;
    int32_t op, value;
    uint32_t expect;
  } const cases[] = {{3, 0, 1, 1}, {1, 1, 2, 3}, {3, 2, 1, 2}, {3, 3, 2, 2}, {1, 4, 3, 2},
                     {1, 16, 2, 3}, {3, 17, 1, 2}, {3, 18, 4, 12}, {9, 19, 2, 4}, {9, 20, 4, 1},
                     {9, 19, 0, 9}};  // a divisor of 0 leaves the bits
  for (const Case& c : cases) {
    MsgCfg.voiceWait = c.start;
    Call(SEKWaitSetRun, {c.op, c.value, 1, 2, 3, 4});
    EXPECT_EQ(MsgCfg.voiceWait, c.expect) << c.op;
  }
  EXPECT_EQ(VoiceSlotChan[3], 4);
  MsgCfg.voiceWait = 2;
  Call(SEKWaitSetRun, {99, 7});  // copies the bits into register 7
  EXPECT_EQ(Reg[7], 2);
  for (int s = 0; s < kSndVoiceSlots; ++s) EXPECT_EQ(VoiceSlotChan[s], -1) << s;
}

// The menu tables through the page snapshot.
class MenuSnapshotTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    ScrCacheReset();
    TasksReset();
    CmdTableReset();
    CmdBindAll();
    FileTableReset();
    SnapReset();
    PageStateReset();
    LoadReset();
    MenuReset();
    DXGLsurfReset();
    Put("Script/pages.qvs", ":Start\nIPageStart 3\nWait 1\n");
    ASSERT_NE(ChrAlloc(kChrMain), nullptr);
    const int id = ScrLoad("pages.qvs");
    ASSERT_NE(id, 0);
    CurScriptId = id;
    CurTask = kChrMain;
    ChrTable[kChrMain]->scriptId = id;
    ASSERT_EQ(DXGLmakeSurf(1001, 800, 600, kSurfHeap), 1);
  }
  void TearDown() override {
    ScrCacheReset();
    TasksReset();
    SnapReset();
    MenuReset();
    DXGLsurfReset();
    SaveTest::TearDown();
  }
  static std::vector<uint8_t> MenuSection() {
    return std::vector<uint8_t>(SaveSnapshot + kSnapMenuOffset, SaveSnapshot + kSnapMenuOffset + kSnapMenuBytes);
  }
};

TEST_F(MenuSnapshotTest, TakeLoadTakeAgainGivesTheSameMenu) {
  for (int i = 0; i < kMenuItems; ++i) {
    MenuTable.chr[i] = 1100 + i;
    MenuTable.value[i] = i * 7 - 3;
    MenuTable.status[i] = kMenuDefined | uint32_t(i);
  }
  for (int k = 0; k < kMenuCompanions; ++k) MenuTable.companion[k] = 1200 + k;
  MenuTable.companionCount = 16;
  const int32_t rect[4] = {-5, 6, 700, 0x7FFFFFFF};
  std::memcpy(MenuTable.rect, rect, sizeof rect);
  MenuTable.active = 1;
  MenuTable.result = 4;
  SnapTake(0);
  const std::vector<uint8_t> first(SaveSnapshot, SaveSnapshot + kSaveSnapshotSize);
  // As stored: characters, values, companions (32 words), count, status words, rectangle.
  EXPECT_EQ(Word(first, kSnapMenuOffset + 4 * 31), 1131u);
  EXPECT_EQ(Word(first, kSnapMenuOffset + 128 + 4), 4u);
  EXPECT_EQ(Word(first, kSnapMenuOffset + 256 + 4 * 15), 1215u);
  EXPECT_EQ(Word(first, kSnapMenuOffset + 256 + 4 * 16), 0u);
  EXPECT_EQ(Word(first, kSnapMenuOffset + 384), 16u);
  EXPECT_EQ(Word(first, kSnapMenuOffset + 388 + 4 * 2), 0x80000002u);
  EXPECT_EQ(Word(first, kSnapMenuOffset + 516 + 12), 0x7FFFFFFFu);

  MenuReset();
  MenuTable.chr[3] = 9;
  SnapImage* image = SnapImageNew();
  ASSERT_EQ(SnapDecode(first.data(), image), 1);
  ASSERT_EQ(SnapRestore(*image), 1);
  SnapImageFree(image);
  EXPECT_EQ(MenuTable.chr[3], 1103);
  EXPECT_EQ(MenuTable.active, 0);  // a run starts afresh after a load
  EXPECT_EQ(MenuTable.result, -1);
  std::memset(SaveSnapshot, 0, sizeof SaveSnapshot);
  SnapTake(0);
  EXPECT_EQ(MenuSection(), std::vector<uint8_t>(first.begin() + kSnapMenuOffset,
                                                first.begin() + kSnapMenuOffset + kSnapMenuBytes));
}

TEST_F(MenuSnapshotTest, ACompanionCountOutsideTheListIsRefused) {
  SnapTake(0);
  std::vector<uint8_t> block(SaveSnapshot, SaveSnapshot + kSaveSnapshotSize);
  for (uint32_t count : {17u, 0xFFFFFFFFu}) {
    SetWord(block.data() + kSnapMenuOffset + 384, count);
    MenuTable.companionCount = 2;
    SnapImage* image = SnapImageNew();
    testing::internal::CaptureStderr();
    EXPECT_EQ(SnapDecode(block.data(), image), 0) << count;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("the menu tables cannot be taken"), std::string::npos);
    SnapImageFree(image);
    EXPECT_EQ(MenuTable.companionCount, 2);
  }
}


// Whole-engine runs through qex-headless: the menu driven by mouse and keys,
// its interface sounds found in the mixed output by their levels.
namespace run {

namespace fs = std::filesystem;

constexpr int kMoveLevel = 3000, kOkLevel = 6000, kCancelLevel = 12000;

// A constant 10 ms sound at a level.
std::string Dc(int level) {
  wavetest::Fmt f;
  f.rate = 44100;
  std::vector<uint8_t> pcm;
  for (int i = 0; i < 441; ++i) wavetest::Put16(pcm, uint32_t(uint16_t(int16_t(level))));
  const std::vector<uint8_t> wave = wavetest::Wave(f, pcm);
  return std::string(wave.begin(), wave.end());
}

struct Sound {
  int frame;  // the logic frame it started in
  int level;
  bool operator==(const Sound&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Sound& s) { return out << "{" << s.frame << ", " << s.level << "}"; }

// Three items of 100 x 40 one above the other at (100, 100), highlighted from
// surface 10, in the rectangle they fill; a task counting frames in @201.
// The menu's statements follow; @501 gets the frame the menu ended in.
const char kGame[] =
    ":Main\n"
    "SMake 10, 100, 120, 0\n"
    "SFillR 10, 0, 0, 100, 120, 0xFF8080FF\n"
    "CMake 20, 10, 0, 0, 100, 40, 100, 100, 0, 0\n"
    "CMake 21, 10, 0, 40, 100, 40, 100, 140, 0, 0\n"
    "CMake 22, 10, 0, 80, 100, 40, 100, 180, 0, 0\n"
    "MenuInit\n"
    "SetMenu 0, 20, 1\n"
    "SetMenu 1, 21, 1\n"
    "SetMenu 2, 22, 1\n"
    "SetMenuRect 100, 100, 100, 120\n"
    "@500 = 1234\n"
    "CMake 1400\n"
    "CAnime 1400, \"Count\"\n"
    "Jump \"Menu\"\n"
    ":Count\n"
    "@201 = @201 + 1\n"
    "Wait 1\n"
    "Jump \"Count\"\n"
    ":Done\n"
    "@501 = @201\n"
    ":Idle\n"
    "Wait 1\n"
    "Jump \"Idle\"\n"
    ":Menu\n";

// The engine takes no input in its first second; the runs act from frame 100.
class MenuRunTest : public headless::HeadlessTest {
 protected:
  // Runs the menu statements for `frames` frames with the input script; the
  // interface sounds heard, in order.
  std::vector<Sound> RunMenu(const std::string& menu, const std::string& input, int frames = 160) {
    NewGame("qex-menu-run", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    headless::WriteFile(game_, "Script/_system.qvs", std::string(kGame) + menu + "Jump \"Done\"\n");
    headless::WriteFile(game_, "Sound/SEcmove.wav", Dc(kMoveLevel));
    headless::WriteFile(game_, "Sound/SEok.wav", Dc(kOkLevel));
    headless::WriteFile(game_, "Sound/SEcancel.wav", Dc(kCancelLevel));
    headless::WriteFile(game_, "input.txt", input);
    std::vector<Sound> heard;
    if (!RunGame(frames, "--input " + (game_ / "input.txt").string() + " --audio " + (game_ / "a.wav").string()))
      return heard;
    const std::vector<uint8_t> b = headless::ReadBytes(game_ / "a.wav");
    bool quiet = true;
    for (size_t i = 44; i + 3 < b.size(); i += 4) {
      const int left = int16_t(b[i] | b[i + 1] << 8);
      // A frame's sound starts at the nearest sample to its start, 705.6 samples a frame.
      if (quiet && left != 0) heard.push_back({int(((i - 44) / 4 * 1000 + 352800) / 705600), left});
      quiet = left == 0;
    }
    return heard;
  }
  int32_t Reg(int n) const { return regs_.empty() ? -99999 : regs_[n]; }
};

TEST_F(MenuRunTest, TheMouseChoosesAnItem) {
  // Over item 1, then item 2, then a click.
  const std::vector<Sound> heard = RunMenu("Menu 3, 500, 3, 10\n",
                                           "100 mouse 150 150\n105 mouse 150 190\n110 button left down\n"
                                           "111 button left up\n");
  EXPECT_EQ(Reg(500), 2) << Output();
  EXPECT_EQ(Reg(501), 110);
  EXPECT_EQ(heard, (std::vector<Sound>{{100, kMoveLevel}, {105, kMoveLevel}, {110, kOkLevel}}));
}

TEST_F(MenuRunTest, CancelsAndTheirSounds) {
  struct Case {
    const char* what;
    const char* menu;
    const char* input;
    std::vector<Sound> heard;
  } const cases[] = {
      {"the cancel action", "Menu 3, 500, 0xD, 10\n", "100 mouse 150 110\n110 button right down\n111 button right up\n",
       {{100, kMoveLevel}, {110, kCancelLevel}}},
      {"the mouse leaving the rectangle", "Menu 3, 500, 0x31, 10\n", "0 mouse 150 110\n110 mouse 400 400\n",
       {{0, kMoveLevel}, {110, kCancelLevel}}},
      {"a press beside the items", "Menu 3, 500, 0xC1, 10\n",
       "100 mouse 150 110\n105 mouse 400 400\n110 button left down\n111 button left up\n",
       {{100, kMoveLevel}, {110, kCancelLevel}}},
      {"without the sound flags", "Menu 3, 500, 0x44, 10\n",
       "100 mouse 150 110\n110 button right down\n111 button right up\n", {}},
  };
  for (const Case& c : cases) {
    const std::vector<Sound> heard = RunMenu(c.menu, c.input);
    EXPECT_EQ(Reg(500), -1) << c.what << "\n" << Output();
    EXPECT_EQ(Reg(501), 110) << c.what;
    EXPECT_EQ(heard, c.heard) << c.what;
  }
}

TEST_F(MenuRunTest, PollingGoesOnUntilAChoice) {
  const std::vector<Sound> heard = RunMenu(
      ":Poll\n"
      "Menu 3, 500, 0x8003, 10\n"
      "If2 @500 == -2\n"
      "  @502 = @502 + 1\n"
      "  Wait 1\n"
      "  Jump \"Poll\"\n"
      "EndIf\n",
      "100 mouse 150 150\n110 button left down\n111 button left up\n");
  EXPECT_EQ(Reg(500), 1) << Output();
  EXPECT_EQ(Reg(501), 110);
  EXPECT_EQ(Reg(502), 110);  // one poll a frame before it
  EXPECT_EQ(heard, (std::vector<Sound>{{100, kMoveLevel}, {110, kOkLevel}}));
}

TEST_F(MenuRunTest, TheKeysCycleOverTheReachableItems) {
  // Item 1 is disabled: down reaches 0, 2, 0 again; up goes back to 2; Enter chooses it.
  const std::vector<Sound> heard =
      RunMenu("MenuStsSet 1, 0x40000000, 1\nMenu 3, 500, 3, 10\n",
              "90 mouse 20 20\n"
              "100 key 0xD0 down\n101 key 0xD0 up\n110 key 0xD0 down\n111 key 0xD0 up\n"
              "120 key 0xD0 down\n121 key 0xD0 up\n130 key 0xC8 down\n131 key 0xC8 up\n"
              "140 key 0x1C down\n141 key 0x1C up\n");
  EXPECT_EQ(Reg(500), 2) << Output();
  EXPECT_EQ(Reg(501), 140);
  // The mouse moves in the frame of the key; the item lights up in the next.
  EXPECT_EQ(heard, (std::vector<Sound>{{101, kMoveLevel}, {111, kMoveLevel}, {121, kMoveLevel}, {131, kMoveLevel},
                                       {140, kOkLevel}}));
}

// The sample game's menu: GREEN chosen with the mouse, BLUE with the keys,
// then a cancel; a save made then and loaded in another run brings the menu
// back with BLUE lit.
class SampleMenu : public headless::HeadlessTest {
 protected:
  // The page's pixel after the run, 0xRRGGBB.
  uint32_t PagePixel(int x, int y) {
    const std::vector<uint8_t> png = headless::ReadBytes(game_ / "page.png");
    int32_t bits = 0, width = 0, height = 0;
    if (png.empty() || !PngGetInfo(png.data(), uint32_t(png.size()), &bits, &width, &height)) return 0;
    std::vector<uint32_t> pixels(size_t(width) * height);
    if (!PngDecode(reinterpret_cast<uint8_t*>(pixels.data()), 4, width * 4, png.data(), uint32_t(png.size())))
      return 0;
    return pixels[size_t(y) * width + x] & 0xFFFFFF;
  }
};

TEST_F(SampleMenu, ChoosesWithMouseAndKeysAndComesBackWithALoad) {
  const fs::path sample = fs::path(QEX_BINARY_DIR) / "game";
  if (!fs::exists(sample / "ZAVU_Sys.fpk")) GTEST_SKIP() << "no sample game built";
  NewGame("qex_sample_menu");
  for (const char* name : {"ZAVU_Grp.fpk", "ZAVU_Snd.fpk", "ZAVU_Sys.fpk"})
    if (fs::exists(sample / name)) fs::copy_file(sample / name, game_ / name);
  // The items lie at (670, 146 + 38 i), 120 x 32; the movie has ended by frame
  // 430. Tab first takes the keys from the title menu.
  headless::WriteFile(game_, "use.txt",
                      "420 key 0x0F down\n421 key 0x0F up\n430 mouse 700 190\n440 button left down\n441 button left up\n"
                      "450 key 0xD0 down\n451 key 0xD0 up\n460 key 0x1C down\n461 key 0x1C up\n"
                      "470 key 0x2D down\n471 key 0x2D up\n480 mouse 20 590\n"
                      "490 key 0x1F down\n491 key 0x1F up\n");
  const std::string page = " --page " + (game_ / "page.png").string();
  ASSERT_TRUE(RunGame(520, "--input " + (game_ / "use.txt").string() + page)) << Output();
  EXPECT_EQ(regs_[500], -1);  // the last run was cancelled (X)
  EXPECT_EQ(regs_[501], 2);   // two choices
  EXPECT_EQ(regs_[502], 1);
  EXPECT_EQ(regs_[503], 2);   // BLUE stays lit
  const uint32_t lit = PagePixel(690, 226), plain = PagePixel(690, 188);
  EXPECT_EQ(lit, 0x5078E6u);    // BLUE's lit picture
  EXPECT_EQ(plain, 0x404864u);  // GREEN as the panel draws it

  headless::WriteFile(game_, "load.txt", "20 mouse 20 590\n100 key 0x20 down\n101 key 0x20 up\n");
  ASSERT_TRUE(RunGame(560, "--input " + (game_ / "load.txt").string() + page)) << Output();
  EXPECT_EQ(regs_[503], 2);
  EXPECT_EQ(PagePixel(690, 226), lit);
  EXPECT_EQ(Output().find("cannot"), std::string::npos) << Output();
}

}  // namespace run

}  // namespace
