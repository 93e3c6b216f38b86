// Message output and the wait escapes, frame by frame as the interpreter
// runs them: a statement is run again at once on 0x200 and in the next
// frame on 0x201.
#include <cstring>

#include "core/action_map.h"
#include "saves/skip.h"
#include "tests/text/text_fixture.h"
#include "text/colour_escapes.h"
#include "text/message_window.h"
#include "text/msg_out.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF00u;

class MsgOutTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    MsgWinReset();
    SkipWord = 0;
    SeekChr = nullptr;
    ActionWords = {};
    box.SetFaces({{"Box Gothic", 128, 0x31, 4}});
    SimpleFamily(0, "Box", 0, 24, 12);
    Font({0x131, 18, 0, 0});
    FontBuildAll();
    TextColTbl[1][0] = 0xFFFFFF;
    ASSERT_EQ(DXGLmakeSurf(70, 400, 60, kSurfDib), 1);
    DXGLSurfTable[70]->colourKey = kKey;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 400; ++x) Px(70, x, y) = kKey;
    ChrRec* w = ChrAlloc(5);
    w->srcSurf = 70;
    w->shown = 1;
    CurChr = ChrAlloc(kChrMain);
    Run(TSetRun, {5, 18, 0, 0, 0, 1, 0, 0});
    Run(MsgBlockOpenRun, {5});
  }
  void TearDown() override {
    MsgWinReset();
    SkipWord = 0;
    SeekChr = nullptr;
    ActionWords = {};
    std::memset(TextColTbl, 0, sizeof TextColTbl);
    TextTest::TearDown();
  }
  int32_t* F() { return MsgWin[0].f; }
  // One frame of a statement: its runs until it yields or is done.
  uint32_t Frame(CmdRunFn handler, const std::vector<Operand>& ops) {
    for (int runs = 0; runs < 10000; ++runs) {
      const uint32_t s = Run(handler, ops);
      if (!(s & kVMRepeat) || (s & kVMYield)) return s;
    }
    ADD_FAILURE() << "never yields";
    return 0;
  }
  // Units typed so far (half-width letters, 6 pixels each).
  int32_t Typed() { return F()[kMsgCursorX] / 6; }
};

TEST_F(MsgOutTest, SkipHeldKeyShowsTheRestAtOnce) {
  Run(TextWaitRun, {30});
  const std::vector<Operand> text{"abcdefgh"};
  EXPECT_EQ(Frame(MsgOutRun, text), kVMWait);
  EXPECT_EQ(Frame(MsgOutRun, text), kVMWait);
  EXPECT_EQ(Frame(MsgOutRun, text), kVMWait);
  EXPECT_EQ(Typed(), 1);
  // The skip-while-held key reported by the slow repeat word: everything at once.
  ActionWords.RepeatSlow = 0x10;
  EXPECT_EQ(Frame(MsgOutRun, text), 0u);
  EXPECT_EQ(Typed(), 8);
  EXPECT_EQ(CurChr->textPos, 0);
  EXPECT_EQ(ChrTable[5]->changed, 1);
  EXPECT_GT(Count(70, kKey), 0);
}

TEST_F(MsgOutTest, SkipAndSeekModesDoNotWait) {
  Run(TextWaitRun, {30});
  SkipWord = 0x800;
  EXPECT_EQ(Frame(MsgOutRun, {"abc"}), 0u);
  EXPECT_EQ(Typed(), 3);
  // \p in skip mode ends at once, yielding, without the icon.
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMYield);
  EXPECT_EQ(F()[kMsgIconShown], 0);
  EXPECT_EQ(Frame(TextPauseRun, {10}), 0u);
  SkipWord = 0x2;
  SeekChr = CurChr;
  EXPECT_EQ(Frame(MsgOutRun, {"de"}), 0u);
  EXPECT_EQ(Typed(), 5);
  EXPECT_EQ(Frame(PageWaitRun, {}), 0u);
  EXPECT_EQ(Frame(TextPauseKeyRun, {10}), 0u);
}

TEST_F(MsgOutTest, TimedPausesAndTheKeysThatShortenThem) {
  Run(TextWaitRun, {30});
  // \t 3: three frames of waiting; the pause state is held only while it lasts.
  EXPECT_EQ(Frame(TextPauseRun, {3}), kVMWait);
  EXPECT_EQ(F()[kMsgPause], 1);
  EXPECT_EQ(Frame(TextPauseRun, {3}), kVMWait);
  EXPECT_EQ(Frame(TextPauseRun, {3}), kVMWait);
  EXPECT_EQ(Frame(TextPauseRun, {3}), 0u);
  EXPECT_EQ(F()[kMsgPause], 0);
  EXPECT_EQ(Frame(TextPauseRun, {0}), 0u);
  // \tk 10 with the cancel action held ends at once; with decide held it
  // yields twice and ends on its third run.
  ActionWords.Down = 0x20;
  EXPECT_EQ(Frame(TextPauseKeyRun, {10}), 0u);
  ActionWords.Down = 0x10;
  EXPECT_EQ(Frame(TextPauseKeyRun, {10}), kVMWait);
  EXPECT_EQ(Frame(TextPauseKeyRun, {10}), kVMWait);
  EXPECT_EQ(Frame(TextPauseKeyRun, {10}), 0u);
  // A window delay of 0 makes every pause end at once.
  Run(TextWaitRun, {0});
  ActionWords.Down = 0;
  EXPECT_EQ(Frame(TextPauseRun, {5}), 0u);
}

TEST_F(MsgOutTest, PageWaitIconAndKeys) {
  ChrTable[5]->x = 100;
  ChrTable[5]->y = 300;
  F()[kMsgCursorX] = 40;
  Run(WaitPosRun, {0x407, 7});  // x: cursor and character, not field 147; y: field 148 (default) and character
  EXPECT_EQ(F()[kMsgWaitPosX], 7);
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  EXPECT_EQ(F()[kMsgIconShown], 1);
  EXPECT_EQ(F()[kMsgIconX], 140);
  EXPECT_EQ(F()[kMsgIconY], 300);
  int32_t kind = -1, x = 0, y = 0;
  EXPECT_EQ(MsgKeyIconFind(&kind, &x, &y), 1);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(x, 140);
  ActionWords.RepeatSlow = 0x10;
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMYield);
  EXPECT_EQ(F()[kMsgIconShown], 0);
  // The windows hidden, or the hold bits of the cursor-hide word: the wait holds.
  ActionWords.RepeatSlow = 0;
  MsgHideWords.curHideWord = 0x10000;
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  ActionWords.RepeatSlow = 0x10;
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  MsgHideWords.curHideWord = 0;
  // With the page key switched off nothing ends it but skipping.
  Run(MsgKeyStsRun, {2, 2});
  F()[kMsgPause] = 0;
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
}

// A system window opened over a page wait (the quit question) holds it; the
// click that closes the window, held or let go, does not turn the page.
TEST_F(MsgOutTest, PageWaitOutlivesASystemWindow) {
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  MsgHideWords.curHideWord = 0x10000;
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  MsgHideWords.curHideWord = 0;
  ActionWords.RepeatSlow = 0x10;  // the closing click, still down
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  ActionWords.RepeatSlow = 0;
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait) << "letting go is no press";
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  EXPECT_EQ(F()[kMsgIconShown], 1);
  ActionWords.RepeatSlow = 0x10;
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMYield) << "a press of its own ends it";
}

TEST_F(MsgOutTest, PageWaitCarriesOutHideAndShowRequests) {
  ChrRec* face = ChrAlloc(9);
  face->shown = 1;
  Run(MsgCSetRun, {9});
  Run(MsgHideSetRun, {1});
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  EXPECT_EQ(face->shown, 0);
  EXPECT_EQ(MsgHideWords.hidden, 1u);
  EXPECT_EQ(F()[kMsgIconShown], 0) << "no icon while the windows are hidden";
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  Run(MsgHideSetRun, {0});
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  EXPECT_EQ(face->shown, 1);
  EXPECT_EQ(F()[kMsgPause], 0);
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  EXPECT_EQ(F()[kMsgIconShown], 1);
  // A window with flag bit 31 takes no part.
  F()[kMsgFlags] = static_cast<int32_t>(0x80000000u);
  Run(MsgHideSetRun, {1});
  EXPECT_EQ(Frame(PageWaitRun, {}), kVMWait);
  EXPECT_EQ(face->shown, 1);
}

TEST_F(MsgOutTest, TextOperandsAndBounds) {
  // A string register by number, and through a register holding the number.
  std::memcpy(&Reg[100], "xyz", 4);
  EXPECT_EQ(Frame(MsgOutRun, {100}), 0u);
  EXPECT_EQ(Typed(), 3);
  // The last register without a terminator: read up to the file's end only.
  std::memcpy(&Reg[4999], "pqrs", 4);
  EXPECT_EQ(Frame(MsgOutRun, {4999}), 0u);
  EXPECT_EQ(Typed(), 7);
  Run(TextWaitRun, {5});
  for (int i = 0; i < 3; ++i) Frame(MsgOutRun, {4999});
  EXPECT_EQ(CurChr->textPos, 0) << "typed out at the file's end";
  EXPECT_EQ(Typed(), 11);
  Run(TextWaitRun, {0});
  EXPECT_EQ(Frame(MsgOutRun, {5000}), 0u);  // no such string register: nothing
  EXPECT_EQ(Frame(MsgOutRun, {-1}), 0u);
  EXPECT_EQ(Typed(), 11);
  // A free record (id 0) never draws into character 0.
  ChrRec* zero = ChrAlloc(0);
  zero->srcSurf = 70;
  MsgWin[0].f[kMsgId] = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Frame(MsgOutRun, {"abc"}), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("window 0 is not defined"), std::string::npos);
  EXPECT_EQ(zero->changed, 0);
  EXPECT_EQ(Typed(), 11);
  MsgWin[0].f[kMsgId] = 5;
  // A window whose character is gone: nothing drawn, nothing kept.
  ChrFree(5);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Frame(MsgOutRun, {"abc"}), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("names character 5"), std::string::npos);
  EXPECT_EQ(CurChr->textPos, 0);
  EXPECT_EQ(Typed(), 11);
}

TEST_F(MsgOutTest, LongTextIsCutOnlyBetweenUnits) {
  // 1,500 bytes of two-byte characters with one letter first, so the untimed
  // buffer's 1,023-byte edge falls inside a pair.
  std::string text = "a";
  for (int i = 0; i < 750; ++i) text += "\x82\xa0";
  F()[kCurPitch] = 2;  // one pixel per half-width column keeps the cursor on the page
  EXPECT_EQ(Frame(MsgOutRun, {text}), 0u);
  EXPECT_EQ(F()[kMsgColumn], 1 + 750 * 2);
  EXPECT_EQ(MsgTextUnitLength(reinterpret_cast<const uint8_t*>("\x82"), 2), 1);
  EXPECT_EQ(MsgTextUnitLength(reinterpret_cast<const uint8_t*>("#"), 2), 1);
  EXPECT_EQ(MsgTextUnitLength(reinterpret_cast<const uint8_t*>("#a"), 1), 1);
  EXPECT_EQ(MsgTextUnitLength(reinterpret_cast<const uint8_t*>("\\a"), 3), 2);
}

}  // namespace
