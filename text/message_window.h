// Message-window state that the input frame and the cursor read.
#pragma once

#include <cstdint>

extern uint32_t MsgKeyStatus;      // 0x4 masks M2-M5 active, 0x8 M7, 0x40 M6, 0x80 M8
extern uint32_t MsgInputMask[9];   // action-bit masks M0-M8 of MsgKeySet
extern uint32_t CurHideValue;      // bits 0-7 hide the cursor, 16-23 block the skip and auto keys
extern uint32_t MsgHideState;      // non-zero hides the cursor; low byte blocks the skip and auto keys
extern int32_t MsgFontSetting;     // message font choice (global value 31 at start-up)
extern int32_t TextPlainSetting;   // 1 = text drawn at its size, 0 = super-sampled
extern int32_t MsgFontInUse;       // copied from MsgFontSetting when text drawing starts

// Message settings for unread and read text: op 1 applies the values of the
// eight registers (a negative number skips one), op 0 writes them there.
int32_t MsgCfg(int32_t op, int32_t r1, int32_t r2, int32_t r3, int32_t r4, int32_t r5, int32_t r6, int32_t r7,
               int32_t r8);

// The key-wait icon of the first message window that shows one: 1 with the
// window's icon kind and the icon's screen position, else 0.
int32_t MsgKeyIconFind(int32_t* kind, int32_t* x, int32_t* y);
extern uint32_t MsgKeyIconDrawn;     // 1 while the cursor pass drew the icon or the cursor
extern int32_t TextNoSuperSample;    // 1: the current text is drawn at its size, not doubled

// The 32 message-window records, 149 fields each; field 0 is the number of
// the character that shows the window (0 = free).
constexpr int kMsgWinCount = 32;
constexpr int kMsgWinFields = 149;
struct MsgWinRec {
  int32_t f[kMsgWinFields];
};
static_assert(sizeof(MsgWinRec) == 149 * 4);
extern MsgWinRec MsgWin[kMsgWinCount];
extern MsgWinRec* MsgWinCur;  // the window bound to the running task, or null
extern int32_t MsgWinId;

// The text-extent rectangles: page rectangles 0 and 1, then script
// rectangles 0 and 1. x0 = x1 and y0 = y1 is empty.
struct TextRect {
  int32_t x0, y0, x1, y1;
};
extern TextRect TextExtentRect[4];
