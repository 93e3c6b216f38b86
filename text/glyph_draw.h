// Drawing text into the text page of the bound message window: one unit at a
// time at the engine's own pitches, with shadows, emphasis marks and picture
// glyphs, at twice the size for windows that show smoothed text.
#pragma once

#include <array>
#include <cstdint>

struct MsgWinRec;

// The shadow offsets: rings 1-4 around the origin, 8r entries each.
struct ShadowOffset {
  int32_t dx, dy;
};
constexpr int kShadowOffsets = 80;
extern const std::array<ShadowOffset, kShadowOffsets> ShadowOffsetTbl;

// Draws CP932 text at the cursor of the bound window and advances it.
void TextDrawStr(const char* text);
// The same for UTF-16 text (code units up to a zero).
void TextDrawStrW(const uint16_t* text);
// The same into a given window record (the routines above pass MsgWinCur).
void TextDrawStrOn(MsgWinRec* win, const char* text);
void TextDrawStrWOn(MsgWinRec* win, const uint16_t* text);

// Copies text with a backslash before every '#' and backslash, so that the
// drawing shows them; never more than size - 1 bytes (cut at a character
// boundary; 1,023 at most when text goes through UTF-16). Returns the length.
int32_t TextEscape(char* dst, int32_t size, const char* src);

// The drawing scale of a window: 2 when its character shows the page through
// the half-size effect and doubled text is on, else 1.
int32_t TextDrawScale(const MsgWinRec* win);

// True while a page is replayed in seek mode by the running task and the
// replay has reached its target backlog entry.
bool VMseekAtTarget();
