// The request queue, the hook windows and the close box's quit question.
#include <vector>

#include "core/system_requests.h"
#include "engine_fixture.h"
#include "graphics/effect_params.h"
#include "graphics/layer.h"
#include "text/message_window.h"

namespace {

class SysReqTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LayerReset();
    ExtPrmReset();
  }
  void TearDown() override {
    LayerReset();
    ExtPrmReset();
    EngineTest::TearDown();
  }
  static int32_t Post(int32_t g, int32_t n, int32_t word) { return SysHookCtrl(19, g, n, &word); }
  static std::vector<int32_t> Queue() {
    return std::vector<int32_t>(SysReqQueue.words, SysReqQueue.words + SysReqQueue.count);
  }
  static void SetItem(int32_t g, int32_t n, std::vector<int32_t> words) {
    words.resize(kSysHookWords, 0);
    SysHookCtrl(1, g, n, words.data());
  }
  // A 200 x 100 window of character 100 at (300, 250) with two 80 x 40
  // buttons (characters 101 and 102) side by side, answering 0x1FF and 0x100.
  static void PrepareQuestion(int32_t g, uint32_t flags) {
    SetItem(g, 0, {static_cast<int32_t>(flags), 2, 1, 0, g * 256, 0, 0x1FF, 0, g * 256, 0});
    SetItem(g, 1, {5, -1, 100, 0, 0, 200, 100, 0, 0, 300, 250, 0, 10});
    SetItem(g, 2, {5, -1, 101, 0, 100, 80, 40, -10, -50, 0, 0, 0, 11});
    SetItem(g, 3, {5, -1, 0, 80, 100, 80, 40, -10, -50});
    SetItem(g, 4, {5, -1, 102, 0, 140, 80, 40, -110, -50, 0, 0, 0, 11});
    SetItem(g, 5, {5, -1, 0, 80, 140, 80, 40, -110, -50});
  }
  static uint32_t Flags(int32_t g) { return static_cast<uint32_t>(SysHookTable[g][0][0]); }
  static void Frame() {
    ActionWords = {};
    SysReqRun();
  }
};

// One table over the queue's operations: each row runs a few operations on
// a queue that starts as listed and checks the result and the queue after.
TEST_F(SysReqTest, QueueOperations) {
  struct Case {
    const char* name;
    std::vector<int32_t> start;
    int32_t op, g, n, word;
    int32_t result;
    std::vector<int32_t> after;
  };
  const std::vector<Case> cases = {
      {"post to the front of any group", {0x101, 0x200}, 19, -1, -1, 0x1F1, 0, {0x1F1, 0x101, 0x200}},
      {"post before the n-th of a group", {0x101, 0x200, 0x102}, 19, 1, 1, 0x1F0, 1, {0x101, 0x200, 0x1F0, 0x102}},
      {"post behind the last of a group when n is past the queue", {0x101, 0x200}, 19, 1, 5, 0x100, 1,
       {0x101, 0x100, 0x200}},
      {"post at the end when no request of the group is queued", {0x200}, 19, 1, 5, 0x100, 0, {0x200, 0x100}},
      {"post at the end when n is inside the queue but past the group", {0x101, 0x200, 0x300}, 19, 1, 1, 0x100, 1,
       {0x101, 0x200, 0x300, 0x100}},
      {"count", {0x101, 0x200, 0x1F1}, 17, 1, 0, 0, 2, {0x101, 0x200, 0x1F1}},
      {"count of every group", {0x101, 0x200}, 17, -1, 0, 0, 2, {0x101, 0x200}},
      {"get the second of a group", {0x101, 0x200, 0x1F1}, 18, 1, 1, 0, 0x1F1, {0x101, 0x200, 0x1F1}},
      {"get with n -1 gives the first", {0x200, 0x101}, 18, 1, -1, 0, 0x101, {0x200, 0x101}},
      {"get past the queue gives the last of the group", {0x101, 0x1F1, 0x200}, 18, 1, 9, 0, 0x1F1,
       {0x101, 0x1F1, 0x200}},
      {"get of a missing one gives the count", {0x101, 0x200, 0x300}, 18, 1, 1, 0, 1, {0x101, 0x200, 0x300}},
      {"get on an empty queue", {}, 18, -1, -1, 0, 0, {}},
      {"replace the n-th", {0x101, 0x200, 0x102}, 20, 1, 1, 0x1FF, 1, {0x101, 0x200, 0x1FF}},
      {"replace with a negative n gives 0", {0x200, 0x101}, 20, 1, -3, 0x1FF, 0, {0x200, 0x1FF}},
      {"replace past the group touches no other group", {0x101, 0x200}, 20, 1, 5, 0x1FF, 1, {0x101, 0x200}},
      {"remove the first of a group", {0x200, 0x101, 0x102}, 21, 1, 0, 0, 0, {0x200, 0x102}},
      {"remove past the group touches no other group", {0x101, 0x200}, 21, 1, 5, 0, 1, {0x101, 0x200}},
      {"drop a group", {0x101, 0x200, 0x1F1, 0x300}, 16, 1, 0, 0, 0, {0x200, 0x300}},
      {"group above 255 matches nothing", {0x101}, 17, 0x101, 0, 0, 0, {0x101}},
      {"unknown op", {0x101}, 3, 1, 0, 0, 0, {0x101}},
  };
  for (const Case& c : cases) {
    SysReqReset();
    for (int32_t w : c.start) Post(-1, 99, w);
    ASSERT_EQ(Queue(), c.start) << c.name;
    int32_t word = c.word;
    EXPECT_EQ(SysHookCtrl(c.op, c.g, c.n, &word), c.result) << c.name;
    EXPECT_EQ(Queue(), c.after) << c.name;
  }
}

TEST_F(SysReqTest, FullQueueDropsTheSeventeenthWord) {
  for (int i = 0; i < kSysReqMax; ++i) Post(-1, 99, 0x200 + i);
  Post(-1, 99, 0x1FF);  // would go last: the new word is lost
  EXPECT_EQ(SysReqQueue.count, kSysReqMax);
  EXPECT_EQ(SysReqQueue.words[kSysReqMax - 1], 0x200 + kSysReqMax - 1);
  Post(-1, -1, 0x1FF);  // goes first: the last queued word is lost
  EXPECT_EQ(SysReqQueue.count, kSysReqMax);
  EXPECT_EQ(SysReqQueue.words[0], 0x1FF);
  EXPECT_EQ(SysReqQueue.words[kSysReqMax - 1], 0x200 + kSysReqMax - 2);
}

TEST_F(SysReqTest, TableWordsOutsideTheTableAreRefused) {
  SetItem(3, 4, {7, 8, 9});
  int32_t index = 2;
  EXPECT_EQ(SysHookCtrl(2, 3, 4, &index), 9);
  for (int32_t bad : {-1, 16}) {
    EXPECT_EQ(SysHookCtrl(2, bad, 4, &index), 0);
    EXPECT_EQ(SysHookCtrl(2, 3, bad, &index), 0);
    std::vector<int32_t> words(kSysHookWords, 1);
    EXPECT_EQ(SysHookCtrl(1, bad, 0, words.data()), 0);
  }
  index = 32;
  EXPECT_EQ(SysHookCtrl(2, 3, 4, &index), 0);
  Post(-1, -1, 0x101);
  SysHookCtrl(0, 0, 0, nullptr);
  index = 2;
  EXPECT_EQ(SysHookCtrl(2, 3, 4, &index), 0);
  EXPECT_EQ(SysReqQueue.count, 0);
}

// The close box with group 1 closed queues its opening; the window opens in
// the next logic frame. Used again while it is open, the program ends with
// the exit voice and every open group is closed.
TEST_F(SysReqTest, CloseBoxOpensTheQuestionThenEndsWithTheExitVoice) {
  OpenWindow();
  PrepareQuestion(1, kHookActive);
  PrepareQuestion(3, kHookActive);
  SysHookTable[15][15][0] = 12;
  WndProc(MainWnd, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
  EXPECT_EQ(Queue(), std::vector<int32_t>({0x101}));
  Frame();
  EXPECT_EQ(SysReqQueue.count, 0);
  ASSERT_TRUE(Flags(1) & kHookOpen);
  for (int n : {100, 101, 102}) {
    ASSERT_NE(ChrTable[n], nullptr) << n;
    EXPECT_EQ(ChrTable[n]->shown, 1);
    EXPECT_EQ(ChrTable[n]->x, 300);
    EXPECT_EQ(ChrTable[n]->y, 250);
  }
  EXPECT_EQ(ChrTable[101]->priority, 11);
  EXPECT_EQ(ChrTable[100]->colourKey, 0xFF00FF00u);
  Post(-1, 99, 0x301);  // group 3 shares its characters; only its state matters here
  Frame();
  ASSERT_TRUE(Flags(3) & kHookOpen);

  WndProc(MainWnd, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
  EXPECT_EQ(Queue(), std::vector<int32_t>({0x101, 0x1F1}));
  Frame();
  EXPECT_EQ(Reg[10], 1);
  EXPECT_EQ(ExitVoiceGroup, 12);
  EXPECT_FALSE(Flags(1) & kHookOpen);
  EXPECT_FALSE(Flags(3) & kHookOpen);
  EXPECT_EQ(SysReqQueue.count, 0);
  EXPECT_EQ(ChrTable[100], nullptr);
}

// A game that never prepared its quit question: the close box ends it as
// Alt+F4 does, and a group opened anyway takes none of the game's characters.
TEST_F(SysReqTest, AnUnpreparedGroupHoldsNoRequestAndTakesNoCharacter) {
  EXPECT_EQ(SysHookHasRequest(1), 0);
  WndProc(MainWnd, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
  EXPECT_EQ(Reg[10], 1);
  EXPECT_EQ(SysReqQueue.count, 0);

  ChrRec* background = ChrAlloc(0);
  background->srcSurf = 7;
  background->shown = 1;
  Post(-1, 99, 0x201);
  Frame();
  EXPECT_TRUE(Flags(2) & kHookOpen);
  ASSERT_EQ(ChrTable[0], background) << "character 0 must survive the open";
  EXPECT_EQ(background->srcSurf, 7);
  Post(-1, 99, 0x200);
  Frame();
  EXPECT_EQ(ChrTable[0], background) << "and the close";

  // Any request word of its own counts: the cancel word, or a button's.
  SetItem(3, 0, {0, 0, 0, 0, 0x300});
  EXPECT_EQ(SysHookHasRequest(3), 1);
  SetItem(4, 0, {0, 1, 0, 0, 0, 0, 0x4FF});
  EXPECT_EQ(SysHookHasRequest(4), 1);
  SetItem(5, 0, {0, 0, 0, 0, 0, 0, 0x5FF});  // no button to answer with it
  EXPECT_EQ(SysHookHasRequest(5), 0);
}

TEST_F(SysReqTest, StopFlagLeavesTheRestOfTheQueueForTheNextFrame) {
  PrepareQuestion(1, kHookActive | kHookStopQueue);
  Post(-1, 99, 0x101);
  Post(-1, 99, 0x1FF);
  Frame();
  EXPECT_TRUE(Flags(1) & kHookOpen);
  EXPECT_EQ(Reg[10], 0);
  EXPECT_EQ(Queue(), std::vector<int32_t>({0x1FF}));
  Frame();  // the quit, then its close request behind it: one request per frame
  EXPECT_EQ(Reg[10], 1);
  EXPECT_EQ(Queue(), std::vector<int32_t>({0x100}));
  Frame();
  EXPECT_FALSE(Flags(1) & kHookOpen);
}

TEST_F(SysReqTest, OpenAndCloseSaveAndRestoreTheDisplayState) {
  PrepareQuestion(2, 0);
  CurForceShow = 0;
  CurHideValue = 0x3;
  OverlayMode = 0;
  Post(-1, 99, 0x201);
  Frame();
  EXPECT_EQ(CurForceShow, 1);
  EXPECT_EQ(CurHideValue, 0x808003u);
  EXPECT_EQ(OverlayMode, 1);
  EXPECT_EQ(FullRedraw, 1);
  ChrTable[100]->x = 1;
  Post(-1, 99, 0x201);  // an open window is left alone
  Frame();
  EXPECT_EQ(ChrTable[100]->x, 1);
  EXPECT_EQ(SysReqQueue.count, 0);
  Post(-1, 99, 0x200);
  Post(-1, 99, 0x200);  // closing a closed window changes nothing
  Frame();
  EXPECT_EQ(CurForceShow, 0);
  EXPECT_EQ(CurHideValue, 0x3u);
  EXPECT_EQ(OverlayMode, 0);
  EXPECT_EQ(SysReqQueue.count, 0);
  EXPECT_EQ(ChrTable[101], nullptr);
}

// A window placed at the pointer stays on the screen; when it is larger than
// the screen the right and bottom clamps win.
TEST_F(SysReqTest, WindowAtThePointerIsKeptOnTheScreen) {
  struct Case {
    int32_t px, py, width, height, x, y;
  } cases[] = {
      {400, 300, 200, 100, 250, 230},   // default button's centre under the pointer
      {0, 0, 200, 100, 0, 0},           // pushed right and down
      {799, 599, 200, 100, 600, 500},   // pushed left and up
      {400, 300, 1000, 700, -200, -100},  // larger than the screen
  };
  for (const Case& c : cases) {
    SysReqReset();
    PrepareQuestion(1, kHookAtPointer);
    SysHookTable[1][1][5] = c.width;
    SysHookTable[1][1][6] = c.height;
    CursorPos = {c.px, c.py};
    Post(-1, 99, 0x101);
    Frame();
    ASSERT_NE(ChrTable[100], nullptr);
    EXPECT_EQ(ChrTable[100]->x, c.x) << c.px << "," << c.py << " " << c.width;
    EXPECT_EQ(ChrTable[100]->y, c.y) << c.px << "," << c.py << " " << c.width;
    EXPECT_EQ(ChrTable[102]->x, c.x);
  }
}

TEST_F(SysReqTest, EffectValueGivesTheCharacterEffectTwo) {
  PrepareQuestion(1, kHookActive);
  SysHookTable[1][2][1] = 128;
  SysHookTable[1][3][1] = 255;
  Post(-1, 99, 0x101);
  Frame();
  ChrRec* b = ChrTable[101];
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->effect, 3);
  ASSERT_NE(b->prmRec, 0);
  EXPECT_EQ(ExtPrmParamsOf(b->prmRec)[0], 128);
  EXPECT_EQ(ExtPrmParamsOf(b->prmRec)[1], 1);
  CursorPos = {320, 320};  // over button 0 (x 310-389, y 300-339)
  Frame();
  EXPECT_EQ(ExtPrmParamsOf(b->prmRec)[0], 255);
  EXPECT_EQ(b->srcY, 100);
  EXPECT_EQ(b->srcX, 80);
}

TEST_F(SysReqTest, HoverDecideCancelAndKeys) {
  PrepareQuestion(1, kHookActive | kHookOnPressed);
  Post(-1, 99, 0x101);
  Frame();
  // Button 0 spans x 310-389, y 300-339; button 1 x 410-489.
  CursorPos = {420, 310};
  Frame();
  EXPECT_EQ(Flags(1) & kHookHoverBits, 2u);
  EXPECT_EQ(ChrTable[102]->srcX, 80);
  EXPECT_EQ(ChrTable[101]->srcX, 0);

  ActionWords = {};
  ActionWords.Repeat = 1u << 2;  // up: wraps from 1 to 0
  SysReqRun();
  auto& input = platform::GetHeadlessInput();
  EXPECT_EQ(input.warp_x(), 40 + 10 + 300);
  EXPECT_EQ(input.warp_y(), 20 + 50 + 250);
  ActionWords.Repeat = 1u << 3;  // down: wraps from 1 to 0 as well
  SysReqRun();
  EXPECT_EQ(input.warp_x(), 350);

  CursorPos = {0, 0};
  ActionWords.Repeat = 1u << 3;  // no hover: to the default button (1)
  SysReqRun();
  EXPECT_EQ(input.warp_x(), 40 + 110 + 300);

  ActionWords = {};
  ActionWords.Pressed = (1u << 4) | (1u << 5);  // decide on no button: nothing, not even the cancel
  SysReqRun();
  EXPECT_EQ(SysReqQueue.count, 0);

  CursorPos = {420, 310};
  ActionWords.Pressed = 1u << 4;
  SysReqRun();
  EXPECT_EQ(Queue(), std::vector<int32_t>({0x100}));
  EXPECT_EQ(SysHookTable[1][0][kHookLastRequest], 0x100);

  SysReqReset();
  PrepareQuestion(1, kHookActive);  // acts on Released
  Post(-1, 99, 0x101);
  Frame();
  ActionWords = {};
  ActionWords.Pressed = 1u << 5;
  SysReqRun();
  EXPECT_EQ(SysReqQueue.count, 0);
  ActionWords.Released = 1u << 5;
  SysReqRun();
  EXPECT_EQ(Queue(), std::vector<int32_t>({0x100}));
  Frame();  // the cancel's close request is worked
  EXPECT_FALSE(Flags(1) & kHookOpen);
  EXPECT_EQ(SysHookTable[1][0][kHookLastRequest], 0x100);
}

// Higher groups get no hover below a group with bit 26 and are hidden below
// one with bit 27; bit 25 holds the script machine; group 0 is never run.
TEST_F(SysReqTest, LowerGroupsRuleTheHigherOnes) {
  PrepareQuestion(0, kHookActive | kHookHoldScripts);
  Post(-1, 99, 0x001);
  EXPECT_EQ(SysReqRun() & 1, 0);
  SysReqReset();
  PrepareQuestion(1, kHookActive | kHookNoHoverAbove | kHookHideAbove | kHookHoldScripts);
  PrepareQuestion(2, kHookActive);
  for (int i = 0; i < 6; ++i) SysHookTable[2][i][2] += i == 0 ? 0 : 100;  // characters 200-202
  Post(-1, 99, 0x101);
  Post(-1, 99, 0x201);
  CursorPos = {320, 310};
  EXPECT_EQ(SysReqRun() & 1, 1);
  EXPECT_EQ(Flags(1) & kHookHoverBits, 1u);
  EXPECT_EQ(Flags(2) & kHookHoverBits, 0u);
  EXPECT_EQ(ChrTable[200]->shown, 0);
  EXPECT_EQ(ChrTable[201]->shown, 0);
  EXPECT_EQ(ChrTable[100]->shown, 1);
  SysHookTable[1][0][0] &= ~static_cast<int32_t>(kHookHideAbove | kHookHoldScripts | kHookNoHoverAbove);
  EXPECT_EQ(SysReqRun() & 1, 0);
  EXPECT_EQ(ChrTable[200]->shown, 1);
  EXPECT_EQ(Flags(2) & kHookHoverBits, 1u);
}

TEST_F(SysReqTest, RequestKindsThatEndOrJump) {
  struct Case {
    int32_t word;
    int32_t reg10;
    uint32_t pending;
  } cases[] = {{0x1FF, 1, 0}, {0x1F0, 0, 0}, {0x1F2, 0, kPendingSysRequest}, {0x17, 0, 0}, {0x20FF, 1, 0}};
  for (const Case& c : cases) {
    SysReqReset();
    Reg[10] = 0;
    VMPendingWord = 0;
    PrepareQuestion(1, 0);
    Post(-1, 99, 0x101);
    Frame();
    Post(-1, 99, c.word);
    Frame();
    EXPECT_EQ(Reg[10], c.reg10) << std::hex << c.word;
    EXPECT_EQ(VMPendingWord, c.pending) << std::hex << c.word;
    const bool closes = (c.word & 0xFF) >= 240 && ((c.word >> 8) & 0xFF) <= 1;
    EXPECT_EQ((Flags(1) & kHookOpen) == 0, closes) << std::hex << c.word;
    EXPECT_EQ(SysReqQueue.count, 0);
  }
}

TEST_F(SysReqTest, VoiceCodes) {
  struct Case {
    int32_t code, setting, played, group, entry;
  } cases[] = {
      {0, 1, 0, 0, 0},      {205, 0, 1, 5, 2},   {100, 1, 1, 0, 1}, {5, 1, 1, 5, -1},
      {-5, 1, 1, 5, -3},    {5, 3, 1, 5, 3},     {-5, 3, 1, -5, 3}, {INT32_MIN, 1, 1, 0, -3},
  };
  for (const Case& c : cases) {
    int32_t group = 0, entry = 0;
    EXPECT_EQ(SysVoiceCodeTarget(c.code, c.setting, &group, &entry), c.played) << c.code;
    if (!c.played) continue;
    EXPECT_EQ(group, c.group) << c.code;
    EXPECT_EQ(entry, c.entry) << c.code;
  }
}

}  // namespace
