// The backlog window's parts and lines: button states with their cells,
// scrolling by buttons, keys and the bar, closing, the voice buttons, and the
// status word a frame's input step leaves in its register.
#include "saves/backlog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "saves/global_save.h"
#include "sound/sound_commands.h"
#include "tests/graphics/layer_fixture.h"
#include "text/message_window.h"

namespace {

constexpr int kStatus = 100;  // the status register
constexpr int kButtons = 50;  // a surface of five button cells 10 high, one under the other
constexpr int kBar = 51;      // the bar surface: cell 0 the thumb, cell 1 the range, 0-99 high

// Starts each test with ten lines at the top and no voice on the page. Tests place parts with
// Part, play one input step with Frame, then read the global registers and sprites, which is why
// both ends reset that shared state.
class BacklogTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    BacklogReset();
    ActionMapReset();
    IGblReset();
    Make(kButtons, 40, 50, 0xFF808080u);
    DXGLCell cells[6] = {};
    for (int i = 0; i < 5; ++i) cells[i] = {0, 10 * i, 40, 10, 0, 0};
    DXGLsetCellTable(kButtons, cells, 1);
    Make(kBar, 10, 100, 0xFF808080u);
    DXGLCell bar[3] = {{0, 0, 10, 100, 0, 0}, {0, 0, 10, 100, 0, 0}, {}};
    DXGLsetCellTable(kBar, bar, 1);
    // Ten lines give positions 0 to 9, and each line takes 10 of the bar's 100 pixels. A slot of
    // -1 in register 196 means no voice on the page.
    Reg[180] = 10;
    Reg[181] = 0;
    Reg[196] = -1;
  }
  void TearDown() override {
    BacklogReset();
    ActionMapReset();
    IGblReset();
    LayerTest::TearDown();
  }
  // A part on character chr at (x, y) drawn from surface src, hit by its rectangle.
  static void Part(int part, int chr, int src, int x, int y, int w, int h, uint32_t flags, int firstCell) {
    Sprite(chr, src, w, h, x, y);
    Run(HistoryCtrl, {1, kStatus, part, int32_t(flags | kPartHit), chr, src, firstCell, -1, -1, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0});
  }
  // Plays one input step, sub-command 64. Both button words are written on each call, so a press
  // does not carry over into the next Frame. The status is unsigned because its top bit is in use.
  static uint32_t Frame(int x, int y, uint32_t held = 0, uint32_t repeat = 0) {
    CursorPos = {x, y};
    ActionWords.Down = held;
    ActionWords.Repeat = repeat;
    Run(HistoryCtrl, {64, kStatus});
    return uint32_t(Reg[kStatus]);
  }
  // Button cells are 10 high and stacked, so srcY 20 gives cell 2. With a first cell of 0 this
  // equals the button's state.
  static int32_t CellShown(int chr) { return ChrTable[chr]->srcY / 10; }
};

TEST_F(BacklogTest, ScrollButtonsFollowThePositionAndShowTheCellOfTheirState) {
  Part(kBacklogUp, 10, kButtons, 700, 100, 40, 10, kPartLaidOut | kPartTakesSource, 0);
  Part(kBacklogDown, 11, kButtons, 700, 500, 40, 10, kPartLaidOut | kPartTakesSource, 0);
  // 33 reads as cell 3, so the check for cell 0 fails unless the layout step sets the source.
  ChrTable[10]->srcY = ChrTable[11]->srcY = 33;
  Run(HistoryCtrl, {15, kStatus});
  EXPECT_EQ(uint32_t(Reg[kStatus]), kBacklogChanged | kBacklogLaidOut);
  EXPECT_EQ(CellShown(10), 0);  // laid out with cell word 3 + 0
  struct Case {
    const char* what;
    int x, y;
    uint32_t held, repeat;
    int32_t scrollBefore, scrollAfter;
    int32_t upState, downState;
    uint32_t status;
  } const cases[] = {
      {"at the top up is off", 0, 0, 0, 0, 0, 0, kButtonOff, kButtonNormal, 0},
      {"the up key does nothing at the top", 0, 0, 0, 0x4, 0, 0, kButtonOff, kButtonNormal, 0},
      {"hovering down", 710, 505, 0, 0, 0, 0, kButtonOff, kButtonHover, 0},
      {"a click on down scrolls", 710, 505, 0x10, 0x10, 0, 1, kButtonOff, kButtonHover, kBacklogScrolled},
      {"the down key scrolls from anywhere", 0, 0, 0, 0x80000000u, 1, 2, kButtonNormal, kButtonNormal,
       kBacklogScrolled},
      {"the up key", 0, 0, 0, 0x40000000, 2, 1, kButtonNormal, kButtonNormal, kBacklogScrolled},
      {"a held click between repeats does not scroll", 710, 105, 0x10, 0, 1, 1, kButtonHover, kButtonNormal, 0},
      {"at the bottom down is off", 0, 0, 0, 0x8, 9, 9, kButtonNormal, kButtonOff, 0},
  };
  // Buttons scroll by the repeat word; 0x10 held alone only hovers. The click on down moves 0 to
  // 1, yet up is still expected off in that frame: its state is that of the position before the
  // move.
  for (const Case& c : cases) {
    Reg[181] = c.scrollBefore;
    Reg[kStatus] = 0x1234;
    const uint32_t status = Frame(c.x, c.y, c.held, c.repeat);
    EXPECT_EQ(Reg[181], c.scrollAfter) << c.what;
    EXPECT_EQ(BacklogPartState[kBacklogUp], c.upState) << c.what;
    EXPECT_EQ(BacklogPartState[kBacklogDown], c.downState) << c.what;
    EXPECT_EQ(CellShown(10), c.upState) << c.what;
    EXPECT_EQ(CellShown(11), c.downState) << c.what;
    EXPECT_EQ(status, 0x1234u | c.status) << c.what;  // the low half is the register's
  }
}

TEST_F(BacklogTest, TheBarShowsThePositionAndAClickOnItJumps) {
  Part(kBacklogBar, 12, kBar, 780, 0, 10, 100, kPartLaidOut, -1);
  Run(HistoryCtrl, {15, kStatus});
  EXPECT_EQ(ChrTable[12]->srcY, 0);
  EXPECT_EQ(ChrTable[12]->srcH, 10);
  struct Case {
    int mouseY;
    int32_t scrollAfter;
    uint32_t status;
  } const cases[] = {{35, 3, kBacklogScrolled}, {99, 9, kBacklogScrolled}, {90, 9, 0}, {0, 0, kBacklogScrolled}};
  for (const Case& c : cases) {
    // The bar's rectangle is its slice; the test makes it the whole bar.
    ChrTable[12]->srcY = 0;
    ChrTable[12]->srcH = 100;
    const uint32_t status = Frame(785, c.mouseY, 0x10);
    EXPECT_EQ(Reg[181], c.scrollAfter) << c.mouseY;
    EXPECT_EQ(status & kBacklogScrolled, c.status) << c.mouseY;
    if (c.status) {  // a jump shows the new position at once
      EXPECT_EQ(ChrTable[12]->srcY, 10 * Reg[181]) << c.mouseY;
      EXPECT_EQ(ChrTable[12]->srcH, 10) << c.mouseY;
    }
  }
  // The range indicator follows registers 182 and 183.
  Part(kBacklogRange, 13, kBar, 790, 0, 10, 100, kPartLaidOut, -1);
  Reg[182] = 2, Reg[183] = 4;
  Frame(0, 0);
  EXPECT_EQ(ChrTable[13]->srcY, 20);
  EXPECT_EQ(ChrTable[13]->srcH, 30);
  // No lines: the slice is the whole cell, never a division by 0.
  Reg[180] = 0;
  Reg[182] = Reg[183] = 0;
  Frame(785, 50, 0x10);
  EXPECT_EQ(ChrTable[13]->srcH, 100);
}

TEST_F(BacklogTest, CloseByItsButtonOrByCancelAnywhere) {
  Part(kBacklogClose, 14, kButtons, 760, 10, 40, 10, 0, 0);
  struct Case {
    const char* what;
    int x, y;
    uint32_t held;
    uint32_t status;
  } const cases[] = {
      {"decide on the button", 770, 15, 0x10, kBacklogClosed},
      {"decide elsewhere", 100, 300, 0x10, 0},
      {"cancel elsewhere", 100, 300, 0x20, kBacklogClosed},
      {"only hovering", 770, 15, 0, 0},
  };
  for (const Case& c : cases) {
    // Cleared because the low half carries over and the whole word is compared.
    Reg[kStatus] = 0;
    EXPECT_EQ(Frame(c.x, c.y, c.held), c.status) << c.what;
  }
  EXPECT_EQ(BacklogPartState[kBacklogClose], kButtonHover);
}

TEST_F(BacklogTest, VoiceButtonsOfTheTextAndOfEachLine) {
  // A speaker is heard only if the global flag named by its voiceFlag is on. Speaker 3 gets flag
  // 40; 5 and 9 get none and serve as the silent ones.
  VoiceChrRec[3].voiceFlag = 40;
  IGblFlgOn(40);
  Part(kBacklogVoice, 15, kButtons, 600, 550, 40, 10, 0, 0);
  Part(kBacklogHighlight, 16, kButtons, 0, 0, 40, 10, 0, -1);
  ChrTable[16]->shown = 0;
  // Lines: voice slot, speaker, -, -, button x, y, w, h.
  const int32_t lines[3][8] = {{-1, 3, 0, 0, 20, 100, 16, 16}, {0, 3, 0, 0, 20, 140, 16, 16}, {1, 9, 0, 0, 20, 180, 16, 16}};
  for (const auto& n : lines)
    Run(HistoryCtrl, {9, kStatus, 0, 0, 0, 0, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(BacklogLineCount, 3);
  struct Case {
    const char* what;
    int32_t slot, speaker;
    int x, y;
    uint32_t held;
    int32_t voiceState, highlight;
    uint32_t status;
  } const cases[] = {
      {"no voice on the page", -1, 3, 610, 555, 0x10, kButtonOff, 0, 0},
      {"its voice switched off", 0, 5, 610, 555, 0x10, kButtonOff, 0, 0},
      {"a voice, clicked", 0, 3, 610, 555, 0x10, kButtonHover, 0, kBacklogVoiceChosen},
      {"a line without a voice", 0, 3, 25, 105, 0x10, kButtonNormal, 0, 0},
      {"a line's voice hovered", 0, 3, 25, 145, 0, kButtonNormal, 2, 0},
      {"a line's voice clicked", 0, 3, 25, 145, 0x10, kButtonNormal, 2, kBacklogLineVoice | 1u << 20},
      {"a speaker with no voice flag", 0, 3, 25, 185, 0x10, kButtonNormal, 0, 0},
  };
  // BacklogHighlight is the line's index plus one, 0 for none: the button at y 140 belongs to
  // index 1 and gives 2. The status carries the plain index from bit 20 up, not the voice slot,
  // which is 0 for that line.
  for (const Case& c : cases) {
    Reg[196] = c.slot;
    Reg[197] = c.speaker;
    Reg[kStatus] = 0;
    EXPECT_EQ(Frame(c.x, c.y, c.held), c.status) << c.what;
    EXPECT_EQ(BacklogPartState[kBacklogVoice], c.voiceState) << c.what;
    EXPECT_EQ(BacklogHighlight, c.highlight) << c.what;
    EXPECT_EQ(ChrTable[16]->shown, c.highlight ? 1 : 0) << c.what;
    if (c.highlight) {
      EXPECT_EQ(ChrTable[16]->y, lines[c.highlight - 1][5]) << c.what;
    }
  }
  // A part that blocks the voice buttons while the mouse is over it.
  Part(7, 17, kButtons, 600, 550, 40, 10, kPartBlocksVoice, -1);
  // With speaker 3 left from the last case, slot 0 is a voice this click would choose; the
  // blocking part on the same rectangle keeps the status at 0.
  Reg[196] = 0;
  EXPECT_EQ(Frame(610, 555, 0x10), 0u);
}

TEST_F(BacklogTest, LinesPartsAndTheStatusOfEachSubCommand) {
  // The index goes into the first number, so 255 in the last place shows that the extra line did
  // not overwrite it.
  for (int i = 0; i < kBacklogLines + 1; ++i)
    Run(HistoryCtrl, {9, kStatus, 0, 0, 0, 0, i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(BacklogLineCount, kBacklogLines);  // the 257th is left out
  EXPECT_EQ(BacklogLine[255].n[0], 255);
  std::strcpy(BacklogLine[4].text[1], "line text");
  BacklogLine[4].n[2] = 77;
  Reg[300] = Reg[301] = 5;
  Run(HistoryCtrl, {10, kStatus, 4, -1, 400, -1, -1, 300, -1, 301, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Reg[400])), "line text");
  EXPECT_EQ(Reg[300], 4);
  EXPECT_EQ(Reg[301], 77);
  Run(HistoryCtrl, {8, kStatus});
  EXPECT_EQ(BacklogLineCount, 0);

  Part(kBacklogClose, 14, kButtons, 760, 10, 40, 10, kPartShown, 0);
  ChrTable[14]->shown = 0;
  struct Case {
    int32_t sub;
    uint32_t before, after;
  } const cases[] = {
      {16, 0x10, 0x80000012u}, {32, 0x80000013u, 0x80000011u}, {48, 0x3, 0x80000002u},
      {8, 0xFFFF0001u, 0x1u},  {0, 0xFFFF, 0},
  };
  // 16 sets bit 1 and 32 clears it along with the part's visibility: 0x10 becomes 0x12, 0x13
  // becomes 0x11. 48 clears bit 0, and all three raise the top bit. 8 keeps only the low half. 0
  // has to come last, as it removes the parts too.
  for (const Case& c : cases) {
    Reg[kStatus] = int32_t(c.before);
    Run(HistoryCtrl, {c.sub, kStatus});
    EXPECT_EQ(uint32_t(Reg[kStatus]), c.after) << c.sub;
    if (c.sub == 16 || c.sub == 32) {
      EXPECT_EQ(ChrTable[14]->shown, c.sub == 16 ? 1 : 0);
    }
  }
  EXPECT_EQ(BacklogPart[kBacklogClose].w[1], 0);  // 0 cleared the parts
  Run(HistoryCtrl, {128, kStatus, 12, -7, 3});
  EXPECT_EQ(TextDrawOffset[0][0], 12);
  EXPECT_EQ(TextDrawOffset[0][1], -7);
  TextDrawOffset[0][0] = TextDrawOffset[0][1] = 0;
}

}  // namespace
