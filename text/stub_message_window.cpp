// Stands in for the message-window module until it lands.
#include "text/message_window.h"

// Defines the window state with fixed starting values; 0xCF has its two low bits set, so the
// skip-while-held and page keys both start enabled.
uint32_t MsgKeyStatus = 0xCF;
uint32_t MsgInputMask[9] = {0, 0, 0x400000, 0x8000, 0, 0, 0x2000, 0xa03f, 0xa03f};
uint32_t CurHideValue;
uint32_t MsgHideState;
int32_t MsgFontSetting = 0;
int32_t TextPlainSetting = 0;
uint32_t MsgKeyIconDrawn = 0;
int32_t TextNoSuperSample = 0;
int32_t MsgKeyIconFind(int32_t*, int32_t*, int32_t*) { return 0; }
int32_t MsgFontInUse = 0;
int32_t MsgCfg(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
MsgWinRec MsgWin[kMsgWinCount];
// Null until a window is bound, so bind or test before use.
MsgWinRec* MsgWinCur = nullptr;
int32_t MsgWinId = 0;
TextRect TextExtentRect[4];
