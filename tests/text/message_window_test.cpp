// The message-window commands and the shared text state, called as the
// interpreter calls their handlers.
#include <climits>
#include <cstring>

#include "core/action_map.h"
#include "graphics/layer.h"
#include "saves/skip.h"
#include "tests/text/text_fixture.h"
#include "text/glyph_draw.h"
#include "text/message_window.h"
#include "text/msg_out.h"

namespace {

class MessageWindowTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    MsgWinReset();
    SkipWord = 0;
    SeekChr = nullptr;
    UserFont = 0;
    CurChr = ChrAlloc(kChrMain);
  }
  void TearDown() override {
    MsgWinReset();
    SkipWord = 0;
    SeekChr = nullptr;
    TextTest::TearDown();
  }
  static ChrRec* Shown(int n, int shown) {
    ChrRec* c = ChrAlloc(n);
    c->shown = shown;
    c->changed = 0;
    return c;
  }
};

TEST_F(MessageWindowTest, TSetFontNumbersAndDefaultPitches) {
  struct Case {
    int32_t font, userFont;
    int32_t current, width, height;
  } cases[] = {
      {-4, 9, 12, 8, 16},   // user font + 3: font 12's row
      {-1, 9, 9, 6, 12},    // -1 and -2 give the user font itself
      {-5, 0, 3, 4, 8},     // -3 to -5: user font + 3
      {0, 0, 0, 3, 6},      // first row
      {38, 0, 38, 60, 120}, // last row
      {45, 0, 45, 60, 120}, // past the rows: the last one
  };
  for (const Case& c : cases) {
    MsgWinReset();
    UserFont = c.userFont;
    Run(TSetRun, {7, c.font, 11, 12, 13, 4, 99, INT_MIN + 1});
    const int32_t* f = MsgWin[0].f;
    EXPECT_EQ(f[kMsgId], 7);
    EXPECT_EQ(f[kBaseFont], c.font);
    EXPECT_EQ(f[kCurFont], c.current) << c.font;
    EXPECT_EQ(f[kCurWidth], c.width) << c.font;
    EXPECT_EQ(f[kCurPitch], c.width) << c.font;
    EXPECT_EQ(f[kCurHeight], c.height) << c.font;
    EXPECT_EQ(f[kCurLine], c.height) << c.font;
    EXPECT_EQ(f[kMsgLayoutA], 11);
    EXPECT_EQ(f[kMsgLayoutC], 13);
    EXPECT_EQ(f[kBaseColour], 4);
    EXPECT_EQ(f[kCurColour], 4);
    EXPECT_EQ(f[kCurBack], -1);
    EXPECT_EQ(f[kMsgFlags], static_cast<int32_t>(0x80000001));
  }
  // Base pitches above 0 are taken as they are; the rest of the record stays.
  MsgWinReset();
  MsgWin[0].f[kBaseWidth] = 20;
  MsgWin[0].f[kBaseLine] = 40;
  MsgWin[0].f[kMsgCursorX] = 123;
  Run(TSetRun, {7, 18, 0, 0, 0, 1, 0, 0});
  EXPECT_EQ(MsgWin[0].f[kCurWidth], 20);
  EXPECT_EQ(MsgWin[0].f[kCurPitch], 12);
  EXPECT_EQ(MsgWin[0].f[kCurLine], 40);
  EXPECT_EQ(MsgWin[0].f[kMsgCursorX], 123);
  // The same id again reuses its record; with every record taken a new id changes nothing.
  Run(TSetRun, {8, 0, 0, 0, 0, 1, 0, 0});
  Run(TSetRun, {7, 3, 0, 0, 0, 1, 0, 0});
  EXPECT_EQ(MsgWin[0].f[kBaseFont], 3);
  EXPECT_EQ(MsgWin[1].f[kMsgId], 8);
  for (int i = 2; i < kMsgWinCount; ++i) MsgWin[i].f[kMsgId] = 100 + i;
  MsgWinRec before[kMsgWinCount];
  std::memcpy(before, MsgWin, sizeof before);
  testing::internal::CaptureStderr();
  Run(TSetRun, {9, 3, 0, 0, 0, 1, 0, 0});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("window 9 is not defined"), std::string::npos);
  EXPECT_EQ(std::memcmp(before, MsgWin, sizeof before), 0);
}

TEST_F(MessageWindowTest, BlockOpenBindsAndTakesTheSpeedOfTheReadState) {
  MsgWin[3].f[kMsgId] = 40;
  MsgCfg.textSpeed[0] = 30;
  MsgCfg.textSpeed[1] = 10;
  MsgWin[0].f[kMsgInstant] = MsgWin[0].f[kMsgPause] = 1;
  // An id no window has binds window 0, and still sets its delay.
  Run(MsgBlockOpenRun, {41});
  EXPECT_EQ(CurChr->msgWin, 0);
  EXPECT_EQ(MsgWinCur, &MsgWin[0]);
  EXPECT_EQ(MsgWin[0].f[kMsgDelay], 30);
  EXPECT_EQ(MsgWin[0].f[kMsgInstant], 0);
  EXPECT_EQ(MsgWin[0].f[kMsgPause], 0);
  PageReadState = 1;
  Run(MsgBlockOpenRun, {40});
  EXPECT_EQ(CurChr->msgWin, 3);
  EXPECT_EQ(MsgWinId, 40);
  EXPECT_EQ(MsgWin[3].f[kMsgDelay], 10);
  // A one-shot skip ends at the block and drops its keys from this frame's words.
  SkipWord = 0x1C08 | 0x100;
  ActionWords.Down = ActionWords.RepeatSlow = 0xFFFF;
  Run(MsgBlockCloseRun, {});
  EXPECT_EQ(SkipWord, 0x100u);
  EXPECT_EQ(ActionWords.Down, 0xFFFFu & ~0xA03Fu);
  EXPECT_EQ(MsgWinCur, nullptr);
  EXPECT_EQ(MsgWinId, 0);
  // A one-shot auto the same way, with its own mask.
  MsgInputMask[kMaskOneShotAuto] = 0x3;
  SkipWord = 0x1C000008 | 0x1000000;
  ActionWords.Pressed = 0xF;
  Run(MsgBlockCloseRun, {});
  EXPECT_EQ(SkipWord, 0x1000000u);
  EXPECT_EQ(ActionWords.Pressed, 0xCu);
  // A window index out of the table binds window 0.
  CurChr->msgWin = 77;
  MsgBind();
  EXPECT_EQ(MsgWinCur, &MsgWin[0]);
  ActionWords = {};
}

TEST_F(MessageWindowTest, KeyStatusAndMasks) {
  EXPECT_EQ(MsgKeyStatus, 0xCFu);
  Run(MsgKeyStsRun, {5, 3});
  EXPECT_EQ(Reg[5], 0xCF);
  Run(MsgKeyStsRun, {0x30, 1});
  EXPECT_EQ(MsgKeyStatus, 0xFFu);
  Run(MsgKeyStsRun, {0x0F, 2});
  EXPECT_EQ(MsgKeyStatus, 0xF0u);
  Run(MsgKeyStsRun, {5000, 3});  // no such register: nothing stored, nothing changed
  EXPECT_EQ(MsgKeyStatus, 0xF0u);
  Run(MsgKeyStsRun, {0, 0});
  EXPECT_EQ(MsgKeyStatus, 0u);
  // The seventh operand is the one-shot skip key, the eighth the auto key.
  Run(MsgKeySetRun, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  const uint32_t want[9] = {1, 2, 3, 4, 5, 6, 8, 7, 9};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(MsgInputMask[i], want[i]) << i;
}

TEST_F(MessageWindowTest, HideAndShowWithTheListedModes) {
  ChrRec* a = Shown(3, 1);  // mode -1: back as it was
  ChrRec* b = Shown(4, 1);  // mode 0: back hidden
  ChrRec* c = Shown(5, 0);  // mode 1: back visible
  Run(MsgCSetRun, {3});
  Run(MsgCSetRun, {4, 0});
  Run(MsgCSetRun, {5, 1});
  Run(MsgCSetRun, {3, 1});  // listed already
  Run(MsgCSetRun, {900});   // no such character: listed, passed over
  EXPECT_EQ(MsgHideWords.count, 4);
  EXPECT_EQ(MsgHideList[0].mode, -1);

  // 129: hide without remembering; a show request 1 then leaves a mode -1
  // character with an empty stack hidden.
  Run(MsgHideSetRun, {129});
  Run(MsgHideUpdRun, {});
  EXPECT_EQ(MsgHideWords.hidden, 2u);
  EXPECT_EQ(a->shown + b->shown + c->shown, 0);
  EXPECT_EQ(a->showDepth, 0);
  EXPECT_EQ(a->changed, 1);
  EXPECT_EQ(FullRedraw, 1);
  Run(MsgHideGetRun, {20});
  EXPECT_EQ(Reg[20], 2);
  Run(MsgHideSetRun, {0});
  Run(MsgHideUpdRun, {});
  EXPECT_EQ(MsgHideWords.hidden, 0u);
  EXPECT_EQ(a->shown, 0);
  EXPECT_EQ(b->shown, 0);
  EXPECT_EQ(c->shown, 1);

  // Hide request 1 remembers; show request 1 restores.
  a->shown = 1;
  Run(MsgHideSetRun, {1});
  Run(MsgHideUpdRun, {});
  EXPECT_EQ(a->showDepth, 1);
  EXPECT_EQ(a->shown, 0);
  Run(MsgHideUpdRun, {});  // nothing pending
  EXPECT_EQ(a->showDepth, 1);
  Run(MsgHideSetRun, {0});
  Run(MsgHideUpdRun, {});
  EXPECT_EQ(a->shown, 1);
  EXPECT_EQ(a->showDepth, 0);

  // Removal moves the later entries down; -1 empties the list.
  Run(MsgCResetRun, {4});
  EXPECT_EQ(MsgHideWords.count, 3);
  EXPECT_EQ(MsgHideList[1].chr, 5);
  Run(MsgCResetRun, {-1});
  EXPECT_EQ(MsgHideWords.count, 0);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 33; ++i) Run(MsgCSetRun, {i});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("character 32 is not added"), std::string::npos);
  EXPECT_EQ(MsgHideWords.count, kMsgHideMax);
  Run(MsgHideResetRun, {});
  EXPECT_EQ(MsgHideWords.count, 0);
  FullRedraw = 0;
}

TEST_F(MessageWindowTest, RecordOperationsKeepTheirFieldsOnBadDivisions) {
  struct Case {
    int32_t op, field, operand, result;
  } cases[] = {
      {0, 5, 9, 9},           {1, 5, 2, 7},          {2, 7, 2, 5},          {3, 6, 3, 2},
      {4, 6, 3, 5},           {0x10, INT_MAX, 1, INT_MIN}, {0x11, INT_MIN, 1, INT_MAX},
      {0x12, 0x10000, 0x10000, 0}, {0x22, -3, 4, -12},
      {0x13, -7, 2, -3},      {0x14, -7, 2, -1},     {0x23, -2, 2, 0x7FFFFFFF},
      {0x13, 7, 0, 7},        {0x14, 7, 0, 7},       {0x23, 7, 0, 7},
      {0x13, INT_MIN, -1, INT_MIN}, {0x14, INT_MIN, -1, INT_MIN},
  };
  for (const Case& c : cases) {
    int32_t field = c.field;
    RecOp(&field, 1, c.op, &c.operand);
    EXPECT_EQ(field, c.result) << "op " << c.op << " " << c.field << ", " << c.operand;
  }
  // Any other op reads each field into the register its operand names.
  int32_t fields[4] = {1, 2, 3, 4};
  const int32_t regs[4] = {10, -1, 4999, 5000};
  RecOp(fields, 4, 0xFF, regs);
  EXPECT_EQ(Reg[10], 1);
  EXPECT_EQ(Reg[4999], 3);

  // MsgRect on the script rectangles and backlog entries; k beyond 1 and entries past the table are refused.
  Run(MsgRectRun, {1, 0, 1, 2, 3, 4});
  EXPECT_EQ(TextExtentRect[3].x1, 3);
  Run(MsgRectRun, {0x100000 | (1 << 16) | 5, 0, 6, 7, 8, 9});
  EXPECT_EQ(BacklogTextRect[5][1].y1, 9);
  Run(MsgRectRun, {0x100000 | (2 << 16) | 5, 0, 0, 0, 0, 0});
  Run(MsgRectRun, {0x100000 | 0xFFFF, 0, 0, 0, 0, 0});
  Run(MsgRectRun, {2, 0, 0, 0, 0, 0});
  EXPECT_EQ(BacklogTextRect[5][1].y1, 9);
  Run(MsgRectRun, {1, 0xFF, 30, 31, 32, 33});
  EXPECT_EQ(Reg[33], 4);
  // MsgVoice before any voice reads -1 into every register given.
  Run(MsgVoiceRun, {0, 0x30, 40, 41, 42, 43});
  for (int r = 40; r < 44; ++r) EXPECT_EQ(Reg[r], -1) << r;
}

TEST_F(MessageWindowTest, MessageSettingsThroughRegisters) {
  MsgCfg = {{30, 10}, {1000, 500}, 0x2};
  SkipWord = 0x20000;
  MsgCfgIO(0, 1, 2, 3, 4, 5, 6, 7, -1);
  const int32_t want[7] = {30, 1000, 0, 1, 10, 500, 1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Reg[1 + i], want[i]) << i;
  Reg[11] = 7;
  Reg[12] = 5;
  MsgCfgIO(1, 11, -1, 12, 12, -1, -1, 13, 12);
  EXPECT_EQ(MsgCfg.textSpeed[0], 7);
  EXPECT_EQ(MsgCfg.voiceWait, 0x1u);
  EXPECT_EQ(SkipWord, 0x220000u);
}

TEST_F(MessageWindowTest, ButtonsFollowTheHoverAndTheirStates) {
  // Three buttons on character 20's cells; the hit picture of character 21
  // tells button 2 (colour bits 2-7) under the mouse.
  Make(40, 64, 16, 0xFF000000);
  const DXGLCell cells[] = {{0, 0, 8, 8, 0, 0}, {8, 0, 8, 8, 0, 0}, {16, 0, 8, 8, 0, 0}, {24, 0, 8, 8, 0, 0},
                            {32, 0, 8, 8, 0, 0}, {40, 0, 8, 8, 0, 0}, {0, 8, 8, 8, 0, 0}, {8, 8, 8, 8, 0, 0},
                            {0, 0, 0, 0, 0, 0}};
  ASSERT_EQ(DXGLsetCellTable(40, cells, 1), 1);
  Make(41, 100, 100, 0xFF000008);
  for (int i = 0; i < 3; ++i) {
    ChrRec* c = Shown(20 + 2 * i, 1);
    c->srcSurf = 40;
    Run(MWBTSetRun, {i, 20 + 2 * i, 0, 21});
  }
  ChrRec* hit = ChrAlloc(21);
  hit->srcSurf = 41;
  hit->srcW = hit->srcH = 100;
  hit->colourKey = kNoColourKey;
  CursorPos = {50, 50};
  Reg[90] = 0x7;  // all three enabled
  Reg[94] = 0x4;
  Run(MWBTUpdateRun, {3, -1, -1, -1, -1, 0x40000});
  EXPECT_EQ(Reg[95], 0x4);
  EXPECT_EQ(Reg[94], 0x2) << "button 2 hovered";
  EXPECT_EQ(ChrTable[22]->srcX, 24) << "hovered normal: cell 3";
  EXPECT_EQ(ChrTable[20]->srcX, 16) << "normal: cell 2";
  // Disabled by register 96: no hover, cell 0; active by register 98: cell 6.
  Reg[96] = 0x2;
  Reg[98] = 0x1;
  ChrTable[22]->changed = 0;
  Run(MWBTUpdateRun, {3, -1, -1, -1, -1, 0});
  EXPECT_EQ(Reg[94], 0);
  EXPECT_EQ(ChrTable[22]->srcX, 0);
  EXPECT_EQ(ChrTable[22]->changed, 1);
  EXPECT_EQ(ChrTable[20]->srcX, 0);
  EXPECT_EQ(ChrTable[20]->srcY, 8);
  // Nothing moved: the changed flag keeps its value.
  ChrTable[22]->changed = 0;
  Run(MWBTUpdateRun, {3, -1, -1, -1, -1, 0});
  EXPECT_EQ(ChrTable[22]->changed, 0);
  // Count 0 only moves register 94 into 95; a hit colour of button 63 masks its shift.
  Reg[94] = 9;
  Run(MWBTUpdateRun, {0, -1, -1, -1, -1, 0});
  EXPECT_EQ(Reg[95], 9);
  EXPECT_EQ(Reg[94], 0);
  Make(41, 100, 100, 0xFF0000FC);
  Reg[96] = Reg[98] = 0;
  Reg[90] = -1;
  Run(MWBTUpdateRun, {3, -1, -1, -1, -1, 0});
  EXPECT_EQ(Reg[94], 1 << 30) << "button 63: its shift count is taken mod 32";
  CursorPos = {};
}

TEST_F(MessageWindowTest, SmoothingAndCursorHide) {
  Run(MsgSmoothRun, {0});
  EXPECT_EQ(Reg[9], 0);
  EXPECT_EQ(TextSmoothSetting, 1);
  Run(MsgSmoothRun, {1});
  EXPECT_EQ(TextSmoothSetting, 0);
  TextNoSuperSample = 1;
  Run(MsgSmoothRun, {128});
  TextNoSuperSample = 0;
  Run(MsgSmoothRun, {129});
  EXPECT_EQ(TextNoSuperSample, 1);
  Run(CurHideSetRun, {0x10203});
  Run(CurHideGetRun, {30});
  EXPECT_EQ(Reg[30], 0x10203);
  EXPECT_EQ(CurHideValue, 0x10203u);
  TextNoSuperSample = 0;
}

TEST_F(MessageWindowTest, SeekModeLeavesTheCommandsAlone) {
  SkipWord = 0x2;
  SeekChr = CurChr;
  Run(TSetRun, {7, 0, 0, 0, 0, 1, 0, 0});
  Run(MsgKeyStsRun, {0, 0});
  Run(CurHideSetRun, {5});
  EXPECT_EQ(MsgWin[0].f[kMsgId], 0);
  EXPECT_EQ(MsgKeyStatus, 0xCFu);
  EXPECT_EQ(CurHideValue, 0u);
  // "{" takes the replay's window in seek mode.
  MsgWin[2].f[kMsgId] = 50;
  SeekWindowId = 50;
  Run(MsgBlockOpenRun, {7});
  EXPECT_EQ(CurChr->msgWin, 2);
  SeekWindowId = 0;
}

TEST_F(MessageWindowTest, SeekTargetHoldsOnlyForTheSeekingTaskAtItsEntry) {
  ChrRec* other = ChrAlloc(3);
  struct Case {
    uint32_t skip;
    ChrRec* seeker;
    int32_t target, index;
    bool want;
  } cases[] = {
      {0x2, CurChr, 1, 1, true},  {0x2, CurChr, 1, 0, false}, {0x2, CurChr, -1, -1, false},
      {0x0, CurChr, 1, 1, false}, {0x2, other, 1, 1, false},  {0x2, CurChr, 0, 0, true},
  };
  for (const Case& c : cases) {
    SkipWord = c.skip;
    SeekChr = c.seeker;
    SeekTargetEntry = c.target;
    SeekReplayIndex = c.index;
    EXPECT_EQ(VMseekAtTarget(), c.want) << c.skip << " " << c.target << " " << c.index;
  }
  SeekTargetEntry = -1;
  SeekReplayIndex = 0;
}

TEST_F(MessageWindowTest, SnapshotLayoutRoundTrips) {
  for (int i = 0; i < kMsgWinCount; ++i)
    for (int k = 0; k < kMsgWinFields; ++k) MsgWin[i].f[k] = i * 1000 + k - 70000;
  MsgHideList[0] = {12, -1};
  MsgHideList[31] = {13, 1};
  MsgHideWords = {2, 1, 2, 1, 0x808000, 1};
  std::vector<uint8_t> win(kMsgWinSnapBytes), hide(kMsgHideSnapBytes);
  MsgWinStore(win.data());
  MsgHideStore(hide.data());
  // Field 1 of window 0, little-endian, right after field 0.
  EXPECT_EQ(win[4] | win[5] << 8 | win[6] << 16 | win[7] << 24, -69999);
  EXPECT_EQ(hide[kMsgHideMax * 8 + 16], 0x00);
  EXPECT_EQ(hide[kMsgHideMax * 8 + 17], 0x80);
  MsgWinReset();
  MsgWinLoad(win.data());
  ASSERT_EQ(MsgHideLoad(hide.data()), 1);
  EXPECT_EQ(MsgWin[31].f[148], 31 * 1000 + 148 - 70000);
  EXPECT_EQ(MsgHideList[31].chr, 13);
  EXPECT_EQ(MsgHideWords.count, 2);
  EXPECT_EQ(MsgHideWords.showRequest, 2);
  EXPECT_EQ(CurHideValue, 0x808000u);
  EXPECT_EQ(MsgKeyIconDrawn, 0u) << "the drawn flag is not stored";
  // A count beyond the list is refused and changes nothing.
  hide[kMsgHideMax * 8] = 33;
  MsgHideWords.count = 1;
  EXPECT_EQ(MsgHideLoad(hide.data()), 0);
  EXPECT_EQ(MsgHideWords.count, 1);
}

}  // namespace
