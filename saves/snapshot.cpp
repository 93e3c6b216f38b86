/*
 * Packs the state of the running scene into one fixed-layout little-endian block and later
 * rebuilds the scene from such a block. SnapTake fills SaveSnapshot from the live tables, and
 * ISaveThumb can redraw the screen to renew the picture in it. Going back takes three steps in
 * order: SnapDecode unpacks and checks a block into a SnapImage, SnapRestore puts that image into
 * the live tables, and SnapFinishRestore clears skip and auto and reloads the cursor. The script
 * commands bound at the end edit the lists that choose which surfaces and characters are recorded
 * or left alone by a restore, and note the page's music.
 */
#include "saves/snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/cursor.h"
#include "files/byte_order.h"
#include "graphics/character_commands.h"
#include "graphics/character_scripts.h"
#include "graphics/effect_params.h"
#include "graphics/layer.h"
#include "graphics/loader.h"
#include "graphics/surface.h"
#include "graphics/surface_commands.h"
#include "graphics/thumbnail.h"
#include "saves/file_table.h"
#include "saves/global_save.h"
#include "saves/page_state.h"
#include "saves/save_slots.h"
#include "saves/skip.h"
#include "saves/sprite_menus.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "script/tasks.h"
#include "sim/autodb.h"
#include "sim/chips.h"
#include "sim/event_board.h"
#include "sound/movie/movie.h"
#include "sound/sound_front.h"
#include "text/face_escapes.h"
#include "text/layout_escapes.h"
#include "text/message_window.h"

uint8_t SaveSnapshot[kSaveSnapshotSize];
// Becomes 1 at the end of the first StoreVm and stays so until SnapReset; before that ISaveThumb
// declines, as the block holds no full page.
int32_t SnapValid = 0;

namespace {
constexpr int kChrMainStack = kCallStackCount - 1;  // the main task's call stack
constexpr int kThumbHiddenSource = 309;             // the thumbnail's source while the windows are hidden
}  // namespace

// The lists here hold number + 1, so 0 marks a free entry and character 4 is kept as 5. The
// position matters too: entry i of this list owns character record i of the block.
int32_t SnapChrList[kSnapChrListMax];
int32_t SnapChrListCount = 0;
// Surfaces and, in the list below, characters that SnapRestore does not release before it rebuilds
// the scene.
int32_t SnapKeepSurfList[kSnapKeepMax];
int32_t SnapKeepSurfCount = 0;
int32_t SnapKeepChrList[kSnapKeepMax];
int32_t SnapKeepChrCount = 0;


namespace {

// Walks the section table at compile time: sections of 100 and 50 bytes must have offsets 0 and
// 100, and the block must then be 150 bytes long. Changing a section's size therefore means moving
// the ones after it.
constexpr bool Tiles() {
  int at = 0;
  for (const SnapSection& s : SnapSections) {
    if (s.offset != at) return false;
    at += s.size;
  }
  return at == kSaveSnapshotSize;
}
static_assert(Tiles(), "the sections of the block follow each other without gaps");
static_assert(kMsgHideSnapBytes == 276 && kMsgWinSnapBytes == 19072);
static_assert(kSnapThumbSize == kThumbBytes && kSnapThumbSize == kSlotThumbSize);
static_assert(kSnapMenuBytes == kMenuSnapBytes);

// The records of other modules, each through its own codec.
static_assert(kChipRecBytes == kSnapChipWords * 4 && kAutoDBSnapshotBytes == kSnapAnimatorBytes);
static_assert(kEvtSnapshotBytes == kSnapEventBoardBytes && kFaceConvValues * 2 * 4 == kSnapFaceBytes);
// Each codec is a store, check, load triple: StoreScene and StoreVm call store, SnapDecode calls
// check, and SnapRestore calls load.
constexpr SnapRecordCodec kChipCodec = {ChipSnapStore, ChipSnapCheck, ChipSnapLoad};
constexpr SnapRecordCodec kAnimatorCodec = {AutoDBSnapStore, AutoDBSnapCheck, AutoDBSnapLoad};
constexpr SnapRecordCodec kBoardCodec = {EvtSnapStore, EvtSnapCheck, EvtSnapLoad};
constexpr SnapRecordCodec kFaceCodec = {FaceConvSnapStore, FaceConvSnapCheck, FaceConvSnapLoad};

constexpr SnapRecordCodec kMenuCodec = {MenuSnapStore, MenuSnapCheck, MenuSnapLoad};

// Put and Get give the block the same byte order on every host; signed values pass through
// uint32_t unchanged.
void Put(uint8_t* at, int32_t v) { StoreLe32(at, uint32_t(v)); }
int32_t Get(const uint8_t* at) { return int32_t(LoadLe32(at)); }

// A record of 32-bit fields, word by word (its bytes within a word in memory order).
void StoreWords(uint8_t* out, const void* record, int words) {
  const uint8_t* in = static_cast<const uint8_t*>(record);
  for (int i = 0; i < words; ++i) {
    // Copied through memcpy because the record's fields have various types and may not be read
    // through a uint32_t pointer.
    uint32_t w;
    std::memcpy(&w, in + 4 * i, 4);
    StoreLe32(out + 4 * i, w);
  }
}
void LoadWords(void* record, const uint8_t* in, int words) {
  uint8_t* out = static_cast<uint8_t*>(record);
  for (int i = 0; i < words; ++i) {
    const uint32_t w = LoadLe32(in + 4 * i);
    std::memcpy(out + 4 * i, &w, 4);
  }
}

// Copies at most size - 1 characters and fills the rest with zeros, so the result is terminated
// whatever the input length and no old bytes reach the block. "abc" into 32 bytes gives 3
// characters and 29 zeros.
void CopyName(char* out, int size, const char* in) {
  const size_t n = strnlen(in, size_t(size - 1));
  std::memcpy(out, in, n);
  std::memset(out + n, 0, size_t(size) - n);
}

const char* RunningScriptName() {
  const ScrSlot* s = ScrSlotGet(CurScriptId);
  return s ? s->loadedName : "";
}

// Writes one character entry: words 0-61 are the record itself, words 62-81 its extra parameter
// record when it has one.
void StoreCharacter(uint8_t* out, const ChrRec* rec) {
  std::memset(out, 0, kSnapChrEntryWords * 4);
  if (!rec) {
    // With word 3 at -1 and word 25 at 0 the entry counts as empty; SnapDecode and SnapRestore use
    // the same test to skip it.
    Put(out + 3 * 4, -1);
    return;
  }
  StoreWords(out, rec, 62);
  // A position is stored as a byte offset into the script, and -1 stands for none: the task has no
  // position, or its script is not found among the slots.
  int32_t offset = -1;
  if (rec->codePos > 0 && ScrSlotFind(rec->scriptName)) offset = int32_t(VMPosToOffset(rec->codePos));
  // Must follow the StoreWords above, which has filled word 48 with the raw record field.
  Put(out + 48 * 4, offset);
  if (const ExtPrmRec* e = ExtPrmRecord(uint32_t(rec->prmRec))) StoreWords(out + 62 * 4, e, 20);
}

// The key of the first BMP or FBX entry whose file-name part, up to and
// including its dot, begins the recorded name; 0 when none.
uint32_t PictureKeyOf(const char* recorded, size_t room) {
  for (const FileTableEntry& e : FileTable) {
    if (!e.key || !e.name[0]) continue;
    const char* dot = std::strrchr(e.name, '.');
    // Entries with other extensions are passed over, so a sound with the same stem cannot supply
    // the key.
    if (!dot || (strcasecmp(dot + 1, "BMP") != 0 && strcasecmp(dot + 1, "FBX") != 0)) continue;
    const char* part = e.name;
    for (const char* p = e.name; p < dot; ++p)
      if (*p == '\\' || *p == ':') part = p + 1;
    // The dot is part of the comparison to keep longer names apart: the table entry bg\sky.BMP
    // gives "sky." (n = 4), which matches a recorded SKY.png but not sky2.bmp.
    const size_t n = size_t(dot - part) + 1;
    if (n <= room && strncasecmp(part, recorded, n) == 0) return e.key;
  }
  return 0;
}

// Operations whose picture was not found by key when it was loaded take the
// key of the name the surface commands recorded for them.
void FillPictureKeys() {
  for (int i = 0; i < kSnapSurfEntries; ++i) {
    // A free list entry holds 0 and gives slot -1, which the next line skips.
    const int slot = SnapSurfList[i] - 1;
    if (slot < 0 || slot >= kSurfNameRows) continue;
    for (int k = 0; k < SnapSurfOpCount[i] && k < kSnapSurfOps; ++k) {
      const SnapSurfOp& op = SnapSurfOps[i][k];
      const uint32_t id = SnapSurfFileId[i][k];
      // A colour filter keeps its mark; it has no picture.
      if (id == 0xFFFFFFFFu) continue;
      // An id is kept when it is set and both low halves are nonzero; otherwise the recorded name
      // is tried, even if an id is present.
      if (id != 0 && (op.word[0] & 0xFFFF) != 0 && (op.word[1] & 0xFFFF) != 0) continue;
      const char* recorded = SurfNameLog[slot][k];
      // Bytes from entry k to the end of the slot's row, the furthest strnlen may read when a
      // recorded name fills its entry without a zero.
      const size_t room = size_t(kSurfNameEntries - k) * kSurfNameEntrySize;
      if (!recorded[0]) continue;
      // A name with no match gives key 0 and leaves the id as it was.
      if (const uint32_t key = PictureKeyOf(recorded, strnlen(recorded, room))) SnapSurfFileId[i][k] = key;
    }
  }
}

void StoreScene(uint8_t* b) {
  Put(b + 0, PageMusic.fileId);
  Put(b + 4, PageMusic.kind);
  for (int i = 0; i < 5; ++i) Put(b + 8 + 4 * i, PageMusic.values[i]);
  // Has to run before the loop below, which copies the ids into the block.
  FillPictureKeys();
  for (int i = 0; i < kSnapSurfEntries; ++i) {
    Put(b + kSnapSurfCountsOffset + 4 * i, SnapSurfOpCount[i]);
    for (int k = 0; k < kSnapSurfOps; ++k) {
      StoreLe32(b + kSnapSurfIdsOffset + 4 * (i * kSnapSurfOps + k), SnapSurfFileId[i][k]);
      for (int w = 0; w < 6; ++w)
        StoreLe32(b + kSnapSurfOpsOffset + 24 * (i * kSnapSurfOps + k) + 4 * w, SnapSurfOps[i][k].word[w]);
    }
  }
  // Free list entries, numbers outside the script range and characters without a record are stored
  // as empty entries, so no data of an earlier page stays in the block.
  for (int i = 0; i < kSnapChrEntries; ++i) {
    const int32_t chr = SnapChrList[i] - 1;
    StoreCharacter(b + kSnapChrOffset + i * kSnapChrEntryWords * 4,
                   chr >= 0 && chr < kChrMain ? ChrTable[chr] : nullptr);
  }
  SnapChipCodec.store(b + kSnapChipOffset);
}

// Kept apart from StoreScene because SnapTake also refreshes the history on a page that continues
// a scene, where the rest of the block must stay.
void StoreHistory(uint8_t* b) {
  for (int i = 0; i < kSnapHistoryMax; ++i) Put(b + kSnapHistoryOffset + 4 * i, HistoryList.entries[i]);
  std::memcpy(b + kSnapChoicesOffset, HistoryList.choices, kSnapHistoryMax);
  Put(b + kSnapHistoryCountOffset, HistoryList.count);
}

void StoreCallStacks(uint8_t* b) {
  for (int s = 0; s < kCallStackCount; ++s) {
    for (int d = 0; d < kCallStackDepth; ++d) {
      // Entries are 36 bytes, a 32-byte name and a 4-byte offset. Stack 1, depth 2 is entry
      // kCallStackDepth + 2. Entries above the current depth are written as well.
      uint8_t* e = b + kSnapCallStackOffset + 36 * (s * kCallStackDepth + d);
      CopyName(reinterpret_cast<char*>(e), 32, CallStack[s][d].scriptName);
      StoreLe32(e + 32, CallStack[s][d].offset);
    }
    StoreLe32(b + kSnapCallDepthOffset + 4 * s, CallStackDepth[s]);
  }
}

// Writes the page, the text windows, the task stacks, the registers and the picture. SnapTake
// calls it after StoreScene and StoreHistory, so SnapValid is set only once the sections they
// cover are filled.
void StoreVm(uint8_t* b) {
  StoreLe32(b + kSnapPageOffset, PageCodeOffset);
  Put(b + kSnapPageOffset + 4, PageKind);
  Put(b + kSnapPageOffset + 8, PageWord);
  MsgWinStore(b + kSnapMsgWinOffset);
  MsgHideStore(b + kSnapMsgHideOffset);
  SnapFaceCodec.store(b + kSnapFaceOffset);
  SnapMenuCodec.store(b + kSnapMenuOffset);
  CopyName(reinterpret_cast<char*>(b + kSnapCursorNameOffset), 32, CurName);
  Put(b + kSnapCursorWordsOffset, CurMode);
  Put(b + kSnapCursorWordsOffset + 4, CurForceShow);
  std::memset(b + kSnapReserved1Offset, 0, 16);
  Put(b + kSnapOverlayOffset, OverlayMode);
  Put(b + kSnapMsgOutOffset, 0);
  // The resume point is the page itself; the stored main-task depth counts it.
  uint32_t& depth = CallStackDepth[kChrMainStack];
  // The page is pushed on the live stack just for the copy, then the old entry and depth are put
  // back, so the running task sees no change. With a live depth of 2 the block says 3, and its
  // entry 2 is the page. SnapRestore pops that entry again.
  CallStackEntry saved{};
  const bool pushed = depth < uint32_t(kCallStackDepth);
  if (pushed) {
    saved = CallStack[kChrMainStack][depth];
    CopyName(CallStack[kChrMainStack][depth].scriptName, kChrScriptNameMax, RunningScriptName());
    CallStack[kChrMainStack][depth].offset = PageCodeOffset;
    ++depth;
  }
  StoreCallStacks(b);
  if (pushed) {
    --depth;
    CallStack[kChrMainStack][depth] = saved;
  }
  for (int i = 0; i < kSnapRegsCount; ++i) Put(b + kSnapRegsOffset + 4 * i, Reg[i]);
  SnapAnimatorCodec.store(b + kSnapAnimatorOffset);
  SnapEventBoardCodec.store(b + kSnapEventBoardOffset);
  Put(b + kSnapThumbSrcOffset, ThumbSrc);
  for (int i = 0; i < kThumbStampCount; ++i) {
    Put(b + kSnapStampModesOffset + 4 * i, ThumbStamps[i].mode);
    CopyName(reinterpret_cast<char*>(b + kSnapStampNamesOffset + kThumbStampNameSize * i), kThumbStampNameSize,
             ThumbStamps[i].name);
  }
  // Reduces what ThumbSrc holds at this moment; ISaveThumb may later overwrite the same section
  // after a fresh redraw.
  ThumbReduce(ThumbWork, ThumbSrc, kThumbWidth, kThumbHeight, 2, 2, ThumbStamps);
  std::memcpy(b + kSnapThumbOffset, ThumbWork, kThumbBytes);
  SnapValid = 1;
}

}  // namespace

// Storing, checking and loading go through these variables rather than the constants, so a codec
// can be exchanged at run time; SnapReset puts the defaults back.
SnapRecordCodec SnapChipCodec = kChipCodec;
SnapRecordCodec SnapAnimatorCodec = kAnimatorCodec;
SnapRecordCodec SnapEventBoardCodec = kBoardCodec;
SnapRecordCodec SnapMenuCodec = kMenuCodec;
SnapRecordCodec SnapFaceCodec = kFaceCodec;

// Three cases follow from mode. With neither bit set, scene, history and the page state are all
// stored. With kPageContinues alone only the history is renewed, and the block keeps the scene and
// page of the last full store. With kPageSnapKeep the block is not touched at all. The last two
// cases also note the page on the live stack.
void SnapTake(uint32_t mode) {
  const bool scene = !(mode & (kPageContinues | kPageSnapKeep));
  if (scene) StoreScene(SaveSnapshot);
  if (!(mode & kPageSnapKeep)) StoreHistory(SaveSnapshot);
  if (scene) {
    StoreVm(SaveSnapshot);
    return;
  }
  // The resume point goes just above the top, so a call from here returns to the page.
  const uint32_t depth = CallStackDepth[kChrMainStack];
  // The depth is not raised, so the entry is inert until something pushes over it. On a full stack
  // there is no entry above the top and nothing is written.
  if (depth < uint32_t(kCallStackDepth)) {
    CopyName(CallStack[kChrMainStack][depth].scriptName, kChrScriptNameMax, RunningScriptName());
    CallStack[kChrMainStack][depth].offset = PageCodeOffset;
  }
}

// Returns 0 only when no full snapshot has been taken. With Reg[160] at 0 it returns 1 without
// drawing, and the block keeps the picture it has.
int32_t ISaveThumb() {
  if (!SnapValid) return 0;
  if (Reg[160] == 0) return 1;
  // The message windows are left out of the picture unless the game asks for them.
  const bool hide = Reg[1502] == 0;
  if (hide) {
    ChrShowGroupMask(0, 3, 0, 1);
    // Set before the passes and kept until after ThumbReduce, which reads its picture from this
    // source.
    ThumbSrc = kThumbHiddenSource;
    OverlayMode = 0;
  }
  PageSel = 0;
  // One complete drawing round in its fixed order: collecting comes before sorting, and the passes
  // run from the main layers through the overlay to the cursor.
  LayerCollect();
  LayerSort();
  FullRedraw |= MoviePollEvents();
  const int32_t main = LayerMainPass();
  const int32_t over = LayerOverlayPass(main ? 0x80000000u : 0u);
  // Each pass learns what the earlier ones returned: bit 31 for the main pass, bit 0 for the
  // overlay. If both returned nonzero the cursor gets 0x80000001.
  CursorPass((main ? 0x80000000u : 0u) | (over ? 1u : 0u));
  LayerClearChanged();
  // Taken while the windows are still hidden; showing the groups again comes after the picture is
  // in the block.
  ThumbReduce(ThumbWork, ThumbSrc, kThumbWidth, kThumbHeight, 2, 2, ThumbStamps);
  std::memcpy(SaveSnapshot + kSnapThumbOffset, ThumbWork, kThumbBytes);
  if (hide) {
    ChrShowGroupMask(0, 3, -1, 0);
    ThumbSrc = kSurfPage;
  }
  return 1;
}

// Decoding and restoring.

struct SnapImage {
  // The fields below are the block in host order, except for the records that belong to a codec,
  // which stay as raw bytes for its check and load.
  PageMusicRec music;
  int32_t surfCount[kSnapSurfEntries];
  uint32_t surfId[kSnapSurfEntries][kSnapSurfOps];
  SnapSurfOp surfOps[kSnapSurfEntries][kSnapSurfOps];
  // The words as StoreCharacter laid them out, 62 of the record and then 20 of the extra
  // parameters.
  int32_t chr[kSnapChrEntries][kSnapChrEntryWords];
  uint8_t chip[kSnapChipWords * 4];
  int32_t history[kSnapHistoryMax];
  uint8_t choices[kSnapHistoryMax];
  int32_t historyCount;
  uint32_t codeOffset;
  int32_t pageKind, pageWord;
  uint8_t msgWin[kMsgWinSnapBytes];
  uint8_t msgHide[kMsgHideSnapBytes];
  uint8_t face[kSnapFaceBytes];
  uint8_t menu[kSnapMenuBytes];
  char cursorName[32];
  int32_t cursorWords[2];
  int32_t overlay;
  // The main task's stack still includes the pushed resume point here.
  CallStackEntry stacks[kCallStackCount][kCallStackDepth];
  uint32_t depths[kCallStackCount];
  int32_t regs[kSnapRegsCount];
  uint8_t animator[kSnapAnimatorBytes];
  uint8_t board[kSnapEventBoardBytes];
  int32_t thumbSrc;
  ThumbStamp stamps[kThumbStampCount];
  uint8_t thumb[kThumbBytes];
  uint8_t slotThumb[kThumbBytes];
};

// Zeroed memory without constructors, so SnapImage must remain plain data. The result is null when
// memory runs out, and the caller releases it with SnapImageFree.
SnapImage* SnapImageNew() { return static_cast<SnapImage*>(std::calloc(1, sizeof(SnapImage))); }
void SnapImageFree(SnapImage* image) { std::free(image); }

namespace {

// Gives 0 so that a caller can report and fail in a single return statement.
int Refuse(const char* what) {
  std::fprintf(stderr, "qex: the saved game cannot be restored: %s\n", what);
  return 0;
}

// 1 when the name is terminated inside its field and names a script that loads,
// with the byte offset a code position inside it (offset -1: no position).
int ScriptAt(const char* name, int32_t offset) {
  // ScrLoad reads up to the zero, so the callers test the name with Terminated first. As a side
  // effect the script is loaded, not just looked up.
  const int id = ScrLoad(name);
  const ScrSlot* s = ScrSlotLoaded(id);
  if (!s) return 0;
  // A code entry takes 8 bytes: offset 16 is entry 2 and needs a codeCount of at least 3, while
  // offset 12 is refused.
  return offset == -1 || (offset >= 0 && offset % 8 == 0 && offset / 8 < s->view.codeCount);
}

bool Terminated(const char* s, int size) { return strnlen(s, size_t(size)) < size_t(size); }

}  // namespace

// Fills m from a full block of kSaveSnapshotSize bytes and returns 1, or returns 0 at the first
// bad field with m only partly filled. The live tables are written later by SnapRestore, so a
// block should be refused here, while the running scene is still whole.
int SnapDecode(const uint8_t* b, SnapImage* m) {
  char line[160];
  m->music.fileId = Get(b);
  m->music.kind = Get(b + 4);
  for (int i = 0; i < 5; ++i) m->music.values[i] = Get(b + 8 + 4 * i);
  for (int i = 0; i < kSnapSurfEntries; ++i) {
    m->surfCount[i] = Get(b + kSnapSurfCountsOffset + 4 * i);
    // The count bounds the replay loop in SnapRestore, which indexes surfOps with it.
    if (m->surfCount[i] < 0 || m->surfCount[i] > kSnapSurfOps) return Refuse("a surface log count is out of range");
    for (int k = 0; k < kSnapSurfOps; ++k) {
      m->surfId[i][k] = LoadLe32(b + kSnapSurfIdsOffset + 4 * (i * kSnapSurfOps + k));
      for (int w = 0; w < 6; ++w)
        m->surfOps[i][k].word[w] = LoadLe32(b + kSnapSurfOpsOffset + 24 * (i * kSnapSurfOps + k) + 4 * w);
      // An alpha picture names its surface by a capture-list index.
      const SnapSurfOp& op = m->surfOps[i][k];
      // Same choice as in ReplayOp: a positive id, a nonzero high half in word 0 or 1, and a
      // nonzero word 4 together mean that word 4 indexes SnapSurfList.
      if (k < m->surfCount[i] && int32_t(m->surfId[i][k]) >= 1 && ((op.word[0] | op.word[1]) >> 16) &&
          op.word[4] != 0 && op.word[4] >= uint32_t(kSnapSurfEntries))
        return Refuse("a surface operation names an alpha surface outside the list");
    }
  }
  for (int i = 0; i < kSnapChrEntries; ++i) {
    int32_t* e = m->chr[i];
    for (int w = 0; w < kSnapChrEntryWords; ++w) e[w] = Get(b + kSnapChrOffset + 4 * (i * kSnapChrEntryWords + w));
    // Empty entries are not checked further, as SnapRestore skips them by the same test.
    if (!(e[25] == 1 || e[3] != -1)) continue;
    const char* name = reinterpret_cast<const char*>(&e[39]);
    if (!Terminated(name, kChrScriptNameMax)) return Refuse("a character's script name is not terminated");
    // Offset -1 means the character runs no script, so a missing one does not matter.
    if (e[48] != -1 && !ScriptAt(name, e[48])) {
      std::snprintf(line, sizeof line, "the script %.31s of a character is missing or its position is outside it", name);
      return Refuse(line);
    }
  }
  std::memcpy(m->chip, b + kSnapChipOffset, sizeof m->chip);
  for (int i = 0; i < kSnapHistoryMax; ++i) m->history[i] = Get(b + kSnapHistoryOffset + 4 * i);
  std::memcpy(m->choices, b + kSnapChoicesOffset, kSnapHistoryMax);
  m->historyCount = Get(b + kSnapHistoryCountOffset);
  // A count equal to the maximum is valid; SnapRestore looks at entry count - 1.
  if (m->historyCount < 0 || m->historyCount > kSnapHistoryMax) return Refuse("the history count is out of range");
  m->codeOffset = LoadLe32(b + kSnapPageOffset);
  m->pageKind = Get(b + kSnapPageOffset + 4);
  m->pageWord = Get(b + kSnapPageOffset + 8);
  if (m->pageKind < 0 || m->pageKind > 15) return Refuse("the page kind is out of range");
  // The low 28 bits are the page number, which later indexes PageIndexMode: 0x10000005 is page 5.
  // The value -1 means no page and is allowed.
  if (m->pageWord != -1 && (m->pageWord & 0xFFFFFFF) >= kPageCount) return Refuse("the page number is out of range");
  std::memcpy(m->msgWin, b + kSnapMsgWinOffset, sizeof m->msgWin);
  std::memcpy(m->msgHide, b + kSnapMsgHideOffset, sizeof m->msgHide);
  // The hide list's count lies behind its kMsgHideMax entries of 8 bytes.
  const int32_t hidden = Get(m->msgHide + kMsgHideMax * 8);
  if (hidden < 0 || hidden > kMsgHideMax) return Refuse("the message hide list count is out of range");
  std::memcpy(m->face, b + kSnapFaceOffset, sizeof m->face);
  std::memcpy(m->menu, b + kSnapMenuOffset, sizeof m->menu);
  std::memcpy(m->cursorName, b + kSnapCursorNameOffset, 32);
  if (!Terminated(m->cursorName, 32)) return Refuse("the cursor name is not terminated");
  m->cursorWords[0] = Get(b + kSnapCursorWordsOffset);
  m->cursorWords[1] = Get(b + kSnapCursorWordsOffset + 4);
  m->overlay = Get(b + kSnapOverlayOffset);
  for (int s = 0; s < kCallStackCount; ++s) {
    m->depths[s] = LoadLe32(b + kSnapCallDepthOffset + 4 * s);
    if (m->depths[s] > uint32_t(kCallStackDepth)) return Refuse("a call stack is deeper than 32");
    for (int d = 0; d < kCallStackDepth; ++d) {
      const uint8_t* e = b + kSnapCallStackOffset + 36 * (s * kCallStackDepth + d);
      std::memcpy(m->stacks[s][d].scriptName, e, 32);
      m->stacks[s][d].offset = LoadLe32(e + 32);
      // Entries at or above the depth are unused and may hold anything.
      if (d < int(m->depths[s]) && !Terminated(m->stacks[s][d].scriptName, 32))
        return Refuse("a call-stack script name is not terminated");
    }
  }
  // StoreVm's pushed page is the top entry, so a main stack of depth 0 would leave nowhere to
  // resume.
  const uint32_t mainDepth = m->depths[kChrMainStack];
  if (mainDepth < 1) return Refuse("the main task has no resume point");
  const CallStackEntry& resume = m->stacks[kChrMainStack][mainDepth - 1];
  if (!ScriptAt(resume.scriptName, int32_t(resume.offset))) {
    std::snprintf(line, sizeof line, "the script %.31s of the saved page is missing or the page lies outside it",
                  resume.scriptName);
    return Refuse(line);
  }
  for (int i = 0; i < kSnapRegsCount; ++i) m->regs[i] = Get(b + kSnapRegsOffset + 4 * i);
  std::memcpy(m->animator, b + kSnapAnimatorOffset, sizeof m->animator);
  std::memcpy(m->board, b + kSnapEventBoardOffset, sizeof m->board);
  m->thumbSrc = Get(b + kSnapThumbSrcOffset);
  for (int i = 0; i < kThumbStampCount; ++i) {
    m->stamps[i].mode = Get(b + kSnapStampModesOffset + 4 * i);
    std::memcpy(m->stamps[i].name, b + kSnapStampNamesOffset + kThumbStampNameSize * i, kThumbStampNameSize);
    if (!Terminated(m->stamps[i].name, kThumbStampNameSize)) return Refuse("a thumbnail stamp name is not terminated");
  }
  std::memcpy(m->thumb, b + kSnapThumbOffset, kThumbBytes);
  std::memcpy(m->slotThumb, b + kSnapSlotThumbOffset, kThumbBytes);
  // Every codec is asked before SnapRestore calls the first load, so a rejected record stops the
  // restore before it begins.
  if (!SnapChipCodec.check(m->chip)) return Refuse("the chip record cannot be taken");
  if (!SnapAnimatorCodec.check(m->animator)) return Refuse("the animator tables cannot be taken");
  if (!SnapEventBoardCodec.check(m->board)) return Refuse("the event board cannot be taken");
  if (!SnapMenuCodec.check(m->menu)) return Refuse("the menu tables cannot be taken");
  if (!SnapFaceCodec.check(m->face)) return Refuse("the face table cannot be taken");
  return 1;
}

namespace {

// Compares raw list entries, so callers pass number + 1.
bool Listed(const int32_t* list, int n, int32_t value) {
  for (int i = 0; i < n; ++i)
    if (list[i] == value) return true;
  return false;
}

// Lowest byte first: 0x04030201 unpacks to 1, 2, 3, 4.
void Unpack(uint32_t w, int32_t* g) {
  for (int i = 0; i < 4; ++i) g[i] = int32_t(w >> (8 * i) & 0xFF);
}

// Runs one logged surface operation again on slot. The id decides first: zero or below has no
// picture file and is a colour filter or a blank surface, above zero is a picture key. For a
// picture, the high halves of words 0 and 1 tell a plain load from one placed onto the surface,
// and word 4 tells whether an alpha surface takes part.
void ReplayOp(const SnapImage& m, int entry, int k, int slot) {
  const SnapSurfOp& op = m.surfOps[entry][k];
  const int32_t f = int32_t(m.surfId[entry][k]);
  if (f <= 0) {
    // A zero width or height means no surface is made: id -1 is then a filter on the present
    // picture, and any other id does nothing but clear the name log, which is how an empty
    // operation passes.
    if ((op.word[0] & 0xFFFF) == 0 || (op.word[1] & 0xFFFF) == 0) {
      if (f == -1) {
        int32_t values[12];
        Unpack(op.word[3], values);
        Unpack(op.word[4], values + 4);
        Unpack(op.word[5], values + 8);
        // As the filter logged itself: strength in the low byte, mode above it.
        ColFilterCore(slot, slot, int32_t(op.word[2] & 0xFF), int32_t(op.word[2] >> 8 & 0xFF), values);
      }
    } else {
      // The low halves of words 0 and 1 are the size, word 2 is passed on as it is.
      DXGLmakeSurf(slot, int32_t(op.word[0] & 0xFFFF), int32_t(op.word[1] & 0xFFFF), op.word[2]);
    }
    SurfNameLogClear(slot);
    return;
  }
  // A key that the file table no longer resolves skips this operation, and the restore goes on.
  const char* name = IFileName(uint32_t(f));
  if (!name) return;
  if (((op.word[0] | op.word[1]) >> 16) == 0) {
    DXGLloadSurf(slot, name, 0, 256);
    // A plain load starts the surface anew, so its name goes to entry 0; the placed pictures below
    // are noted at their own index k.
    SurfNameLogWrite(slot, 0, name);
  } else if (op.word[4] == 0) {
    // The casts to int16_t bring back negative positions: 0xFFF6 becomes -10.
    DXGLloadSurfAdd(slot, int16_t(op.word[0] & 0xFFFF), int16_t(op.word[1] & 0xFFFF), name, 0, op.word[3], 256);
    SurfNameLogWrite(slot, k, name);
  } else {
    // Word 4 is a position in SnapSurfList, not a slot; the list entry less one gives the slot.
    // Word 5 is the key of the alpha picture's file.
    const int alpha = SnapSurfList[op.word[4]] - 1;
    const char* alphaName = IFileName(op.word[5]);
    if (alpha < 0 || !alphaName) return;
    DXGLloadSurfAddA(slot, alpha, int16_t(op.word[0] & 0xFFFF), int16_t(op.word[1] & 0xFFFF), name, alphaName, 0, 256);
    SurfNameLogWrite(slot, k, name);
  }
}

}  // namespace

// Expects an image that SnapDecode accepted. Old surfaces and characters go first, then surfaces,
// characters, tables, sound and finally the main task's position are rebuilt. A return of 0 comes
// after much of the live state has been replaced, so the former scene cannot be continued.
int SnapRestore(const SnapImage& m) {
  MusStop(0);
  // Slots count from 0 and list entries from 1, hence s + 1 here and n + 1 below.
  for (int s = 0; s < kSurfScriptSlots; ++s)
    if (!Listed(SnapKeepSurfList, kSnapKeepMax, s + 1)) DXGLreleaseSurf(s);
  for (int n = 0; n < kChrMain; ++n)
    if (!Listed(SnapKeepChrList, kSnapKeepMax, n + 1)) ChrFree(n);
  ExtPrmPurge();

  PageMusic = m.music;
  // The live logs take over the saved operations so that the next SnapTake records this scene
  // again; the replay itself reads from m.
  std::memcpy(SnapSurfOpCount, m.surfCount, sizeof SnapSurfOpCount);
  std::memcpy(SnapSurfFileId, m.surfId, sizeof SnapSurfFileId);
  std::memcpy(SnapSurfOps, m.surfOps, sizeof SnapSurfOps);
  // The first operation of every listed surface runs before any later one. A later operation may
  // use another surface as its alpha, and that surface may stand further down the list.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kSnapSurfEntries; ++i) {
      // StoreScene writes no slot numbers, so operation log i goes to the slot the live list names
      // at i. The character loop below relies on SnapChrList in the same way.
      const int slot = SnapSurfList[i] - 1;
      if (slot < 0 || slot >= kSurfScriptSlots) continue;
      if (pass == 0) {
        // Runs whatever the count is; the first operation of an emptied log merely clears the
        // surface's name log.
        ReplayOp(m, i, 0, slot);
        continue;
      }
      for (int k = 1; k < m.surfCount[i]; ++k) ReplayOp(m, i, k, slot);
    }

  // CurScriptId is switched to each character's script while that script is started, and must come
  // back afterwards, also on the failing path.
  const int32_t savedScript = CurScriptId;
  for (int i = 0; i < kSnapChrEntries; ++i) {
    const int32_t n = SnapChrList[i] - 1;
    const int32_t* e = m.chr[i];
    if (n < 0 || n >= kChrMain || !(e[25] == 1 || e[3] != -1)) continue;
    ChrRec* rec = ChrAlloc(n);
    if (!rec) continue;
    // Overwrites the whole record, including numbers that only meant something when it was saved;
    // the script id, code position and parameter record are therefore set anew below.
    LoadWords(rec, reinterpret_cast<const uint8_t*>(e), 62);
    // A clip table entry this process does not have draws as entry 0.
    if (rec->clipIndex < 0 || rec->clipIndex >= kClipRectMax) rec->clipIndex = 0;
    rec->scriptId = 0;
    rec->codePos = 0;
    if (e[48] != -1) {
      const int id = ScrLoad(rec->scriptName);
      if (!id) {
        CurScriptId = savedScript;
        return Refuse("a character's script cannot be loaded");
      }
      // A copy, so that the name handed to ChrStartScript does not point into the record it
      // starts.
      char name[kChrScriptNameMax];
      std::memcpy(name, rec->scriptName, sizeof name);
      CurScriptId = id;
      ChrStartScript(n, name, VMPosFromOffset(uint32_t(e[48])));
      CurScriptId = savedScript;
    } else {
      rec->scriptName[0] = 0;
    }
    rec->prmRec = 0;
    // A nonzero word 26 says that an extra record was in use. It gets a new place with n as its
    // owner, and prmRec stays 0 if none can be allocated.
    if (e[26] != 0) {
      const int32_t r = ExtPrmAlloc(n);
      if (ExtPrmRec* x = ExtPrmRecord(uint32_t(r))) {
        LoadWords(x, reinterpret_cast<const uint8_t*>(e + 62), 20);
        x->owner = n;
        rec->prmRec = r;
      }
    }
    // Kind 3 comes back hidden and unmarked, all other kinds are marked for drawing.
    if (rec->kind == 3) {
      rec->changed = 0;
      rec->shown = 0;
    } else {
      rec->changed = 1;
    }
  }
  SnapChipCodec.load(m.chip);

  std::memcpy(HistoryList.entries, m.history, sizeof HistoryList.entries);
  std::memcpy(HistoryList.choices, m.choices, sizeof HistoryList.choices);
  HistoryList.count = m.historyCount;
  PageCodeOffset = m.codeOffset;
  PageKind = m.pageKind;
  PageWord = m.pageWord;
  // The page's own entry comes back when its page start runs again; a page
  // that made no entry (not registered, or no history by its mode) takes none away.
  if (PageWord != -1 && !(PageIndexMode[PageWord & 0xFFFFFFF] & kPageNoHistory) && HistoryList.count > 0 &&
      HistoryList.entries[HistoryList.count - 1] == PageWord)
    --HistoryList.count;

  MsgWinLoad(m.msgWin);
  MsgHideLoad(m.msgHide);
  SnapFaceCodec.load(m.face);
  SnapMenuCodec.load(m.menu);
  CopyName(CurName, kCurNameSize, m.cursorName);
  CurMode = m.cursorWords[0];
  CurForceShow = m.cursorWords[1];
  OverlayMode = m.overlay;
  std::memcpy(CallStack, m.stacks, sizeof CallStack);
  std::memcpy(CallStackDepth, m.depths, sizeof CallStackDepth);
  // Sized by the image, so registers past kSnapRegsCount keep their present values. The loop sound
  // below reads its name and settings from Reg and depends on this copy.
  std::memcpy(Reg, m.regs, sizeof m.regs);
  SnapAnimatorCodec.load(m.animator);
  SnapEventBoardCodec.load(m.board);
  ThumbSrc = m.thumbSrc;
  std::memcpy(ThumbStamps, m.stamps, sizeof ThumbStamps);
  std::memcpy(ThumbWork, m.thumb, kThumbBytes);
  std::memcpy(SlotThumb, m.slotThumb, kThumbBytes);

  if (PageMusic.fileId != 0)
    if (const char* name = IFileName(uint32_t(PageMusic.fileId))) {
      // The flag chooses the level the music starts with, 100 or 0; at 0 it is still loaded and
      // started.
      const int32_t level = IGblFlgTest(71) ? 100 : 0;
      MusLoadPlayEx(name, PageMusic.values[0], PageMusic.values[1], PageMusic.values[2], PageMusic.values[3],
                    PageMusic.values[4], level, level);
    }
  // Registers 40-44 hold up to 20 name bytes, perhaps without a zero, so a 21st byte ends the
  // string. Registers 45-49 are the sound's settings.
  char loopName[21];
  std::memcpy(loopName, &Reg[40], 20);
  loopName[20] = 0;
  if (loopName[0]) {
    const int32_t level = IGblFlgTest(72) ? 100 : 0;
    SndLoadPlayEx(loopName, Reg[45], Reg[46], Reg[47], Reg[48], Reg[49], level, level);
  }

  ChrRec* mainTask = ChrTable[kChrMain];
  uint32_t& depth = CallStackDepth[kChrMainStack];
  // Undoes the push made by StoreVm: a stored depth of 3 becomes 2 again, and the popped entry
  // gives the script and offset to go on from.
  const CallStackEntry resume = CallStack[kChrMainStack][depth - 1];
  const int id = ScrLoad(resume.scriptName);
  if (!id || !mainTask) return Refuse("the script of the saved page cannot be loaded");
  --depth;
  mainTask->scriptId = id;
  CurScriptId = id;
  CopyName(mainTask->scriptName, kChrScriptNameMax, ScrSlotGet(id)->fileName);
  mainTask->codePos = VMPosFromOffset(resume.offset);
  if (PageWord != -1) {
    // A page that goes on with the scene before it resumes at the page that began the scene.
    int32_t page = PageWord & 0xFFFFFFF;
    // Page and PageWord step back together. If pages 5 and 4 both continue, 0x10000005 ends as
    // 0x10000003; as page is above 0 at each step, the high bits are not disturbed.
    while (page > 0 && (PageIndexMode[page] & kPageContinues)) {
      --page;
      --PageWord;
    }
    // Only an index entry in the resumed script can give its position.
    const char* indexed = IFileName(PageIndexScript[page]);
    const VMPos pos = IPageCodePos(page, nullptr);
    // If the index names another script or a position beyond the code, the saved offset set above
    // stands.
    if (pos && indexed && ScrSlotFind(indexed) == id && pos <= ScrSlotLoaded(id)->view.codeCount)
      mainTask->codePos = pos;
  }
  mainTask->textPos = 0;
  // A wait the task was in before the load belongs to the abandoned position.
  mainTask->waitMs = 0;
  return 1;
}

// Meant to follow a successful SnapRestore, since it loads the cursor by the name restored there.
void SnapFinishRestore() {
  // The bits are skip and auto, both requested and running; operation 2 clears them, so the
  // restored page waits for the player.
  ISkipApply(0x0C000C00, 2);
  // Covers every character present, also those on the keep list that SnapRestore left as they
  // were.
  for (ChrRec* rec : ChrTable)
    if (rec) rec->changed = 1;
  CurLoad(CurName);
  CurOnSetCursor(0);
}

// Run handlers.

namespace {

// Takes the first free entry; a full list drops the value without changing the count. Numbers
// already listed are not looked for, so adding one twice uses two entries.
void ListSet(int32_t* list, int n, int32_t* count, int32_t value) {
  for (int i = 0; i < n; ++i)
    if (list[i] == 0) {
      list[i] = value + 1;
      ++*count;
      return;
    }
}

// Clears each matching entry (value -1: all); gives the indices through cleared.
template <typename OnClear>
void ListReset(int32_t* list, int n, int32_t* count, int32_t value, OnClear onClear) {
  for (int i = 0; i < n; ++i) {
    // Skips free entries and, unless value is -1, those with another number: value 5 clears
    // entries that hold 6. The others keep their places, because an entry's position ties it to
    // its log or record.
    if (list[i] == 0 || (value != -1 && list[i] != value + 1)) continue;
    list[i] = 0;
    --*count;
    onClear(i);
  }
}

ArgCursor* ListCommand(ArgCursor* c, int32_t* list, int n, int32_t* count, bool set, bool surfaceLog) {
  // Starts at -1, which ListReset takes as the whole list.
  int32_t value = -1;
  c = VMgetArgs(c, &value);
  // Tested only after the arguments are read, so the cursor has passed them even when the command
  // does nothing during a seek.
  if (VMSeekGuard()) return c;
  if (set) {
    ListSet(list, n, count, value);
    return c;
  }
  ListReset(list, n, count, value, [surfaceLog](int i) {
    if (!surfaceLog) return;
    // Operation 0 is blanked as well as the count because SnapRestore replays it regardless of the
    // count; later operations are reached only below the count.
    SnapSurfOpCount[i] = 0;
    SnapSurfFileId[i][0] = 0;
    SnapSurfOps[i][0] = SnapSurfOp{{0, 0, 0, kNoColourKey, 0, 0}};
  });
  return c;
}

ArgCursor* ISurfSet(ArgCursor* c) { return ListCommand(c, SnapSurfList, kSnapSurfEntries, &SnapSurfListCount, true, false); }
// The only one of these commands that also clears operation logs, as only SnapSurfList has logs
// tied to its entries.
ArgCursor* ISurfReset(ArgCursor* c) { return ListCommand(c, SnapSurfList, kSnapSurfEntries, &SnapSurfListCount, false, true); }
ArgCursor* ISSurfSet(ArgCursor* c) { return ListCommand(c, SnapKeepSurfList, kSnapKeepMax, &SnapKeepSurfCount, true, false); }
ArgCursor* ISSurfReset(ArgCursor* c) { return ListCommand(c, SnapKeepSurfList, kSnapKeepMax, &SnapKeepSurfCount, false, false); }
ArgCursor* IChrSet(ArgCursor* c) { return ListCommand(c, SnapChrList, kSnapChrListMax, &SnapChrListCount, true, false); }
ArgCursor* IChrReset(ArgCursor* c) { return ListCommand(c, SnapChrList, kSnapChrListMax, &SnapChrListCount, false, false); }
ArgCursor* ISChrSet(ArgCursor* c) { return ListCommand(c, SnapKeepChrList, kSnapKeepMax, &SnapKeepChrCount, true, false); }
ArgCursor* ISChrReset(ArgCursor* c) { return ListCommand(c, SnapKeepChrList, kSnapKeepMax, &SnapKeepChrCount, false, false); }

// Gives 1 for DA, 2 for MID, 3 for WAV, 4 for ogg in any letter case, and 0 for anything else.
int32_t MusicKindOfExtension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  const char* sep = std::strrchr(path, '\\');
  // A dot in a folder name is no extension: a.b\song gives 0.
  if (!dot || (sep && sep > dot)) return 0;
  static const char* const kExtensions[] = {"DA", "MID", "WAV", "ogg"};
  for (int k = 0; k < 4; ++k)
    if (strcasecmp(dot + 1, kExtensions[k]) == 0) return k + 1;
  return 0;
}

// Replaces the extension, or just removes it when ext is empty. path must be a buffer of
// kSndPathSize bytes.
void SetExtension(char* path, const char* ext) {
  char* dot = std::strrchr(path, '.');
  char* sep = std::strrchr(path, '\\');
  if (dot && (!sep || dot > sep)) *dot = 0;
  // The 2 counts the dot and the closing zero; if the result would not fit, the path is left
  // without an extension.
  if (ext[0] && std::strlen(path) + std::strlen(ext) + 2 <= size_t(kSndPathSize)) {
    std::strcat(path, ".");
    std::strcat(path, ext);
  }
}

// Records the page's music without playing it.
ArgCursor* IMPlay(ArgCursor* c) {
  int32_t channel = 0, loopStart = 0, loopEnd = 0, left = 0, right = 0;
  char name[kSndPathSize] = "";
  c = VMgetArgs(c, &channel, VMStrArg{name, sizeof name}, &loopStart, &loopEnd, &left, &right);
  if (VMSeekGuard() || !name[0]) return c;
  char path[kSndPathSize] = "";
  // An unresolved name, like an unknown extension below, leaves the earlier music record in place.
  if (!SndResolve(name, SndSources[kSndBgm], path)) return c;
  int32_t kind = MusicKindOfExtension(path);
  if (kind == 0) return c;
  const bool current = MusicKind == kind && strcasecmp(MusicName, path) == 0;
  // A MID path that is not the current music becomes the DA name of kind 1: x\song.MID turns into
  // x\song.DA. A DA path that is not current loses its extension and gets kind 0. The else keeps a
  // name from going through both steps.
  if (kind == 2 && !current) {
    SetExtension(path, "DA");
    kind = 1;
  } else if (kind == 1 && !current) {
    SetExtension(path, "");
    kind = 0;
  }
  std::snprintf(MusicName, sizeof MusicName, "%s", path);
  MusicKind = kind;
  MusicRec[kind] = SndPlayRecord{channel, loopStart, loopEnd, left, right};
  // Only the part before the dot is compared with the file table, since the extension may have
  // just been changed.
  size_t stem = std::strlen(path);
  const char* dot = std::strrchr(path, '.');
  if (dot) stem = size_t(dot - path);
  // Cleared first, so a name missing from the table leaves file id 0, which SnapRestore reads as a
  // page without music.
  PageMusic = PageMusicRec{};
  for (const FileTableEntry& e : FileTable)
    if (e.key && strncasecmp(e.name, path, stem) == 0) {
      PageMusic = PageMusicRec{int32_t(e.key), kind, {channel, loopStart, loopEnd, left, right}};
      break;
    }
  return c;
}

ArgCursor* IMStop(ArgCursor* c) {
  int32_t unused = 0;
  c = VMgetArgs(c, &unused);
  if (VMSeekGuard()) return c;
  // A page restored after this starts no music.
  PageMusic = PageMusicRec{};
  return c;
}

}  // namespace

void SnapBindCommands() {
  CmdBindRun("ISurfSet", ISurfSet);
  CmdBindRun("ISurfReset", ISurfReset);
  CmdBindRun("ISSurfSet", ISSurfSet);
  CmdBindRun("ISSurfReset", ISSurfReset);
  CmdBindRun("IChrSet", IChrSet);
  CmdBindRun("IChrReset", IChrReset);
  CmdBindRun("ISChrSet", ISChrSet);
  CmdBindRun("ISChrReset", ISChrReset);
  CmdBindRun("IMPlay", IMPlay);
  CmdBindRun("IMStop", IMStop);
}

// Returns this module to its starting state, with the default codecs in place of any that were
// exchanged.
void SnapReset() {
  std::memset(SaveSnapshot, 0, sizeof SaveSnapshot);
  SnapValid = 0;
  std::memset(SnapChrList, 0, sizeof SnapChrList);
  std::memset(SnapKeepSurfList, 0, sizeof SnapKeepSurfList);
  std::memset(SnapKeepChrList, 0, sizeof SnapKeepChrList);
  SnapChrListCount = SnapKeepSurfCount = SnapKeepChrCount = 0;
  SnapChipCodec = kChipCodec;
  SnapAnimatorCodec = kAnimatorCodec;
  SnapEventBoardCodec = kBoardCodec;
  SnapMenuCodec = kMenuCodec;
  SnapFaceCodec = kFaceCodec;
}
