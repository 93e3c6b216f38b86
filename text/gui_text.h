// Text outside the message windows: formatted printf-style by a formatter of
// our own, laid out in lines on a temporary page borrowed from surface slot
// 0, and composed onto a surface through a temporary character with the
// half-size effect, so that it is smoothed as message text is. SPrintf and
// the text-entry controls draw with it; everything borrowed is put back.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int32_t kGuiTextMax = 4096;  // formatted bytes
constexpr int32_t kGuiTextValues = 16;

struct GuiTextLayout {
  int32_t dest;           // destination surface slot
  int32_t tx, ty;         // text start inside the page
  int32_t x, y;           // the page's place on the destination
  int32_t w, h;           // page size in shown pixels
  int32_t compose;        // not 0: through the temporary character; 0: copied from the page
  int32_t font;           // font number (negative: the user font rule)
  int32_t pitch, line;    // full-width advance and line pitch (negative: the font's defaults)
  int32_t smooth;         // 1: drawn at twice the size and halved
  int32_t colour;         // text colour number
  int32_t shadowFirst, shadowLast;  // shadow offset entries; a shadow when both >= 0 and last >= first
  int32_t shadowColour;
  int32_t background;     // background colour number, -1 none
};

// Formats format with the value operands that follow at values (null: none;
// at most 16 are read, missing ones count as 0 or empty) into out, at most
// size - 1 bytes cut at a character boundary; the length written.
// Directives: %[-#0][width][.precision] d i u x X c s, and %%.
int32_t TextFormat(char* out, int32_t size, const char* format, ArgCursor* values);
// The same into UTF-16 code units (string values are Shift-JIS).
int32_t TextFormatW(uint16_t* out, int32_t size, const uint16_t* format, ArgCursor* values);

// Formats and draws (SPrintf).
void SPrintfLayout(const GuiTextLayout& layout, const char* format, ArgCursor* values);
// The same for the text-entry controls: composed without a clipping rectangle.
void TextPrintfA(const GuiTextLayout& layout, const char* format, ArgCursor* values);
void TextPrintfW(const GuiTextLayout& layout, const uint16_t* format, ArgCursor* values);
