// The page snapshot: the state of the current page, gathered at every page
// start and stored unchanged inside slot files. Its layout is a file format:
// every record is written field by field as little-endian 32-bit words.
#pragma once

#include <cstdint>

constexpr int kSaveSnapshotSize = 301156;

// The block's sections, in order; each starts where the one before ends.
constexpr int kSnapMusicOffset = 0;            // page music: key, kind, five numbers
constexpr int kSnapSurfCountsOffset = 28;      // 128 operation counts
constexpr int kSnapSurfIdsOffset = 540;        // 128 x 4 file keys
constexpr int kSnapSurfOpsOffset = 2588;       // 128 x 4 operations of six words
constexpr int kSnapChrOffset = 14876;          // 256 character entries
constexpr int kSnapChipOffset = 98844;         // one chip record of 102 words
constexpr int kSnapHistoryOffset = 99252;      // 8,000 page words
constexpr int kSnapChoicesOffset = 131252;     // 8,000 choice bytes
constexpr int kSnapHistoryCountOffset = 139252;
constexpr int kSnapPageOffset = 139256;        // code offset, page kind, page word
constexpr int kSnapMsgWinOffset = 139268;      // the 32 message windows
constexpr int kSnapMsgHideOffset = 158340;     // hide list and state, cursor-hide word
constexpr int kSnapFaceOffset = 158616;        // face conversion table, 12 words
constexpr int kSnapMenuOffset = 158664;        // menu tables and hit rectangle
constexpr int kSnapCursorNameOffset = 159196;  // 32 bytes
constexpr int kSnapCursorWordsOffset = 159228;
constexpr int kSnapReserved1Offset = 159236;
constexpr int kSnapOverlayOffset = 159252;
constexpr int kSnapMsgOutOffset = 159256;
constexpr int kSnapCallStackOffset = 159260;   // 51 x 32 entries {32-byte name, offset}
constexpr int kSnapCallDepthOffset = 218012;
constexpr int kSnapRegsOffset = 218216;        // registers 0-1,999
constexpr int kSnapAnimatorOffset = 226216;    // animator slots, binds and records
constexpr int kSnapEventBoardOffset = 230536;  // event groups and board items
constexpr int kSnapThumbSrcOffset = 235296;
constexpr int kSnapStampModesOffset = 235300;
constexpr int kSnapStampNamesOffset = 235316;
constexpr int kSnapThumbOffset = 236356;       // 120 x 90 pixels of B, G, R, rows from the top
constexpr int kSnapSlotThumbOffset = 268756;   // zero in every file written here

constexpr int kSnapRegsCount = 2000;
constexpr int kSnapThumbSize = 32400;
constexpr int kSnapChrEntries = 256;
constexpr int kSnapChrEntryWords = 82;  // the character's 62 words, its effect record's 20
constexpr int kSnapChipWords = 102;
constexpr int kSnapHistoryMax = 8000;
constexpr int kSnapMenuBytes = kSnapCursorNameOffset - kSnapMenuOffset;            // 532
constexpr int kSnapAnimatorBytes = kSnapEventBoardOffset - kSnapAnimatorOffset;    // 4,320
constexpr int kSnapEventBoardBytes = kSnapThumbSrcOffset - kSnapEventBoardOffset;  // 4,760
constexpr int kSnapFaceBytes = kSnapMenuOffset - kSnapFaceOffset;                  // 48

struct SnapSection {
  int offset, size;
  const char* name;
};
constexpr int kSnapSectionCount = 29;
inline constexpr SnapSection SnapSections[kSnapSectionCount] = {
    {kSnapMusicOffset, 28, "page music"},
    {kSnapSurfCountsOffset, 512, "surface operation counts"},
    {kSnapSurfIdsOffset, 2048, "surface file keys"},
    {kSnapSurfOpsOffset, 12288, "surface operations"},
    {kSnapChrOffset, kSnapChrEntries * kSnapChrEntryWords * 4, "characters"},
    {kSnapChipOffset, kSnapChipWords * 4, "chip emitter"},
    {kSnapHistoryOffset, kSnapHistoryMax * 4, "history pages"},
    {kSnapChoicesOffset, kSnapHistoryMax, "history choices"},
    {kSnapHistoryCountOffset, 4, "history count"},
    {kSnapPageOffset, 12, "page position"},
    {kSnapMsgWinOffset, 19072, "message windows"},
    {kSnapMsgHideOffset, 276, "message hide state"},
    {kSnapFaceOffset, kSnapFaceBytes, "face table"},
    {kSnapMenuOffset, kSnapMenuBytes, "menus"},
    {kSnapCursorNameOffset, 32, "cursor name"},
    {kSnapCursorWordsOffset, 8, "cursor words"},
    {kSnapReserved1Offset, 16, "reserved"},
    {kSnapOverlayOffset, 4, "overlay mode"},
    {kSnapMsgOutOffset, 4, "message output word"},
    {kSnapCallStackOffset, 51 * 32 * 36, "call stacks"},
    {kSnapCallDepthOffset, 51 * 4, "call-stack depths"},
    {kSnapRegsOffset, kSnapRegsCount * 4, "registers"},
    {kSnapAnimatorOffset, kSnapAnimatorBytes, "animator"},
    {kSnapEventBoardOffset, kSnapEventBoardBytes, "event board"},
    {kSnapThumbSrcOffset, 4, "thumbnail source"},
    {kSnapStampModesOffset, 16, "stamp modes"},
    {kSnapStampNamesOffset, 4 * 260, "stamp names"},
    {kSnapThumbOffset, kSnapThumbSize, "thumbnail"},
    {kSnapSlotThumbOffset, kSnapThumbSize, "reserved thumbnail"},
};

// The block of the current page, held as bytes.
extern uint8_t SaveSnapshot[kSaveSnapshotSize];
extern int32_t SnapValid;  // 1 once a snapshot with its scene part has been taken

// Capture lists of the scripts (slot + 1, 0 free), not part of the block.
constexpr int kSnapChrListMax = 256;
constexpr int kSnapKeepMax = 16;
extern int32_t SnapChrList[kSnapChrListMax];
extern int32_t SnapChrListCount;
extern int32_t SnapKeepSurfList[kSnapKeepMax];
extern int32_t SnapKeepSurfCount;
extern int32_t SnapKeepChrList[kSnapKeepMax];
extern int32_t SnapKeepChrCount;

// The records of other modules enter through one codec each, the module's
// own: store writes the section, check says whether a stored section can be
// taken (before anything is replaced), load applies it. The stand-in of a
// module not in yet writes zeros, accepts any section and applies nothing.
struct SnapRecordCodec {
  void (*store)(uint8_t* out);
  int (*check)(const uint8_t* in);
  void (*load)(const uint8_t* in);
};
extern SnapRecordCodec SnapChipCodec;        // 408 bytes: the first chip emitter (load re-creates and steps it)
extern SnapRecordCodec SnapAnimatorCodec;    // 4,320 bytes: animator slots, binds, records
extern SnapRecordCodec SnapEventBoardCodec;  // 4,760 bytes: event groups, board items
extern SnapRecordCodec SnapMenuCodec;        // 532 bytes: menu items, companions, hit rectangle
extern SnapRecordCodec SnapFaceCodec;        // 48 bytes: the face conversion table

// The snapshot step of a page start, with the page's mode word.
void SnapTake(uint32_t mode);
// Makes the thumbnail of the present screen into the block; 0 when there is
// no valid page snapshot.
int32_t ISaveThumb();

// A block decoded and checked, ready to replace the live tables.
struct SnapImage;
SnapImage* SnapImageNew();  // zeroed, on the heap; null when there is no memory
void SnapImageFree(SnapImage* image);
// Decodes the block and checks it whole (counts, depths, indices, scripts
// that exist); 0 with one line on stderr when it cannot be restored.
int SnapDecode(const uint8_t* block, SnapImage* out);
// Restores the scene from a checked image; 0 when a script it needs cannot
// be loaded (the main task's resume point included).
int SnapRestore(const SnapImage& image);
// The last steps of a restore, after the main task has its position: skip and
// auto off, every character redrawn, the game cursor loaded again.
void SnapFinishRestore();

void SnapBindCommands();  // the capture-list and page-music commands
void SnapReset();         // block, lists and codecs to their start state (tests)
