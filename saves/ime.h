// The input method of the main window and the text fields that scripts lay
// out themselves: up to four fields, each drawn into the source surface of
// one character; the word being composed is drawn inside the field in
// per-segment styles, committed text goes in at the caret, caret keys,
// Delete and Backspace edit, Tab, Enter and Esc can end the entry (IMMCtrl).
// Text is Shift-JIS, or UTF-16 while ImeUnicode is set; lengths are bytes.
#pragma once

#include <cstdint>

struct ArgCursor;
namespace platform { class Window; }

// The state-changed flag: set by the input method's notifications and by
// IMMCtrl, cleared by the text entry; while it is set the frame loop resets
// the input triggers so that keys used inside the input method do not reach the game.
extern int32_t ImeTextEntry;
extern int32_t ImeRequestWords[2];  // conversion and sentence request masks (0 = no request)
extern int32_t ImeTextLimit;        // longest composition, in bytes

constexpr int kImeFields = 4;
constexpr int kImeFieldWords = 16;
constexpr int kImeStyles = 8;
constexpr int kImeStyleWords = 5;
constexpr int kImeBufferSize = 4096;
constexpr int kImeSegments = 7;

struct ImeCaret {
  int32_t column, line, atEnd;
};

struct ImeField {
  int32_t words[kImeFieldWords];  // 0 character, 1 maximum length, 2 wrap width, 3-5 printer, 6-11 pitches and offsets
  int32_t styles[kImeStyles][kImeStyleWords];
  char text[kImeBufferSize];
  ImeCaret caret;
  ImeCaret shown;  // where the caret is drawn (after the word being composed)
};
extern ImeField ImeFields[kImeFields];
extern int32_t ImeCurrentField;

// The word being composed, split by attribute: 0 converted before the target
// clause, 1 target unconverted, 2 target converted, 3 unconverted input, 4
// converted after the target, 5 errors and attributes out of order, 6 fixed.
struct ImeSegmentStore {
  char text[kImeSegments][kImeBufferSize];
  int32_t length[kImeSegments];
  uint32_t presence;  // bit s: segment s holds text; bit 7: a committed string waits
};
extern ImeSegmentStore ImeSegments;

// Input-method attributes of a composed character.
enum : uint8_t {
  ATTR_INPUT = 0,
  ATTR_TARGET_CONVERTED = 1,
  ATTR_CONVERTED = 2,
  ATTR_TARGET_NOTCONVERTED = 3,
  ATTR_INPUT_ERROR = 4,
  ATTR_FIXEDCONVERTED = 5,
};

int32_t ImeAttach(platform::Window* window);  // takes the window's input context
int32_t ImeDetach();                          // releases it
int32_t ImeSync();                            // holds the state the scripts asked for; every frame-loop pass
// 1 when it handled the message (*result goes back), 0 to pass it on.
int32_t ImeWndProc(platform::Window** window, uint32_t* message, uint64_t* wParam, int64_t* lParam,
                   int64_t* result);

int32_t ImeEnable(int32_t on);
int32_t ImeGetEnable();
int32_t ImeSetOpen(int32_t on);
int32_t ImeGetOpenA();     // 1 while the input method is open (script windows: mouse-only bindings)
int32_t ImeSetWanted(int32_t on);
int32_t ImeGetWanted();
int32_t ImeSetConversion(int32_t conversion, int32_t sentence);  // -1 keeps either
int32_t ImeGetConversion(int32_t* conversion, int32_t* sentence);
// One part of the composition (GCS_COMPSTR, GCS_COMPATTR, ... GCS_RESULTSTR,
// GCS_CURSORPOS) into buffer (null: only the length); the length in bytes,
// -1 without a context. The result string is what was committed since the
// last read of it.
int32_t ImeGetComposition(uint32_t index, void* buffer, int32_t size);
// A notification to the input method (NI_COMPOSITIONSTR with CPS_CANCEL drops the word being composed).
int32_t ImeNotify(uint32_t action, uint32_t index);

// Text routines over Shift-JIS or UTF-16 by ImeUnicode; positions in bytes;
// every text ends with a zero of its width.
struct TextCharInfo {
  int32_t bytes, columns;
};
int32_t TextCharWidth(const char* text, int32_t pos, TextCharInfo* info);  // pos + bytes
int32_t TextPrevChar(const char* text, int32_t pos, TextCharInfo* info);   // pos - bytes of the one before
ImeCaret TextWrapPos(int32_t limit, int32_t width, const char* text, int32_t pos);
int32_t TextLineCol(int32_t limit, int32_t width, const char* text, int32_t column, int32_t line, int32_t* atEnd);
// Copies src without control and other unwanted characters; at most size - 1 bytes; the new length.
int32_t TextDeleteChar(char* dst, int32_t size, const char* src);
// Copies src with a backslash before every '#' and backslash; at most size - 1 bytes; the new length.
int32_t TextInsertChar(char* dst, int32_t size, const char* src);
extern const uint8_t TextCharClass[256];

// Splits a composition into the segment store by the attribute of each character.
void ImeSplitSegments(const char* comp, int32_t length, const uint8_t* attrs, int32_t attrLength);
// One text-entry pass on the current field with finish mask F; the finishing key or 0.
int32_t ImeTextEntryPass(uint32_t finish, int32_t* caretX, int32_t* caretY);

// A system dialog takes the input method from the script fields (nested
// dialogs count): a string committed for a field is kept for it, a word being
// composed for a field is dropped, the input method is enabled for the dialog
// with the state before remembered, and ImeSync leaves it to the dialog.
// ImeDialogEnd, after the outermost dialog, drops what the dialog left in the
// context, gives the remembered state back and redraws the fields.
int32_t ImeDialogBegin();
int32_t ImeDialogEnd();
int32_t ImeDialogHolds();  // 1 while a dialog holds the input method

ArgCursor* IMMCtrl(ArgCursor* cursor);
void ImeBindCommands();
void ImeReset();  // every word back to its start value (tests)
