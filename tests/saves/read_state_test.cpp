// The history with its revisits and cap, the skip word's implied bits, the
// choice records and colours, and the page start and end run one frame at a
// time against the input words.
#include "saves/read_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/action_map.h"
#include "saves/file_table.h"
#include "saves/snapshot.h"
#include "script/command_table.h"
#include "script/script_cache.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "text/colour_escapes.h"
#include "text/layout_escapes.h"
#include "text/message_window.h"
#include "text/msg_out.h"
#include "tests/saves/save_fixture.h"

namespace {

constexpr uint32_t kKey = 7;  // the file-table key the test pages belong to

// Calls the command handlers directly with operand cells, so no script interpreter runs. What the
// handlers read and write is global state, so the tests set the globals up first, run one handler
// and compare the globals and registers after it.
class ReadStateTest : public SaveTest {
 protected:
  // The resets come before ChrAlloc, so that the main character is allocated in an empty task
  // table. CurTask and CurChr then name it as the running task, whose record the page handlers
  // work on.
  void SetUp() override {
    SaveTest::SetUp();
    TasksReset();
    FileTableReset();
    SnapReset();
    PageStateReset();
    MsgWinReset();
    ActionMapReset();
    LayoutEscapesReset();
    ASSERT_NE(ChrAlloc(kChrMain), nullptr);
    CurTask = kChrMain;
    CurChr = ChrTable[kChrMain];
  }
  void TearDown() override {
    TasksReset();
    FileTableReset();
    SnapReset();
    PageStateReset();
    MsgWinReset();
    ActionMapReset();
    // CurChr still points at a record of the table that was just reset, so it is cleared before
    // the next test can follow it.
    CurChr = nullptr;
    SaveTest::TearDown();
  }
  // Pages of the test script with their index modes.
  static void Index(int page, uint32_t mode, uint32_t key = kKey) {
    PageIndexScript[page] = key;
    PageIndexMode[page] = mode;
  }
  // Fills the history without going through HistoryEnter. The cursor stays as it was, so a test
  // that depends on it must set it too. Each choice byte is its page number, which shows later
  // whether bytes and pages moved together; this needs pages below 256.
  static void History(const std::vector<int32_t>& pages) {
    HistoryList.count = 0;
    for (int32_t p : pages) {
      HistoryList.entries[HistoryList.count] = p;
      HistoryList.choices[HistoryList.count] = uint8_t(p);
      ++HistoryList.count;
    }
  }
  static std::vector<int32_t> Pages() {
    return std::vector<int32_t>(HistoryList.entries, HistoryList.entries + HistoryList.count);
  }
  // VMStatus is cleared first, so the value returned is what this one handler left: 0 when it asks
  // for neither a wait nor a yield.
  static uint32_t Run(CmdRunFn run, const std::vector<VMInsn>& operands) {
    VMStatus = 0;
    CallHandler(run, operands);
    return VMStatus;
  }
};

TEST_F(ReadStateTest, ARevisitCutsTheEarlierVisitOutUpToTheEndOfItsRun) {
  // In the third case page 1 is found at index 0 and the cut runs through page 5, the run end; 3
  // and 4 move down and 1 is appended. In the fourth the search takes the visit at index 3, after
  // the run end, so 2 and 3 go and the earlier 2, 1, 5 stay.
  struct Case {
    const char* what;
    std::vector<int32_t> before;
    int32_t page;
    std::vector<int32_t> after;
  } const cases[] = {
      {"new page appended", {1, 2, 3}, 4, {1, 2, 3, 4}},
      {"no run end: the rest goes", {1, 2, 3}, 2, {1, 2}},
      {"up to and including the run end", {1, 2, 5, 3, 4}, 1, {3, 4, 1}},
      {"the last visit is the one cut", {2, 1, 5, 2, 3}, 2, {2, 1, 5, 2}},
      {"a page of another script stays", {1, 9, 3}, 9, {1, 9, 3, 9}},
  };
  for (int p = 1; p <= 4; ++p) Index(p, 0);
  Index(5, kPageEndsRun);
  // Page 9 is indexed under another key than the one it is entered with, so its earlier visit does
  // not count as the same page and is left in place.
  Index(9, 0, kKey + 1);
  for (const Case& c : cases) {
    History(c.before);
    HistoryEnter(c.page, kKey);
    EXPECT_EQ(Pages(), c.after) << c.what;
    // The choice bytes move with their pages; the new entry has none.
    for (int i = 0; i + 1 < HistoryList.count; ++i) EXPECT_EQ(HistoryList.choices[i], uint8_t(HistoryList.entries[i])) << c.what;
    EXPECT_EQ(HistoryList.choices[HistoryList.count - 1], kNoChoice) << c.what;
    // The cursor ends one past the new entry, which is the position outside a replay.
    EXPECT_EQ(HistoryList.cursor, HistoryList.count) << c.what;
  }
  // A script that is not registered gets no entry.
  History({1});
  // Key 0 stands for a script without a file-table entry.
  HistoryEnter(2, 0);
  EXPECT_EQ(Pages(), std::vector<int32_t>{1});
}

TEST_F(ReadStateTest, AFullHistoryDropsItsOldestSceneWhole) {
  // A scene is a page without kPageContinues and the continuing pages after it. With modes 0,
  // continues, continues, 0 the first three entries go, so entry 0 becomes page 103 and the count
  // is the maximum less 3, plus 1 for the new page.
  struct Case {
    const char* what;
    std::vector<uint32_t> firstModes;  // modes of entries 0.. (the rest are new scenes)
    int32_t dropped;
  } const cases[] = {
      {"a scene of one page", {0, 0}, 1},
      {"a scene of three pages", {0, kPageContinues, kPageContinues, 0}, 3},
  };
  for (const Case& c : cases) {
    // Clears the continue marks of the case before, which would otherwise make the first scene
    // longer.
    std::memset(PageIndexMode, 0, sizeof PageIndexMode);
    for (int i = 0; i < kHistoryMax; ++i) HistoryList.entries[i] = 100 + i;
    HistoryList.count = kHistoryMax;
    for (size_t i = 0; i < c.firstModes.size(); ++i) PageIndexMode[100 + i] = c.firstModes[i];
    Index(20000, 0);
    HistoryEnter(20000, kKey);
    EXPECT_EQ(HistoryList.count, kHistoryMax - c.dropped + 1) << c.what;
    EXPECT_EQ(HistoryList.entries[0], 100 + c.dropped) << c.what;
    EXPECT_EQ(HistoryList.entries[HistoryList.count - 1], 20000) << c.what;
  }
}

TEST_F(ReadStateTest, SkipAndAutoBringTheirImpliedBits) {
  // Op 0 replaces the word, 1 sets the bits and 2 clears them; the implied bits are settled
  // afterwards. Setting 0x400 adds 0x800 and 0x8, which gives 0xC08. Clearing it takes 0x800 along
  // but leaves 0x8.
  struct Case {
    uint32_t before, bits;
    int32_t op;
    uint32_t after;
  } const cases[] = {
      {0, 0x400, 1, 0xC08},                     // skip sets skipping and the start guard
      {0xC08, 0x400, 2, 0x8},                   // clearing it stops skipping, the guard stays
      {0, 0x4000000, 1, 0xC000008},             // auto likewise
      {0xC000008, 0x4000000, 2, 0x8},
      {0x1000100, 0x800, 0, 0},                 // replaced: skipping without the request goes
      {0x1000100, 0x20000, 1, 0x1020100},       // a plain bit
      {0x0C000C08, 0x0C000C00, 2, 0x8},         // skip and auto off
  };
  for (const Case& c : cases) {
    SkipWord = c.before;
    Run(ISkipSet, {IntCell(int32_t(c.bits)), IntCell(c.op)});
    EXPECT_EQ(SkipWord, c.after) << std::hex << c.before << " " << c.bits << " op " << c.op;
    Run(ISkipGet, {IntCell(30)});
    EXPECT_EQ(uint32_t(Reg[30]), c.after);
  }
  EXPECT_EQ(kSkipWordStart, 0x1000100u);
}

TEST_F(ReadStateTest, GlobalChoiceMaskOperations) {
  // Each case starts from mask 6. Ops 0 to 4 set, or, clear, and, xor: 6 without the bits of 3 is
  // 4, and 6 xor 3 is 5. Ops from 0x10 are arithmetic: 6 + 3, 6 - 3, 6 * 3, 6 / 4 and 6 % 4.
  // Dividing by 0 leaves the mask at 6, and 6 - 7 wraps round.
  struct Case {
    int32_t op, value;
    uint32_t after;
  } const cases[] = {
      {0, 3, 3},      {1, 3, 7},   {2, 3, 4},       {3, 3, 2},    {4, 3, 5},
      {0x10, 3, 9},   {0x11, 3, 3}, {0x12, 3, 18},  {0x22, 3, 18}, {0x13, 4, 1},
      {0x14, 4, 2},   {0x23, 4, 1}, {0x13, 0, 6},   {0x14, 0, 6},  {0x23, 0, 6},
      {0x11, 7, 0xFFFFFFFFu},  // wraps
  };
  for (const Case& c : cases) {
    // The record sits in slot 3 with the slots before it free, so the handler has to find it by
    // page number and not take the first slot.
    GlobalSave.choices[3] = {40, 6};
    Run(IGblSelSet, {IntCell(40), IntCell(c.op), IntCell(c.value)});
    EXPECT_EQ(GlobalSave.choices[3].mask, c.after) << "op " << c.op << " value " << c.value;
  }
  // Any other op copies the mask into the register the value names.
  GlobalSave.choices[3] = {40, 6};
  Reg[5] = 0;
  // Register -1 does not exist; the call must leave the mask alone all the same.
  Run(IGblSelSet, {IntCell(40), IntCell(99), IntCell(-1)});
  EXPECT_EQ(GlobalSave.choices[3].mask, 6u);
  Run(IGblSelSet, {IntCell(40), IntCell(99), IntCell(5)});
  EXPECT_EQ(Reg[5], 6);
  EXPECT_EQ(GlobalSave.choices[3].mask, 6u);
  // A page without a record takes the first free one; deleting frees it.
  Run(IGblSelSet, {IntCell(41), IntCell(1), IntCell(0x10000)});
  EXPECT_EQ(GlobalSave.choices[0].page, 41u);
  EXPECT_EQ(GlobalSave.choices[0].mask, 0x10000u);
  Run(IGblSelDel, {IntCell(41)});
  // Page 0 marks a free record.
  EXPECT_EQ(GlobalSave.choices[0].page, 0u);
  EXPECT_EQ(ChoiceFind(41), nullptr);
}

TEST_F(ReadStateTest, ChosenOptionsAreRecordedAndRewrittenOnlyOnChange) {
  GblWriteEnable = 1;
  History({12});
  // A choice ends the one-shot modes: both bits of 0x10001000 are cleared and the unrelated 0x100
  // stays.
  SkipWord = 0x10001000 | 0x100;
  Run(ISelSet, {IntCell(2)});
  EXPECT_EQ(HistoryList.choices[0], 2);
  ASSERT_NE(ChoiceFind(12), nullptr);
  // Option n is bit n of the mask, so option 2 gives 0x4. PageWord is not set in this test; the
  // page number comes from the history entry.
  EXPECT_EQ(ChoiceFind(12)->mask, 0x4u);
  EXPECT_EQ(SkipWord, 0x100u);
  EXPECT_EQ(IGblPending(), 1);
  // Flushing takes the pending write away, so that each case below sees only what its own choice
  // caused.
  IGblFlush();
  // Pending tells whether the mask changed. In the last case option 2 is already recorded, but
  // dropping the upper bits of 0x30004 is a change too, so the file must be written.
  struct Case {
    const char* what;
    uint32_t mask;
    int32_t option;
    uint32_t after;
    int pending;
  } const cases[] = {
      {"already recorded", 0x4, 2, 0x4, 0},
      {"a new option", 0x4, 0, 0x5, 1},
      {"the upper half is cleared", 0x30004, 2, 0x4, 1},
  };
  for (const Case& c : cases) {
    ChoiceFind(12)->mask = c.mask;
    Run(ISelSet, {IntCell(c.option)});
    EXPECT_EQ(ChoiceFind(12)->mask, c.after) << c.what;
    EXPECT_EQ(IGblPending(), c.pending) << c.what;
    IGblFlush();
  }
  // With every record in use the option is kept in the history only.
  for (int i = 0; i < kChoiceRecCount; ++i) GlobalSave.choices[i] = {uint32_t(1000 + i), 1};
  History({13});
  Run(ISelSet, {IntCell(1)});
  EXPECT_EQ(HistoryList.choices[0], 1);
  EXPECT_EQ(ChoiceFind(13), nullptr);
  EXPECT_EQ(IGblPending(), 0);
}

TEST_F(ReadStateTest, ChoiceTextTakesTheColumnOfItsRecord) {
  History({12});
  // With one entry, cursor 1 is past the end, so the colour comes from the record and not from a
  // replay.
  HistoryList.cursor = 1;
  PageWord = 12;
  // The low half holds chosen options and the high half marked ones: bit 0 is option 0 chosen, bit
  // 17 is option 1 marked. Option 40 has no bit in either half and stays normal.
  GlobalSave.choices[0] = {12, 0x00020001};  // option 0 chosen, option 1 marked
  struct Case {
    int32_t option, column;
  } const cases[] = {{0, kColChosenBefore}, {1, kColMarked}, {2, kColNormal}, {40, kColNormal}};
  for (const Case& c : cases) {
    TextColSel = kColNormal;
    Run(ISelStart, {IntCell(c.option), IntCell(0)});
    EXPECT_EQ(TextColSel, c.column) << "option " << c.option;
  }
  Run(ISelEnd, {});
  EXPECT_EQ(TextColSel, kColNormal);
  // In a replay an option other than the one chosen then is set apart.
  HistoryList.choices[0] = 1;
  // The cursor on entry 0, SeekChr and the seek bit together make this a replay of that entry,
  // where option 1 was chosen. Option 0 is therefore the other one.
  HistoryList.cursor = 0;
  SeekChr = CurChr;
  SkipWord |= kSkipSeek;
  SeekTargetEntry = 5;
  Run(ISelStart, {IntCell(0), IntCell(0)});
  EXPECT_EQ(TextColSel, kColReplayOther);
  // The target now equals the cursor, so the replay has arrived at the page it was sent to and a
  // different pair of colours applies, also for the text after the choice.
  SeekTargetEntry = 0;
  Run(ISelStart, {IntCell(0), IntCell(0)});
  EXPECT_EQ(TextColSel, kColTargetOther);
  Run(ISelEnd, {});
  EXPECT_EQ(TextColSel, kColReplayTarget);
  SkipWord &= ~kSkipSeek;
  SeekChr = nullptr;
}

TEST_F(ReadStateTest, HistoryCommandsAndTheirBounds) {
  Index(3, 0x305);  // kind 3 of icon, kind... mode bits below 0x1000 only
  // The second entry carries a page kind above its page number: 0x20000004 reads back as page 4
  // and 0x2000, the upper half of the entry, as page 4 has mode 0.
  History({3, int32_t(0x20000000u | 4)});
  Run(IHistCntGet, {IntCell(20)});
  EXPECT_EQ(Reg[20], 2);
  Run(IHistGet, {IntCell(1), IntCell(21), IntCell(22)});
  EXPECT_EQ(Reg[21], 4);
  EXPECT_EQ(Reg[22], 0x2000);
  EXPECT_EQ(HistoryList.cursor, 1);
  Run(IHistGet, {IntCell(0), IntCell(21), IntCell(22)});
  EXPECT_EQ(Reg[21], 3);
  EXPECT_EQ(Reg[22], 0x305);
  // Index 2 equals the count and is the first one out of range. A failed read gives -1 and 0 and
  // leaves the cursor on the entry read last.
  for (int32_t index : {-1, 2, 9000}) {
    Run(IHistGet, {IntCell(index), IntCell(21), IntCell(22)});
    EXPECT_EQ(Reg[21], -1) << index;
    EXPECT_EQ(Reg[22], 0) << index;
    EXPECT_EQ(HistoryList.cursor, 0) << index;
  }
  // Nothing is written outside the registers.
  Run(IHistCntGet, {IntCell(5000)});
  Run(IHistChk, {IntCell(-1)});
  Run(IHistChk, {IntCell(23)});
  EXPECT_EQ(Reg[23], 0);
  Run(IHistReset, {});
  EXPECT_EQ(HistoryList.count, 0);
}

TEST_F(ReadStateTest, RewindCutsTheHistoryBackToBeforeTheLastVisit) {
  ScrCacheReset();
  CmdTableReset();
  CmdBindAll();
  // The script is loaded only to be the running one. Its name leads to the file-table entry and so
  // to the key that the history pages are matched with.
  Put("Script/pages.qvs", ":Start\nIPageStart 3\n");
  ASSERT_NE(CurScriptId = ScrLoad("pages.qvs"), 0);
  std::strcpy(FileTable[0].name, "PAGES.QVS");  // names compare without case
  FileTable[0].key = kKey;
  for (int p : {3, 4, 5}) Index(p, 0);
  EXPECT_EQ(RunningScriptKey(), kKey);
  // For page 4 the last visit is at index 3, so 3, 4, 5 remain. The page leaves its own entry out
  // because its page start enters it again. A page not found still becomes the page word; only a
  // number outside the index changes nothing.
  struct Case {
    const char* what;
    int32_t word;
    std::vector<int32_t> after;
    int32_t pageWord;
  } const cases[] = {
      {"the last visit and what follows go", 4, {3, 4, 5}, 4},
      {"a page kind in the word is kept from the entry", int32_t(0x30000004u), {3, 4, 5}, 4},
      {"a page not in the history", 9, {3, 4, 5, 4, 5}, 9},
      {"no page", -1, {3, 4, 5, 4, 5}, -1},
      {"outside the index", 48000, {3, 4, 5, 4, 5}, 77},
  };
  for (const Case& c : cases) {
    History({3, 4, 5, 4, 5});
    // A value that no case passes in, so that an untouched page word can be told from a written
    // one.
    PageWord = 77;
    Run(IHistRewind, {IntCell(c.word)});
    EXPECT_EQ(Pages(), c.after) << c.what;
    EXPECT_EQ(PageWord, c.pageWord) << c.what;
  }
  ScrCacheReset();
}

TEST_F(ReadStateTest, PageStartStopsSkippingAtUnreadPagesAsAsked) {
  Index(30, 0);
  // 0x20000 stops at an unread page whatever came before it. 0x40000 stops only on the step from a
  // read page to an unread one, so skipping goes on through a row of unread pages.
  struct Case {
    const char* what;
    uint32_t stops;
    int32_t previousRead, read;
    bool stopped;
  } const cases[] = {
      {"unread, stop on unread", 0x20000, 1, 0, true},
      {"read, stop on unread", 0x20000, 0, 1, false},
      {"read then unread", 0x40000, 1, 0, true},
      {"unread then unread", 0x40000, 0, 0, false},
      {"no stop asked", 0, 1, 0, false},
  };
  for (const Case& c : cases) {
    SkipWord = 0x100 | c.stops;
    // Goes through ISkipApply so that 0x800 and the guard bit are set along with 0x400, as they
    // are for a script.
    ISkipApply(0x400, 1);
    // Page start moves this value to PageReadPrev before it looks up the new page, so it stands
    // for the page before.
    PageReadState = c.previousRead;
    // Page 30 is bit 30 of the first word.
    GlobalSave.readBits[0] = c.read ? 1u << 30 : 0;
    Run(IPageStart, {IntCell(30)});
    EXPECT_EQ((SkipWord & 0xC00) == 0, c.stopped) << c.what;
    EXPECT_EQ(PageReadPrev, c.previousRead) << c.what;
    EXPECT_EQ(PageReadState, c.read) << c.what;
    EXPECT_EQ(PageWord, 30) << c.what;
  }
  // The one-shot skip ends at the next page start and its keys are dropped.
  MsgInputMask[kMaskOneShotSkip] = 0x10;
  ActionWords.Down = 0x11;
  // No stop bit is set, so an unread page alone would not end skipping here; the 0x1000 bit does.
  // The guard bit 0x8 goes as well, and of the keys only the masked 0x10 is taken out of 0x11.
  SkipWord = 0x1000 | 0xC08 | 0x100;
  Run(IPageStart, {IntCell(30)});
  EXPECT_EQ(SkipWord, 0x100u);
  EXPECT_EQ(ActionWords.Down, 0x1u);
}

TEST_F(ReadStateTest, PageStartTurnsTheNamePlateOnForANewSceneOnly) {
  Index(31, 0);
  Index(32, kPageContinues);
  NamePlateFlags = 0x63;
  TextDrawOffset[1][0] = 9;
  // The continuing page runs first, because a new scene clears the offset that has to survive
  // here. From 0x63 the bits 0x60 go, 0x10 comes and the low two stay; a new scene sets the flags
  // to 1.
  Run(IPageStart, {IntCell(32)});
  EXPECT_EQ(NamePlateFlags, 0x13u);
  EXPECT_EQ(TextDrawOffset[1][0], 9);
  Run(IPageStart, {IntCell(31)});
  EXPECT_EQ(NamePlateFlags, 1u);
  EXPECT_EQ(TextDrawOffset[1][0], 0);
  // Out of range: nothing opens.
  PageWord = kNoPage;
  Run(IPageStart, {IntCell(48000)});
  EXPECT_EQ(PageWord, kNoPage);
}

// A save made on a page that entered nothing in the history (its script is
// not registered) must not lose the last entry of another page on loading.
TEST_F(ReadStateTest, ALoadTakesBackOnlyThePagesOwnEntry) {
  ScrCacheReset();
  CmdTableReset();
  CmdBindAll();
  Put("Script/pages.qvs", ":Start\nIPageStart 3\n@10 = 1\n:Walk\nWait 1\nJump \"Walk\"\n");
  std::strcpy(FileTable[0].name, "pages.qvs");
  FileTable[0].key = kKey;
  FileTableCount = 1;
  // Needs the file-table entry and its count in place, since the index is built from the scripts
  // listed there. It supplies the code offset of page 3 used below.
  IPageIndexBuild();
  const int id = ScrLoad("pages.qvs");
  ASSERT_NE(id, 0);
  CurScriptId = id;
  CurChr->scriptId = id;
  PageCodeOffset = PageIndexOffset[3];
  // Both histories end in page 3. With page word 3 that entry is removed on loading, as the page
  // start will add it again; with page word 7 it belongs to another page, so both entries stay.
  struct Case {
    const char* what;
    int32_t pageWord;
    int32_t countAfter;
  } const cases[] = {{"the page's own entry", 3, 1}, {"a page without an entry", 7, 2}};
  for (const Case& c : cases) {
    History({5, 3});
    PageWord = c.pageWord;
    SnapTake(0);
    std::vector<uint8_t> block(SaveSnapshot, SaveSnapshot + kSaveSnapshotSize);
    SnapImage* image = SnapImageNew();
    ASSERT_EQ(SnapDecode(block.data(), image), 1) << c.what;
    ASSERT_EQ(SnapRestore(*image), 1) << c.what;
    SnapImageFree(image);
    EXPECT_EQ(HistoryList.count, c.countAfter) << c.what;
  }
  ScrCacheReset();
}

class PageEndTest : public ReadStateTest {
 protected:
  void SetUp() override {
    ReadStateTest::SetUp();
    // Window 2 is tied to message id 60, the operand that Frame passes, so the handler has to find
    // the window by its id.
    MsgWin[2].f[kMsgId] = 60;
    MsgKeyStatus = 0xCF;
    MsgInputMask[kMaskPage] = 0x10;
    MsgInputMask[kMaskOneShotAuto] = 0x20;
    PageWord = 33;
    SkipWord = 0x100;
  }
  // One frame of the page end. The handler is called afresh each time and keeps its progress in
  // the window fields and globals: kVMWait means call again next frame, kVMYield that the page is
  // over. The page key is read from RepeatSlow, the auto key from Down.
  uint32_t Frame(uint32_t repeatSlow = 0, uint32_t down = 0) {
    ActionWords.RepeatSlow = repeatSlow;
    ActionWords.Down = down;
    return Run(IPageEnd, {IntCell(60)});
  }
};

TEST_F(PageEndTest, ThePageKeyEndsThePageAndAHeldKeyMustBeLetGoFirst) {
  EXPECT_EQ(Frame(), kVMWait);
  EXPECT_EQ(MsgWin[2].f[kMsgIconShown], 1);
  EXPECT_EQ(CurChr->msgWin, 2);
  // Page 33 is bit 1 of the second word, 33 being 32 + 1.
  EXPECT_EQ(GlobalSave.readBits[1], 1u << 1);  // read from the page end on
  EXPECT_EQ(Frame(), kVMWait);
  EXPECT_EQ(Frame(0x10), kVMYield);
  EXPECT_EQ(PageWord, kNoPage);
  EXPECT_EQ(MsgWin[2].f[kMsgIconShown], 0);
  // A key already down when the wait begins turns no page until it is up.
  PageWord = 33;
  EXPECT_EQ(Frame(0x10), kVMWait);
  // The pause field holds the page while the key stays down. Only a frame with the key up clears
  // it, and the press after that ends the page.
  EXPECT_EQ(MsgWin[2].f[kMsgPause], 1);
  EXPECT_EQ(Frame(0x10), kVMWait);
  EXPECT_EQ(Frame(0), kVMWait);
  EXPECT_EQ(MsgWin[2].f[kMsgPause], 0);
  EXPECT_EQ(Frame(0x10), kVMYield);
}

TEST_F(PageEndTest, SkipAutoAndNoWaitEndings) {
  ISkipApply(0x400, 1);
  EXPECT_EQ(Frame(), kVMYield);
  EXPECT_EQ(PageWord, kNoPage);
  // With skip still on, the waits below would end in their first frame.
  ISkipApply(0x400, 2);
  // Wait 0 ends the page without a frame.
  PageWord = 33;
  VMStatus = 0;
  CallHandler(IPageEnd, {IntCell(60), IntCell(0)});
  EXPECT_EQ(VMStatus, 0u);
  EXPECT_EQ(PageWord, kNoPage);
  // Auto: the page ends once the delay for unread text has passed.
  PageWord = 33;
  // The delay of 48 is reached on the third frame, so two frames wait and the third yields. The
  // counter has to start at 0 for that.
  MsgCfg.autoDelay[0] = 48;
  ISkipApply(0x4000000, 1);
  AutoAdvanceMs = 0;
  EXPECT_EQ(Frame(), kVMWait);
  EXPECT_EQ(MsgWin[2].f[kMsgIconShown], 1);
  EXPECT_EQ(Frame(), kVMWait);
  EXPECT_EQ(Frame(), kVMYield);
  // The auto key stops auto and the page waits for the page key again.
  PageWord = 33;
  // The delay has already passed by now, so the wait in the next frame shows that auto is really
  // off and not just counting.
  EXPECT_EQ(Frame(0, 0x20), kVMWait);
  EXPECT_EQ(SkipWord & 0x0C000000u, 0u);
  EXPECT_EQ(Frame(), kVMWait);
  EXPECT_EQ(Frame(0x10), kVMYield);
}

TEST_F(PageEndTest, HiddenWindowsHoldThePage) {
  MsgHideWords.count = 1;
  MsgHideWords.hidden = 1;
  // The page key is down, yet the page stays: the press is spent on the hidden windows and leaves
  // the pause set, so the key must come up before it can turn the page.
  EXPECT_EQ(Frame(0x10), kVMWait);
  EXPECT_EQ(PageWord, 33);
  EXPECT_EQ(MsgWin[2].f[kMsgPause], 1);  // the click that shows them again turns no page
  // An exempt window does not wait for them.
  MsgWin[2].f[kMsgFlags] = int32_t(0x80000000u);
  EXPECT_EQ(Frame(), kVMWait);
  EXPECT_EQ(Frame(), kVMWait);
  EXPECT_EQ(MsgWin[2].f[kMsgPause], 0);
  EXPECT_EQ(Frame(0x10), kVMYield);
  MsgHideWords = {};
}

TEST_F(PageEndTest, TheIconIsPlacedFromTheCursorTheCharacterAndTheOffsets) {
  // The character has the same number as the message id, which is how the icon finds its position.
  ChrRec* chr = ChrAlloc(60);
  ASSERT_NE(chr, nullptr);
  chr->x = 100;
  chr->y = 200;
  int32_t* f = MsgWin[2].f;
  f[kMsgCursorX] = 30, f[kMsgCursorY] = 40, f[kMsgWaitPosX] = 5, f[kMsgWaitPosY] = 6;
  PageIndexMode[33] = 0x300;
  // With no flags the icon is at character plus cursor, 100 + 30 and 200 + 40. 0x1 and 0x100 add
  // the offsets 5 and 6, 0x2 and 0x200 leave the cursor out, and 0x4 and 0x400 leave the character
  // out.
  struct Case {
    int32_t flags, x, y;
  } const cases[] = {{0, 130, 240}, {0x1 | 0x100, 135, 246}, {0x2 | 0x200, 100, 200}, {0x4 | 0x400, 30, 40}};
  for (const Case& c : cases) {
    f[kMsgWaitPosMode] = c.flags;
    // The icon is placed when it is first shown, so it is hidden again to have each case place it
    // anew.
    f[kMsgIconShown] = 0;
    Frame();
    EXPECT_EQ(f[kMsgIconX], c.x) << c.flags;
    EXPECT_EQ(f[kMsgIconY], c.y) << c.flags;
    EXPECT_EQ(f[kMsgIconKind], 3) << c.flags;
  }
}

TEST_F(PageEndTest, TheInTextPageWaitTakesTheIconKindOfThePage) {
  PageIndexMode[33] = 0x500;
  // This wait has no message id operand; it takes the window of the current character.
  CurChr->msgWin = 2;
  Run(PageWaitRun, {});
  EXPECT_EQ(MsgWin[2].f[kMsgIconKind], 5);
  PageWord = kNoPage;
  // Hidden again so that the second wait sets the kind anew. With no page open there is no mode to
  // read and the kind is 0, where mode 0x500 gave 5.
  MsgWin[2].f[kMsgIconShown] = 0;
  Run(PageWaitRun, {});
  EXPECT_EQ(MsgWin[2].f[kMsgIconKind], 0);
}

}  // namespace
