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

// Draws base text with ruby above it at the window's cursor, the narrower
// of the two spread over the wider (centred when it is one character); the
// cursor ends past the wider, the advance pitch as it was.
void TextDrawRuby(MsgWinRec* win, const char* base, const char* ruby);

// A speaker's name plate: the name, its reading drawn above it for odd
// modes, laid out over each other as ruby is, at the window's cursor or at
// the face area of the face layout (flags bit 4, element = flags bit 0);
// flags 0x1000000 centres both in the face area, 0x2000000 spreads them
// over it. The person's colours stand in for negative plate colours.
struct NamePlate {
  int32_t mode = 0;  // kept in the window as the name-plate character
  const char* name = "";
  const char* reading = "";
  int32_t personColour = -1, personShadow = -1;
  int32_t flags = 0;
  int32_t x = 0, y = 0;  // shown pixels, added to the cursor (without flags bit 4)
  int32_t font = 0, colour = 0, shadow = 0;
  int32_t keep = 0;  // bit 0: the cursor stays where the drawing left it
  int32_t dx = 0, dy = 0;
};
// Draws the plate into the window's page; the window record is as it was
// afterwards but for the cursor (keep, dx, dy) and the name-plate field.
void TextDrawName(MsgWinRec* win, const NamePlate& plate);
