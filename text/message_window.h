// The 32 message windows and the text state that all message output shares:
// the task's binding to its window, the message settings, the message-key
// masks, the characters hidden together with the windows, the cursor-hide
// word, the smoothing switch, the text-extent rectangles and the
// message-window buttons; the commands that define and steer them.
#pragma once

#include <cstdint>

#include "script/command_table.h"
#include "text/fonts.h"

// The 32 message-window records, 149 fields each, in their saved order.
// Fields 1-27 are the base settings a window returns to at each message
// start; 31-56 the current settings that text drawing reads.
constexpr int kMsgWinCount = 32;
constexpr int kMsgWinFields = 149;
struct MsgWinRec {
  int32_t f[kMsgWinFields];
};
static_assert(sizeof(MsgWinRec) == 149 * 4);

enum MsgField : int {
  kMsgId = 0,  // the character that shows the window; 0 = record free
  kBaseFont = 1, kBaseWidth = 2, kBaseHeight = 3, kBasePitch = 4, kBaseLine = 5,
  kBaseRubyFont = 6, kBaseRubyWidth = 7, kBaseRubyHeight = 8, kBaseRubyPitch = 9, kBaseRubyLine = 10,
  kMsgLayoutA = 11, kMsgLayoutB = 12, kMsgLayoutC = 13,  // kept for the scripts, never drawn with
  kBaseColour = 14, kBaseBack = 15, kBaseShadow = 16, kBaseColourD = 17, kBaseColourE = 18,
  kBaseShadowFirst = 19, kBaseShadowLast = 20,
  kBaseRubyColour = 21, kBaseRubyBack = 22, kBaseRubyShadow = 23, kBaseRubyColourD = 24, kBaseRubyColourE = 25,
  kBaseRubyShadowFirst = 26, kBaseRubyShadowLast = 27,
  kMsgDelay = 29,  // ms per character; 0 or less shows text at once
  kMsgFlags = 30,  // bit 0 shadow; bit 31 the window takes no part in hiding
  kCurFont = 31, kCurWidth = 32, kCurHeight = 33, kCurPitch = 34, kCurLine = 35,
  kCurColour = 36, kCurBack = 37, kCurShadow = 38, kCurColourD = 39, kCurColourE = 40,
  kCurShadowFirst = 41, kCurShadowLast = 42,
  kCurRubyFont = 45, kCurRubyWidth = 46, kCurRubyHeight = 47, kCurRubyPitch = 48, kCurRubyLine = 49,
  kCurRubyColour = 50, kCurRubyBack = 51, kCurRubyShadow = 52, kCurRubyColourD = 53, kCurRubyColourE = 54,
  kCurRubyShadowFirst = 55, kCurRubyShadowLast = 56,
  kMsgOriginX = 59, kMsgOriginY = 60,
  kMsgIndentColumn = 61, kMsgIndentX = 62,
  kMsgColumn = 63,  // half-width columns since the line start
  kMsgLineNo = 64,
  kMsgCursorX = 65, kMsgCursorY = 66,  // page pixels (shown pixels times the drawing scale)
  kMsgNamePlate = 67,
  kMsgEmphasis = 68,     // up to two CP932 bytes and a zero
  kMsgFaceLayout = 70,   // 35 pairs up to field 139: element 0 without a face, 1 with one
  kFaceAreaX = 110, kFaceAreaY = 112, kFaceAreaWidth = 114, kFaceAreaHeight = 116,
  kFacePlateColour = 118, kFacePlateFont = 120,
  kFacePlateWidth = 122, kFacePlateHeight = 124, kFacePlatePitch = 126, kFacePlateLine = 128,
  kFacePlateShadow = 130,  // byte 0 colour, byte 1 first and byte 2 last shadow entry (signed)
  kMsgInstant = 140,     // 1: the rest of each message at once
  kMsgPause = 141,       // 1 while a wait holds or the page key is down in one
  kMsgIconShown = 142,   // the key-wait icon
  kMsgIconX = 143, kMsgIconY = 144, kMsgIconKind = 145,
  kMsgWaitPosMode = 146, kMsgWaitPosX = 147, kMsgWaitPosY = 148,
};

extern MsgWinRec MsgWin[kMsgWinCount];
extern MsgWinRec* MsgWinCur;  // the window bound to the running task, or null
extern int32_t MsgWinId;      // its id

// The message settings for unread (0) and read (1) text.
struct MsgCfgRec {
  int32_t textSpeed[2];  // ms per character
  int32_t autoDelay[2];  // ms before a page end advances by itself
  uint32_t voiceWait;    // bits 0 and 1: wait for the voice, unread and read
};
extern MsgCfgRec MsgCfg;
extern int32_t PageReadState;  // 0 the current page is unread, 1 read

// The nine message-key masks, stored in the order the input step reads them:
// index 6 is the auto key and 7 the one-shot skip key (MsgKeySet's eighth
// and seventh operands).
extern uint32_t MsgInputMask[9];
constexpr int kMaskSkipHeld = 0;     // skip while held (MsgKeyStatus bit 0)
constexpr int kMaskPage = 1;         // page key (bit 1)
constexpr int kMaskAuto = 6;         // auto key (bit 6)
constexpr int kMaskOneShotSkip = 7;  // one-shot skip (bit 3)
constexpr int kMaskOneShotAuto = 8;  // one-shot auto (bit 7)
extern uint32_t MsgKeyStatus;        // enable bits of the masks, 0xCF at start

// The hide state, six words in their order (the page snapshot keeps the first five).
struct MsgHideStateRec {
  int32_t count;        // entries of MsgHideList
  int32_t hideRequest;  // 0 none, 1 hide and remember, 2 hide without remembering
  int32_t showRequest;  // 0 none, 1 show and restore, 2 show without restoring
  uint32_t hidden;      // 0 shown, else the request that hid them
  uint32_t curHideWord; // bits 0-7 cursor, 8-15 key-wait icon, 16-23 hold page waits and mode keys
  uint32_t iconDrawn;   // the cursor pass drew the icon or the cursor
};
extern MsgHideStateRec MsgHideWords;
// The engine core's names for three of the six words.
inline uint32_t& MsgHideState = MsgHideWords.hidden;
inline uint32_t& CurHideValue = MsgHideWords.curHideWord;
inline uint32_t& MsgKeyIconDrawn = MsgHideWords.iconDrawn;

constexpr int kMsgHideMax = 32;
struct MsgHideEntry {
  int32_t chr;
  int32_t mode;  // 0 shown again hidden, 1 shown again visible, else as before hiding
};
extern MsgHideEntry MsgHideList[kMsgHideMax];

// Smoothing: the user's setting (1 = off), the value in effect for the
// current message and its saved copy.
extern int32_t TextSmoothSetting;
extern int32_t TextNoSuperSample;
extern int32_t TextSmoothSaved;
inline int32_t& TextPlainSetting = TextSmoothSetting;  // the engine core's name

// The message font choice of the settings and the one in effect.
inline int32_t& MsgFontSetting = UserFontSetting;
inline int32_t& MsgFontInUse = UserFont;

// The text-extent rectangles: page rectangles 0 and 1, then script
// rectangles 0 and 1, in shown pixels. x0 = x1 and y0 = y1 is empty.
struct TextRect {
  int32_t x0, y0, x1, y1;
};
extern TextRect TextExtentRect[4];

// Per backlog entry: the two page rectangles and the voice of the entry.
constexpr int kBacklogEntries = 256;
extern TextRect BacklogTextRect[kBacklogEntries][2];
extern int32_t BacklogVoice[kBacklogEntries][4];  // first field -1 = no voice

extern int32_t MsgFacePair[2];  // face number, person of the last face
struct LastVoiceRec {
  int32_t v[4];  // slot, person, number, volume
  int32_t valid;
};
extern LastVoiceRec LastVoice, LastVoiceSaved;

// Offsets added to drawing: the backlog's and the page's, x and y each.
extern int32_t TextDrawOffset[2][2];

constexpr int kMsgButtons = 32;
struct MsgButtonRec {
  int32_t chr, cell, hit;
};
extern MsgButtonRec MsgButtonTbl[kMsgButtons];

// Binds MsgWinCur to the running task's window (step 1 of every text escape).
void MsgBindWindow();
// The one-shot skip and auto ends and the offset reset every escape does
// outside seek mode (step 3).
void MsgBindOutsideSeek();
// Both, as the escapes that read no operands between them do.
void MsgBind();

// Font number rule: a negative number n stands for UserFont + 3 x (|n| div 3).
int32_t MsgFontNumber(int32_t font);
// The default size row of a font number (numbers past the table take its last row).
const FontFaceRec& MsgDefaultSize(int32_t font);

// The window record of a window's character, or null.
struct ChrRec;
ChrRec* MsgWinChr(const MsgWinRec* win);

// Message settings through registers: op 0 copies them into the registers,
// op 1 from them; a negative register number skips its field.
int32_t MsgCfgIO(int32_t op, int32_t r1, int32_t r2, int32_t r3, int32_t r4, int32_t r5, int32_t r6, int32_t r7,
                 int32_t r8);

// A field operation on a record of n fields with operands a[0..n-1].
void RecOp(int32_t* fields, int n, int32_t op, const int32_t* a);

// Carries out a pending hide or show request; redraw asks for a whole frame.
void MsgHideApply(int redraw);

// The key-wait icon of the first window that shows one: 1 with its kind and
// screen position, else 0.
int32_t MsgKeyIconFind(int32_t* kind, int32_t* x, int32_t* y);

ArgCursor* MsgBlockOpenRun(ArgCursor* cursor);   // {
ArgCursor* MsgBlockCloseRun(ArgCursor* cursor);  // }
ArgCursor* TSetRun(ArgCursor* cursor);
ArgCursor* MsgKeySetRun(ArgCursor* cursor);
ArgCursor* MsgKeyStsRun(ArgCursor* cursor);
ArgCursor* MsgCSetRun(ArgCursor* cursor);
ArgCursor* MsgCResetRun(ArgCursor* cursor);
ArgCursor* MsgHideGetRun(ArgCursor* cursor);
ArgCursor* MsgHideSetRun(ArgCursor* cursor);
ArgCursor* MsgHideUpdRun(ArgCursor* cursor);
ArgCursor* MsgHideResetRun(ArgCursor* cursor);
ArgCursor* CurHideGetRun(ArgCursor* cursor);
ArgCursor* CurHideSetRun(ArgCursor* cursor);
ArgCursor* MsgSmoothRun(ArgCursor* cursor);
ArgCursor* MsgRectRun(ArgCursor* cursor);
ArgCursor* MsgFaceRun(ArgCursor* cursor);
ArgCursor* MsgVoiceRun(ArgCursor* cursor);
ArgCursor* MsgReinitRun(ArgCursor* cursor);
ArgCursor* MWBTSetRun(ArgCursor* cursor);
ArgCursor* MWBTUpdateRun(ArgCursor* cursor);
void MsgWinBindCommands();

// The records as the page snapshot stores them, little-endian words in their
// order: the 32 windows, then the hide list and five of the hide-state words
// (count, hide and show request, hidden state, cursor-hide word). A load
// checks before it replaces anything; 0 when the block is not one of ours.
constexpr int kMsgWinSnapBytes = kMsgWinCount * kMsgWinFields * 4;  // 19,072
constexpr int kMsgHideSnapBytes = kMsgHideMax * 8 + 5 * 4;         // 276
void MsgWinStore(uint8_t* out);
void MsgWinLoad(const uint8_t* in);
void MsgHideStore(uint8_t* out);
int MsgHideLoad(const uint8_t* in);

void MsgWinReset();  // every table of this module to its start state (tests)
