// The page snapshot's layout, its take and restore in one process, and the
// file table with the page index it names scripts through.
#include "saves/snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/effect_params.h"
#include "graphics/loader.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"
#include "saves/file_table.h"
#include "saves/load.h"
#include "saves/page_state.h"
#include "graphics/surface_commands.h"
#include "script/command_table.h"
#include "sound/sound_front.h"
#include "text/message_window.h"
#include "script/script_cache.h"
#include "sim/autodb.h"
#include "sim/chips.h"
#include "sim/event_board.h"
#include "tests/saves/save_fixture.h"
#include "text/layout_escapes.h"

namespace {

// Offsets and sizes as the stored format has them.
TEST(SnapshotLayout, SectionsTileTheBlockAtTheirStoredOffsets) {
  // Each row is one section, in block order. The rows leave no gaps: 28 + 512 = 540, which is
  // where the third section begins. A stored block is read by these numbers, so the table spells
  // them out as literals instead of taking them from the constants under test.
  struct Expect {
    int offset, size;
  } const expected[] = {{0, 28},          {28, 512},      {540, 2048},     {2588, 12288},  {14876, 83968},
                        {98844, 408},     {99252, 32000}, {131252, 8000},  {139252, 4},    {139256, 12},
                        {139268, 19072},  {158340, 276},  {158616, 48},    {158664, 532},  {159196, 32},
                        {159228, 8},      {159236, 16},   {159252, 4},     {159256, 4},    {159260, 58752},
                        {218012, 204},    {218216, 8000}, {226216, 4320},  {230536, 4760}, {235296, 4},
                        {235300, 16},     {235316, 1040}, {236356, 32400}, {268756, 32400}};
  // A section added to or dropped from SnapSections stops the build here, so the loop below can't
  // run past the end of the shorter table.
  static_assert(std::size(expected) == kSnapSectionCount);
  int at = 0;
  for (int i = 0; i < kSnapSectionCount; ++i) {
    EXPECT_EQ(SnapSections[i].offset, expected[i].offset) << SnapSections[i].name;
    EXPECT_EQ(SnapSections[i].size, expected[i].size) << SnapSections[i].name;
    // The running sum catches a gap or an overlap between neighbours, and after the loop it must
    // equal the size of the whole block.
    EXPECT_EQ(SnapSections[i].offset, at) << SnapSections[i].name;
    at += SnapSections[i].size;
  }
  EXPECT_EQ(at, kSaveSnapshotSize);
}

// Shared fixture for the snapshot tests. The state under test lives in globals, so a test that
// skipped these resets would see the scripts, surfaces and characters that the one before it left
// behind.
class SnapshotTest : public SaveTest {
 protected:
  // The base fixture is set up first, and the module resets follow. Commands are bound only after
  // the command table has been emptied, since tests look up their handlers there by name.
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
    ThumbReset();
    ExtPrmReset();
    DXGLsurfReset();
    DXGLloaderReset();
    ChipReset();
    AutoDBReset();
    EvtReset();
    LayoutEscapesReset();
    // Page 3 starts without a second argument and page 4 with a 1, which gives the index tests two
    // different modes to tell apart. The Walk loop gives a character's script a position of its
    // own, away from any page start.
    Put("Script/pages.qvs",
        ":Start\nIPageStart 3\n@10 = 1\nIPageStart 4, 1\n@11 = 1\n:Walk\nWait 1\nJump \"Walk\"\n");
    // OpenPage writes through ChrTable[kChrMain], so the main character has to exist before any
    // test body runs.
    ASSERT_NE(ChrAlloc(kChrMain), nullptr);
  }
  void TearDown() override {
    ScrCacheReset();
    TasksReset();
    FileTableReset();
    SnapReset();
    PageStateReset();
    DXGLsurfReset();
    DXGLloaderReset();
    ChipReset();
    AutoDBReset();
    EvtReset();
    LayoutEscapesReset();
    SaveTest::TearDown();
  }
  // Takes the first entry whose key is 0, which marks it as free. The key is the id plus one, so
  // Register(1, ...) stores key 2, and that is why the tests below expect numbers one higher than
  // they registered. With no free entry it does nothing.
  static void Register(int id, const char* name) {
    for (FileTableEntry& e : FileTable)
      if (!e.key) {
        e.key = uint32_t(id) + 1;
        std::strcpy(e.name, name);
        ++FileTableCount;
        return;
      }
  }
  // The main task inside pages.qvs with page 3 open at its page start.
  int OpenPage() {
    // Call IPageIndexBuild first: the page's code offset is copied from PageIndexOffset[3], which
    // means nothing until the index has been built. Returns the loaded script's id for label
    // lookups.
    const int id = ScrLoad("pages.qvs");
    // EXPECT rather than ASSERT, because a googletest ASSERT returns without a value and so can't
    // be used in a function that returns an int.
    EXPECT_NE(id, 0);
    CurScriptId = id;
    CurTask = kChrMain;
    ChrTable[kChrMain]->scriptId = id;
    PageWord = 3;
    PageCodeOffset = PageIndexOffset[3];
    return id;
  }
};

// Covers both sources of the index: scanning the registered scripts, then reading a whole index
// file. missing.qvs is registered but never written by this test, and the build still has to
// succeed.
TEST_F(SnapshotTest, ThePageIndexIsRebuiltFromTheRegisteredScripts) {
  Register(1, "pages.qvs");
  Register(2, "missing.qvs");
  // One byte short and filled with 0xFF: had the file been accepted, the entries for pages 3 and 4
  // would hold 0xFFFFFFFF instead of the scanned values.
  Put("ScrBin/PageInfo", std::vector<uint8_t>(kPageInfoSize - 1, 0xFF));  // a size that is not the index's
  ASSERT_EQ(IPageIndexBuild(), 1);
  // The index names a script by its file table key, so id 1 shows up as 2.
  EXPECT_EQ(PageIndexScript[3], 2u);
  EXPECT_EQ(PageIndexMode[3], 0u);
  EXPECT_EQ(PageIndexScript[4], 2u);
  EXPECT_EQ(PageIndexMode[4], 1u);
  EXPECT_GT(PageIndexOffset[4], PageIndexOffset[3]);
  uint32_t mode = 0;
  // The index stores an offset within the script, while callers get a VM position. IPageCodePos
  // does the conversion and hands the mode back through the pointer.
  EXPECT_EQ(IPageCodePos(4, &mode), VMPosFromOffset(PageIndexOffset[4]));
  EXPECT_EQ(mode, 1u);
  // No script starts page 5, so the answer is 0. The mode pointer may be null.
  EXPECT_EQ(IPageCodePos(5, nullptr), 0);
  EXPECT_EQ(ScrSlotFind("pages.qvs"), 0);  // a script the scan loaded goes again

  // A whole index file is taken as it stands.
  std::vector<uint8_t> info(kPageInfoSize, 0);
  // An 8-byte head is followed by three arrays of 32-bit words: script keys, offsets and modes.
  // The second starts at 8 + 4 * 48000 = 192008 and the third another 192000 bytes on, at 384008.
  // Page 7 gets a different value in each, so mixed-up arrays would show.
  SetWord(info.data() + 8 + 4 * 7, 9);
  SetWord(info.data() + 192008 + 4 * 7, 64);
  SetWord(info.data() + 384008 + 4 * 7, 0x20000);
  Put("ScrBin/PageInfo", info);
  ASSERT_EQ(IPageIndexBuild(), 1);
  EXPECT_EQ(PageIndexScript[7], 9u);
  EXPECT_EQ(PageIndexOffset[7], 64u);
  EXPECT_EQ(PageIndexMode[7], 0x20000u);
  // The file replaces the index rather than adding to it: page 3, found by the earlier scan, is
  // gone because the file holds 0 for it.
  EXPECT_EQ(PageIndexScript[3], 0u);
}

// Each mask bit picks a comparison for one value word, and an entry must pass all the chosen ones.
// In the last case 10 has to be both equal and not below: entry 1 with 20 passes the second test
// but fails the first, so only entry 0 counts.
TEST_F(SnapshotTest, MaskTestOfTheFileTable) {
  Register(5, "a.bmp");
  Register(6, "b.bmp");
  FileTable[0].valuesA[0] = 10, FileTable[0].valuesA[1] = 0x6;
  FileTable[1].valuesA[0] = 20, FileTable[1].valuesA[1] = 0x1;
  struct Case {
    uint32_t mask;
    int32_t v0, v1;
    int32_t count, first;
  } const cases[] = {
      {0, 0, 0, 2, 0},              // mask 0: every used entry
      {0x1, 20, 0, 1, 1},           // equal
      {0x100, 20, 0, 1, 0},         // not equal
      {0x10000, 15, 0, 1, 1},       // not below
      {0x2000000, 0, 0x4, 1, 0},    // some bit in common
      {0x1 | 0x10000, 10, 0, 1, 0},
  };
  for (const Case& c : cases) {
    const int32_t v[8] = {c.v0, c.v1};
    EXPECT_EQ(IFileMatch(c.mask, v), c.count) << std::hex << c.mask;
    EXPECT_EQ(IFileFind(c.mask, v, 0), c.first) << std::hex << c.mask;
    // The last argument picks the n-th match, counted from 0. Asking for match number count is
    // therefore one too many and gives -1.
    EXPECT_EQ(IFileFind(c.mask, v, c.count), -1) << std::hex << c.mask;
  }
  // Names are looked up by key, not by table position: id 6 was stored as key 7, and no entry has
  // key 8.
  EXPECT_STREQ(IFileName(7), "b.bmp");
  EXPECT_EQ(IFileName(8), nullptr);
}

// A character listed for the snapshot may have no record, or a script that isn't loaded. The take
// must still succeed and write fixed values for them, not whatever the block held before.
TEST_F(SnapshotTest, EmptyCharacterEntriesAndAMissingScriptPosition) {
  Register(1, "pages.qvs");
  IPageIndexBuild();
  OpenPage();
  // List entries hold the character number plus one, the same shift as the file table keys.
  SnapChrList[0] = 8 + 1;   // no record
  SnapChrList[1] = 9 + 1;   // a record whose script is not loaded
  ChrRec* c = ChrAlloc(9);
  std::strcpy(c->scriptName, "gone.qvs");
  c->codePos = 5;
  SnapTake(0);
  // Entry 0 belongs to character 8, which has no record: its words are all 0 but word 3, which is
  // all ones.
  const uint8_t* e0 = SaveSnapshot + kSnapChrOffset;
  for (int w = 0; w < kSnapChrEntryWords; ++w) EXPECT_EQ(Word({e0 + 4 * w, e0 + 4 * w + 4}, 0), w == 3 ? 0xFFFFFFFFu : 0u) << w;
  // An entry is 328 bytes, so this is word 48 of the second one, the script position of character
  // 9. Its script can't be found, so all ones is stored in place of the live value 5.
  EXPECT_EQ(Word({e0 + 328 + 48 * 4, e0 + 328 + 48 * 4 + 4}, 0), 0xFFFFFFFFu);
  // No chip has been made, so the whole chip section has to come out as zeros.
  for (int i = 0; i < kSnapChipWords * 4; ++i) ASSERT_EQ(SaveSnapshot[kSnapChipOffset + i], 0) << i;
  EXPECT_EQ(SnapValid, 1);
}

// The second take passes 1, the mode that page 4 has in the index. Register 10 and the page number
// stay as page 3 stored them, while the history count moves on to 2.
TEST_F(SnapshotTest, APageThatContinuesItsSceneKeepsTheEarlierPagesState) {
  Register(1, "pages.qvs");
  IPageIndexBuild();
  OpenPage();
  Reg[10] = 111;
  HistoryList.count = 1;
  SnapTake(0);
  Reg[10] = 222;
  HistoryList.count = 2;
  PageWord = 4;
  SnapTake(1);
  EXPECT_EQ(Word({SaveSnapshot + kSnapRegsOffset + 40, SaveSnapshot + kSnapRegsOffset + 44}, 0), 111u);
  EXPECT_EQ(Word({SaveSnapshot + kSnapPageOffset + 8, SaveSnapshot + kSnapPageOffset + 12}, 0), 3u);
  EXPECT_EQ(Word({SaveSnapshot + kSnapHistoryCountOffset, SaveSnapshot + kSnapHistoryCountOffset + 4}, 0), 2u);
  HistoryList.count = 3;
  // With 0x10000 not even the history count is taken: the live count is 3 and the block keeps 2.
  SnapTake(0x10000);
  EXPECT_EQ(Word({SaveSnapshot + kSnapHistoryCountOffset, SaveSnapshot + kSnapHistoryCountOffset + 4}, 0), 2u);
}

// Fills many sections, changes the live game, restores, and takes a second block to compare byte
// by byte. A field that is stored but not restored, or restored wrongly, shows up as a difference
// unless its live value happens to match.
TEST_F(SnapshotTest, TakeDecodeRestoreTakeAgainGivesTheSameBlock) {
  Register(1, "pages.qvs");
  IPageIndexBuild();
  const int id = OpenPage();
  // Every register gets a different value, some of them negative, so a shifted or shortened copy
  // can't pass. The last one, Reg[1999], is 5997 - 1000 = 4997.
  for (int i = 0; i < 2000; ++i) Reg[i] = i * 3 - 1000;
  ASSERT_EQ(DXGLmakeSurf(1001, 800, 600, kSurfHeap), 1);
  SnapChrList[0] = 6 + 1;
  ChrRec* c = ChrAlloc(6);
  c->x = 77, c->y = -5, c->srcSurf = 4, c->clipIndex = 2, c->effect = 3;
  CurScriptId = id;
  ChrStartScript(6, "pages.qvs", LabelFind(id, "Walk", 0));
  c->prmRec = ExtPrmAlloc(6);
  ExtPrmRecord(uint32_t(c->prmRec))->params[4] = 99;
  // One frame is already on the main task's stack. The take stores the resume point on top of it,
  // so the block has to hold both.
  CallStackDepth[50] = 1;  // the main task's stack
  std::strcpy(CallStack[50][0].scriptName, "pages.qvs");
  CallStack[50][0].offset = 8;
  HistoryList.count = 1;
  HistoryList.entries[0] = 3;
  SnapTake(0);
  // Kept as a copy, because the second SnapTake below writes over SaveSnapshot.
  std::vector<uint8_t> first(SaveSnapshot, SaveSnapshot + kSaveSnapshotSize);

  // The live game moves on.
  for (int i = 0; i < 2000; ++i) Reg[i] = 0;
  ChrFree(6);
  CallStackDepth[50] = 0;

  // A load runs in stages. SnapDecode checks the block and fills the image, SnapRestore puts the
  // image into the live game, and SnapFinishRestore comes last. The image belongs to the caller
  // and is no longer needed by the final stage.
  SnapImage* image = SnapImageNew();
  ASSERT_EQ(SnapDecode(first.data(), image), 1);
  ASSERT_EQ(SnapRestore(*image), 1);
  SnapImageFree(image);
  SnapFinishRestore();
  EXPECT_EQ(Reg[1999], 1999 * 3 - 1000);
  ASSERT_NE(ChrTable[6], nullptr);
  EXPECT_EQ(ChrTable[6]->x, 77);
  EXPECT_EQ(ChrTable[6]->codePos, LabelFind(id, "Walk", 0));
  EXPECT_EQ(ExtPrmRecord(uint32_t(ChrTable[6]->prmRec))->params[4], 99);
  EXPECT_EQ(CallStackDepth[50], 1u);  // the resume point is off the stack again
  // The main task resumes at the start of page 3, not at the position it had when the block was
  // taken.
  EXPECT_EQ(ChrTable[kChrMain]->codePos, VMPosFromOffset(PageIndexOffset[3]));
  // The page's own history entry comes back with its page start.
  EXPECT_EQ(HistoryList.count, 0);
  // Stands in for the page start, which doesn't run here. Without it the history count of the
  // second block would be 0 against 1 in the first.
  HistoryList.count = 1;
  SnapTake(0);
  // The live record is marked changed by the restore; the rest is as taken.
  const int changed = kSnapChrOffset + 24 * 4;
  std::vector<uint8_t> second(SaveSnapshot, SaveSnapshot + kSaveSnapshotSize);
  // Only one byte is evened out, the low byte of word 24 in the first character entry. The other
  // three bytes of that word still have to match.
  second[changed] = first[changed];
  for (int i = 0; i < kSaveSnapshotSize; ++i) ASSERT_EQ(second[i], first[i]) << "offset " << i;
}

// Each case spoils one word of a good block, and SnapDecode must turn it down before any of it
// reaches the live game.
TEST_F(SnapshotTest, ABlockThatFailsItsChecksIsRefusedWithTheGameUntouched) {
  Register(1, "pages.qvs");
  IPageIndexBuild();
  OpenPage();
  SnapTake(0);
  std::vector<uint8_t> good(SaveSnapshot, SaveSnapshot + kSaveSnapshotSize);
  // Most values lie just past a limit: pages run from 0 to 47999, and each call stack has 32
  // frames of 36 bytes, a 32-byte script name followed by an offset. Stack 50 is the main task's,
  // so its depth can't be 0, as the resume point must be there. 0x78787878 is "xxxx" and turns
  // "pages.qvs" into "xxxxs.qvs", a script that doesn't exist.
  struct Case {
    const char* what;
    int offset;
    uint32_t value;
  } const cases[] = {
      {"surface log count", kSnapSurfCountsOffset + 8, 5},
      {"history count", kSnapHistoryCountOffset, 8001},
      {"page number", kSnapPageOffset + 8, 48000},
      {"hide list count", kSnapMsgHideOffset + 256, 33},
      {"call-stack depth", kSnapCallDepthOffset + 4 * 7, 33},
      {"no resume point", kSnapCallDepthOffset + 4 * 50, 0},
      {"resume script", kSnapCallStackOffset + 36 * (50 * 32), 0x78787878},
      {"resume position", kSnapCallStackOffset + 36 * (50 * 32) + 32, 0x7FFFFFF8},
  };
  // Set after the take, so a decode that wrote the stored registers to the live ones would put the
  // earlier value back.
  Reg[5] = 42;
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    SetWord(bad.data() + c.offset, c.value);
    SnapImage* image = SnapImageNew();
    EXPECT_EQ(SnapDecode(bad.data(), image), 0) << c.what;
    SnapImageFree(image);
    EXPECT_EQ(Reg[5], 42) << c.what;
  }
}

// The command gives only "bgm1", while the table holds the path with folder and extension, so the
// recorded key shows that the name was resolved first. The numbers are kept without the text
// argument between them, which puts the 90 in values[4].
TEST_F(SnapshotTest, PageMusicIsRecordedByItsFileTableKeyOrCleared) {
  Put("Sound/bgm1.wav", std::string("RIFF"));
  Put("Sound/bgm2.wav", std::string("RIFF"));
  Register(30, "Sound\\bgm1.wav");
  CmdRunFn play = CmdTable[CmdFind("IMPlay")].run;
  ASSERT_EQ(CallHandler(play, {IntCell(5), Text(1000, "bgm1"), IntCell(1), IntCell(2), IntCell(80), IntCell(90)}), 0);
  EXPECT_EQ(PageMusic.fileId, 31);
  EXPECT_EQ(PageMusic.kind, 3);
  EXPECT_EQ(PageMusic.values[0], 5);
  EXPECT_EQ(PageMusic.values[4], 90);
  // bgm2.wav exists on disk but isn't registered. The command still returns 0, and the record of
  // the earlier music must be cleared or a load would bring back the wrong track.
  ASSERT_EQ(CallHandler(play, {IntCell(5), Text(1000, "bgm2"), IntCell(1), IntCell(2), IntCell(80), IntCell(90)}), 0);
  EXPECT_EQ(PageMusic.fileId, 0);  // a file the table does not know
  EXPECT_EQ(PageMusic.kind, 0);
  SndFrontReset();
}

TEST_F(SnapshotTest, AClipIndexBeyondTheTableDrawsAsEntryZero) {
  Register(1, "pages.qvs");
  IPageIndexBuild();
  OpenPage();
  SnapChrList[0] = 6 + 1;
  ChrAlloc(6)->clipIndex = 3;
  SnapTake(0);
  // Word 27 of the entry is the clip index. Unlike the damaged counts above, a value out of range
  // here doesn't refuse the block. The live index was 3, so the 0 at the end can only come from
  // the fallback.
  SetWord(SaveSnapshot + kSnapChrOffset + 27 * 4, 4000);
  ChrFree(6);
  SnapImage* image = SnapImageNew();
  ASSERT_EQ(SnapDecode(SaveSnapshot, image), 1);
  ASSERT_EQ(SnapRestore(*image), 1);
  SnapImageFree(image);
  ASSERT_NE(ChrTable[6], nullptr);
  EXPECT_EQ(ChrTable[6]->clipIndex, 0);
}

// Three outcomes: 0 when no page has been taken, 1 with the stored picture left alone when
// register 160 is 0, and 1 with a new picture when it is set.
TEST_F(SnapshotTest, SaveThumbNeedsAPageAndRegister160) {
  EXPECT_EQ(ISaveThumb(), 0);  // no page start yet
  Register(1, "pages.qvs");
  IPageIndexBuild();
  OpenPage();
  SnapTake(0);
  ASSERT_EQ(DXGLmakeSurf(1001, 800, 600, kSurfHeap), 1);
  // A uniform fill stays the same when scaled down, so the first and last bytes of the thumbnail
  // are enough to show that it was written to both ends.
  std::memset(DXGLSurfTable[1001]->pixels, 0xFF, size_t(DXGLSurfTable[1001]->byteSize));
  Reg[160] = 0;
  EXPECT_EQ(ISaveThumb(), 1);
  EXPECT_EQ(SaveSnapshot[kSnapThumbOffset], 0);  // unchanged
  Reg[160] = 1;
  Reg[1502] = 1;  // the windows stay: the thumbnail comes from the page as it is
  EXPECT_EQ(ISaveThumb(), 1);
  EXPECT_EQ(SaveSnapshot[kSnapThumbOffset], 0xFF);
  EXPECT_EQ(SaveSnapshot[kSnapThumbOffset + kSnapThumbSize - 1], 0xFF);
}

TEST_F(SnapshotTest, ALoggedSurfaceWithoutAKeyTakesTheKeyOfItsRecordedName) {
  Register(1, "pages.qvs");
  Register(20, "Graph\\over.png");  // not a BMP or FBX
  Register(21, "Graph\\OVER.bmp");
  IPageIndexBuild();
  OpenPage();
  SnapSurfList[0] = 5 + 1;
  // Operation 0 makes the surface and has no file key. Its key has to be found from the name
  // logged for it.
  SnapSurfOpCount[0] = 2;
  SnapSurfOps[0][0] = SnapSurfOp{{100, 50, 0, kNoColourKey, 0, 0}};
  SnapSurfFileId[0][1] = 0xFFFFFFFFu;  // a colour filter
  SurfNameLogClear(5);
  SurfNameLogWrite(5, 0, "Graph\\over.bmp");
  SurfNameLogWrite(5, 1, "over.bmp");
  SnapTake(0);
  // Id 21 gives key 22. The match ignores case, and it passes over the PNG of the same base name
  // although that is registered earlier.
  EXPECT_EQ(Word({SaveSnapshot + kSnapSurfIdsOffset, SaveSnapshot + kSnapSurfIdsOffset + 4}, 0), 22u);
  // The colour filter keeps its all-ones marker. A name is logged for it too, but that must not
  // turn it into a file.
  EXPECT_EQ(Word({SaveSnapshot + kSnapSurfIdsOffset + 4, SaveSnapshot + kSnapSurfIdsOffset + 8}, 0), 0xFFFFFFFFu);
  SurfNameLogClear(5);
}

// Row 1 of the text offsets belongs to the page and is cleared, while row 0 belongs to the backlog
// and has to survive. The voice record, the read state and four bits of SkipWord are cleared as
// well.
TEST_F(SnapshotTest, PageResetStartsThePageStateAfresh) {
  TextDrawOffset[0][0] = 7;
  TextDrawOffset[1][0] = 5, TextDrawOffset[1][1] = 6;
  LastVoice.valid = 1;
  PageReadState = 1;
  SkipWord = 0x0C000C00;
  ASSERT_EQ(CallHandler(CmdTable[CmdFind("IPageReset")].run, {}), 0);
  EXPECT_EQ(TextDrawOffset[1][0], 0);
  EXPECT_EQ(TextDrawOffset[1][1], 0);
  EXPECT_EQ(TextDrawOffset[0][0], 7);  // the backlog's stays
  EXPECT_EQ(LastVoice.valid, 0);
  EXPECT_EQ(PageReadState, 0);
  EXPECT_EQ(SkipWord & 0x0C000C00u, 0u);
  // The command leaves row 0 alone, so the test puts it back itself.
  TextDrawOffset[0][0] = 0;
}

// The slot travels in LoadRequestSlot and the pending word says only that a load is due. If 0x30
// were merged into the word, bits 4 and 5 would be set and the comparison below would fail.
TEST_F(SnapshotTest, LoadRequestsLeaveTheLastAndMinusOnePostsTheSystemEvent) {
  VMPendingWord = 0;
  ASSERT_EQ(CallHandler(ILoad, {IntCell(3)}), 0);
  EXPECT_EQ(VMPendingWord, kPendingLoad);
  EXPECT_EQ(LoadRequestSlot, 3);
  ASSERT_EQ(CallHandler(ILoad, {IntCell(-1)}), 0);
  EXPECT_EQ(VMPendingWord, kPendingSysRequest);  // loads nothing
  VMPendingWord = 0;
  // The slot stays out of the forced-jump bits of the pending word.
  ASSERT_EQ(CallHandler(ILoad, {IntCell(0x30)}), 0);
  EXPECT_EQ(VMPendingWord, kPendingLoad);
  VMPendingWord = 0;
}

// The records the other modules keep in the block: an emitter, an animator
// slot moving character 6, event groups with a board item, the face rows.
class SnapshotRecordsTest : public SnapshotTest {
 protected:
  static constexpr int kSlotState = kSnapAnimatorOffset + 27 * 4;  // slot 0's state word

  void SetUp() override {
    SnapshotTest::SetUp();
    Register(1, "pages.qvs");
    IPageIndexBuild();
    OpenPage();
    ASSERT_EQ(DXGLmakeSurf(1001, 800, 600, kSurfHeap), 1);
  }
  static void MakeRecords() {
    // Record numbers start at 1. An ASSERT that fails in this helper ends only the helper, and the
    // calling test carries on.
    const int32_t e = ChipRecAlloc(0);
    ASSERT_EQ(e, 1);
    int32_t* r = ChipRecord(e);
    // Four different bytes in the size word make a wrong byte order visible in the block.
    r[kChipChrFirst] = 100, r[kChipChrStep] = 1, r[kChipChrEnd] = 110, r[kChipSize] = 0x01020304;
    r[kChipPosBase + 1] = -77;  // no limit word: the load steps it no frame
    SnapChrList[0] = 6 + 1;
    ChrRec* c = ChrAlloc(6);
    c->x = 100, c->y = 300, c->z = 100;
    ASSERT_EQ(AutoDBSetBind(1, 0x10, 6), 1);
    const int32_t move[kAutoDBParams] = {0, 100, 0, 500, 0, 100, 7};
    ASSERT_EQ(AutoDBSetStep(3, 0x1010, move), 1);
    // The list names step records by number and -1 marks an unused place: a single step, record 3,
    // lasting 10 frames.
    const int32_t list[kAutoDBSteps] = {3, -1, -1, -1, -1, -1, -1, -1}, lengths[kAutoDBSteps] = {10};
    ASSERT_EQ(AutoDBStart(1, list, lengths), 1);
    // One update brings slot 0's counter to 1, so the block holds an animation under way and not
    // one that has just started.
    AutoDBUpdate(0, -1);
    EvtGroups[2].members[0] = 17;
    EvtGroups[2].count = 1;
    EvtGroups[2].timers[0] = -3;
    EvtGroups[2].kindCounters[5] = 2;
    EvtBoardItemCount = 1;
    EvtBoardItems[0] = {0x2105, 17, 1, 2, 520, 0x200, 8, 1, 1, 3, 4};
    // The negative values and 65536 need full signed 32-bit words. Stored any narrower, they would
    // come back changed.
    const int32_t rows[2][kFaceConvValues] = {{1, 2, 3, 4, 5, 6}, {-1, -2, 300, 0, 0, 65536}};
    std::memcpy(FaceConvTbl, rows, sizeof rows);
  }
  // What the live game does after the page: every record changes.
  static void MoveOn() {
    ChipRecFree(0);
    // Moves slot 0 on to counter 2, so the restore has something to set back to 1.
    AutoDBUpdate(0, -1);
    const int32_t list[kAutoDBSteps] = {3, -1, -1, -1, -1, -1, -1, -1}, lengths[kAutoDBSteps] = {40};
    AutoDBStart(1, list, lengths);  // a second slot, which the restore stops
    EvtReset();
    LayoutEscapesReset();
  }
};

TEST_F(SnapshotRecordsTest, TheModulesRecordsComeBackAndTheBlockIsTakenAgainAsItWas) {
  MakeRecords();
  SnapTake(0);
  const std::vector<uint8_t> first(SaveSnapshot, SaveSnapshot + kSaveSnapshotSize);
  // Record 1 sits at the very start of the chip section, so a field's word index is also its place
  // in the section.
  EXPECT_EQ(Word(first, kSnapChipOffset + 4 * kChipSize), 0x01020304u);
  EXPECT_EQ(Word(first, kSnapAnimatorOffset + 18 * 4), 1u);  // slot 0's counter
  // Each event group has 16 member words, so group 2 starts at word 32. In the face section below,
  // word 11 is row 1, value 5, as 1 * 6 + 5 = 11.
  EXPECT_EQ(Word(first, kSnapEventBoardOffset + 4 * (2 * 16)), 17u);
  EXPECT_EQ(Word(first, kSnapFaceOffset + 4 * 11), 65536u);
  MoveOn();

  SnapImage* image = SnapImageNew();
  ASSERT_EQ(SnapDecode(first.data(), image), 1);
  ASSERT_EQ(SnapRestore(*image), 1);
  SnapImageFree(image);
  SnapFinishRestore();
  ASSERT_EQ(ChipInUse(), 1);
  EXPECT_EQ(ChipRecord(1)[kChipOwner], 1);
  EXPECT_EQ(ChipRecord(1)[kChipPosBase + 1], -77);
  EXPECT_EQ(AutoDBSlotOf(0)->counter, 1);
  EXPECT_FALSE(AutoDBSlotState(1) & kAutoDBRunning);
  EXPECT_EQ(EvtBoardItems[0].chr, 520);
  EXPECT_EQ(EvtGroups[2].timers[0], -3);
  EXPECT_EQ(FaceConvTbl[1][2], 300);

  // Taken again, the block is the first one, but that the restored slot is
  // marked to look its target up again.
  SnapTake(0);
  std::vector<uint8_t> expected = first;
  // Or-ed into the stored state word, so every other bit of it still has to match the first block.
  SetWord(expected.data() + kSlotState, Word(first, kSlotState) | kAutoDBResolve);
  for (int i = 0; i < kSaveSnapshotSize; ++i) ASSERT_EQ(SaveSnapshot[i], expected[i]) << "offset " << i;

  // The animator goes on from where it was: one frame of ten more.
  const int32_t x = ChrTable[6]->x;
  AutoDBUpdate(0, -1);
  EXPECT_EQ(AutoDBSlotOf(0)->counter, 2);
  EXPECT_GT(ChrTable[6]->x, x);
}

// Goes through ILoadFromBlock, the whole load path. The check must come before the teardown:
// refusing halfway would leave the player with neither the old game nor the new one.
TEST_F(SnapshotRecordsTest, ADamagedRecordIsRefusedBeforeAnythingIsTornDown) {
  MakeRecords();
  SnapTake(0);
  const std::vector<uint8_t> good(SaveSnapshot, SaveSnapshot + kSaveSnapshotSize);
  // Limits worked from the layout: the board section has 1190 words, of which items start at word
  // 485 with 11 words each and the last word is the count, so 64 items fit and 65 is refused.
  // Animator step 1 is within the list, but its entry there is -1, so it names no record.
  struct Case {
    const char* what;
    int offset;
    uint32_t value;
  } const cases[] = {
      {"animator binding past the table", kSnapAnimatorOffset, 1000},
      {"animator record past the table", kSnapAnimatorOffset + 4, 10000},
      {"animator step past the list", kSnapAnimatorOffset + 9 * 4, 9},
      {"animator step on no record", kSnapAnimatorOffset + 9 * 4, 1},
      {"event group count", kSnapEventBoardOffset + 4 * (80 + 2), 16},
      {"event group member", kSnapEventBoardOffset + 4 * 3, 1024},
      {"board item count", kSnapEventBoardOffset + kSnapEventBoardBytes - 4, 65},
      {"board item character", kSnapEventBoardOffset + 4 * (485 + 4), 1500},
  };
  Reg[5] = 42;
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    SetWord(bad.data() + c.offset, c.value);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ILoadFromBlock(bad.data()), 0) << c.what;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot be taken"), std::string::npos) << c.what;
    // The records still match the block at this point, so only this register would reveal a
    // restore that went ahead. The checks after it reveal a teardown.
    EXPECT_EQ(Reg[5], 42) << c.what;
    EXPECT_EQ(ChipInUse(), 1) << c.what;
    EXPECT_EQ(ChipRecord(1)[kChipSize], 0x01020304) << c.what;
    EXPECT_EQ(AutoDBSlotOf(0)->counter, 1) << c.what;
    EXPECT_EQ(EvtBoardItemCount, 1) << c.what;
    EXPECT_EQ(FaceConvTbl[0][0], 1) << c.what;
    EXPECT_NE(ChrTable[6], nullptr) << c.what;
  }
}

// Runs whole loads with three kinds of stored emitter while two animator slots are under way. A
// load is more than a restore here: it also makes the emitter's particles again and steps the
// animator once.
TEST_F(SnapshotRecordsTest, ALoadMakesTheEmitterAgainAndStepsTheAnimatorOnce) {
  // A slot resting on nothing that holds goes on; one whose list holds
  // further on ends its current step.
  ASSERT_EQ(AutoDBSetBind(1, 0, 1000), 1);
  const int32_t timed[kAutoDBParams] = {0, 100, 0, 0, 0, 100, 0}, held[kAutoDBParams] = {kAutoDBHold, 100, 0, 0, 0, 100, 0};
  ASSERT_EQ(AutoDBSetStep(3, 0x1010, timed), 1);
  ASSERT_EQ(AutoDBSetStep(4, 0x1010, held), 1);
  // Both lists begin with the same timed step. Only the second has a holding step after it, and
  // that alone decides how each slot goes on after the load.
  const int32_t plain[kAutoDBSteps] = {3, -1, -1, -1, -1, -1, -1, -1}, holding[kAutoDBSteps] = {3, 4, -1, -1, -1, -1, -1, -1};
  const int32_t lengths[kAutoDBSteps] = {10, 10};
  Reg[1008] = 100;  // the register block's depth
  ASSERT_EQ(AutoDBStart(1, plain, lengths), 1);
  ASSERT_EQ(AutoDBStart(1, holding, lengths), 1);
  AutoDBUpdate(0, -1);
  AutoDBUpdate(0, -1);

  // The limit is the number of frames the load steps the emitter. With 2 particles in each frame,
  // limit 3 gives the emitter plus 3 * 2 particles, 7 chips in all, while limit 0 leaves the
  // emitter alone.
  struct Case {
    const char* what;
    int32_t limit;    // the stored emitter's limit word; -1: no emitter
    int32_t inUse;    // chips after the load
  } const cases[] = {
      {"an emitter stepped three frames", 3, 1 + 3 * 2},
      {"an emitter not stepped", 0, 1},
      {"no emitter", -1, 0},
  };
  for (const Case& c : cases) {
    ChipReset();
    if (c.limit >= 0) {
      const int32_t e = ChipRecAlloc(0);
      int32_t* r = ChipRecord(e);
      r[kChipSpawnKind] = 1, r[kChipSpawnPeriod] = 1, r[kChipSpawnCount] = 2, r[kChipInitKind] = 2;
      r[kChipMoveKind] = 2, r[kChipChrFirst] = 100, r[kChipChrStep] = 1, r[kChipChrEnd] = 200;
      const int32_t box[6] = {-4608, 4608, -4608, 4608, -4608, 4608};
      std::memcpy(&r[kChipPosBox], box, sizeof box);
      r[kChipLimit] = c.limit;
    }
    SnapTake(0);
    const std::vector<uint8_t> block(SaveSnapshot, SaveSnapshot + kSaveSnapshotSize);
    // The live game has other chips by now: an emitter with particles.
    const int32_t other = ChipRecAlloc(0);
    ChipRecord(other)[kChipSpawnKind] = 1;
    ChipRecord(other)[kChipInitKind] = 2;
    ChipRecord(other)[kChipMoveKind] = 2;
    ChipRecord(other)[kChipChrFirst] = 300, ChipRecord(other)[kChipChrStep] = 1, ChipRecord(other)[kChipChrEnd] = 310;
    ChipRecord(other)[kChipSpawnCount] = 1;
    // One step makes the other emitter's particle as character 300. It must exist before the load,
    // or finding it gone afterwards would prove nothing.
    ChipStep();
    ASSERT_NE(ChrTable[300], nullptr) << c.what;

    ChrTable[kChrMain]->waitMs = 16;  // the main task sat in a wait when the load came
    ASSERT_EQ(ILoadFromBlock(block.data()), 1) << c.what;
    EXPECT_EQ(ChrTable[kChrMain]->waitMs, 0) << c.what;  // the resumed page starts with no wait pending
    EXPECT_EQ(ChipInUse(), c.inUse) << c.what;
    EXPECT_EQ(ChrTable[300], nullptr) << c.what;  // the other emitter's particle went with it
    // Emitters are named by record number from 1, and 0 means there is none.
    EXPECT_EQ(ChipFirstEmitter(), c.limit >= 0 ? 1 : 0) << c.what;
    if (c.limit > 0) {
      EXPECT_NE(ChrTable[100], nullptr) << c.what;
    }
    // Slot 0 took its one step on from the stored counter; slot 1 ended its
    // step and began the holding one.
    EXPECT_EQ(AutoDBSlotOf(0)->counter, 3) << c.what;
    EXPECT_EQ(AutoDBSlotOf(1)->step, 1) << c.what;
    EXPECT_EQ(AutoDBSlotOf(1)->counter, 1) << c.what;
    // The next case stores the same slots again.
    AutoDBSnapLoad(block.data() + kSnapAnimatorOffset);
  }
}

// A restored surface is built by running its log again, so an operation that isn't logged would be
// lost on load. Here the log is one make and one filter.
TEST_F(SnapshotRecordsTest, ALoggedColourFilterIsReplayedOntoTheRebuiltSurface) {
  // Surface 5 made 2 x 1 and its blue turned up from 0 to 255 by the curve (255, 255, 0, 0).
  SnapSurfList[0] = 5 + 1;
  SnapSurfListCount = 1;
  ASSERT_EQ(DXGLmakeSurf(5, 2, 1, kSurfHeap), 1);
  SnapSurfOpCount[0] = 1;
  // Key 0 means no file: operation 0 makes the surface from its size alone.
  SnapSurfFileId[0][0] = 0;
  SnapSurfOps[0][0] = SnapSurfOp{{2, 1, kSurfHeap, kNoColourKey, 0, 0}};
  const int32_t curves[12] = {255, 255, 0, 0, 255, 0, 255, 255, 255, 0, 255, 255};
  ASSERT_EQ(ColFilterCore(5, 5, 255, 0, curves), 1);
  // The filter has to add itself to the log, taking the count from the 1 set above to 2.
  ASSERT_EQ(SnapSurfOpCount[0], 2);
  ASSERT_EQ(DXGLSurfTable[5]->pixels[0], 255);
  SnapTake(0);
  const std::vector<uint8_t> block(SaveSnapshot, SaveSnapshot + kSaveSnapshotSize);
  // With the live surface gone, the pixels checked below can only come from the replay.
  // SnapRestore alone is enough for that, without SnapFinishRestore.
  DXGLreleaseSurf(5);
  SnapImage* image = SnapImageNew();
  ASSERT_EQ(SnapDecode(block.data(), image), 1);
  ASSERT_EQ(SnapRestore(*image), 1);
  SnapImageFree(image);
  ASSERT_NE(DXGLSurfTable[5], nullptr);
  for (int x = 0; x < 2; ++x) {
    EXPECT_EQ(DXGLSurfTable[5]->pixels[4 * x], 255) << x;
    // Green started at 0 and has to stay there, which shows that the replay used the logged curves
    // and didn't just fill the surface.
    EXPECT_EQ(DXGLSurfTable[5]->pixels[4 * x + 1], 0) << x;
  }
  SnapSurfList[0] = 0;
  SnapSurfListCount = 0;
}

}  // namespace
