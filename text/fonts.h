// Fonts by number and the picture glyphs: the families, sizes and font
// numbers that scripts configure with FontCtrl, the faces chosen for every
// (family, size), the normal and double-size fonts made from them, and the
// glyph picture's cells.
#pragma once

#include <cstdint>

#include "script/command_table.h"

namespace platform {
class Font;
}

constexpr int kFontFamilies = 16;
constexpr int kFontSizes = 32;
constexpr int kFontNumbers = 64;
constexpr int kFontListLen = 16;
constexpr int kFontNameLen = 128;
constexpr int kGlyphCount = 64;
constexpr int kGlyphCells = 256;

// A logical-font record of a usable face (the 60-byte system layout).
struct FontFaceRec {
  int32_t height, width, escapement, orientation, weight;
  uint8_t italic, underline, strikeOut, charSet;
  uint8_t outPrecision, clipPrecision, quality, pitchAndFamily;
  char faceName[32];
};
static_assert(sizeof(FontFaceRec) == 60);

extern FontFaceRec* FontFaceList;  // heap array, FontFaceCount records
extern int32_t FontFaceCount;

struct FontFamilyRec {
  int32_t enabled;
  uint32_t flags;  // low byte 1-3: rotated by 900, 1800, 2700; bit 24 italic
  char preferred[kFontListLen][kFontNameLen];
  char excluded[kFontListLen][kFontNameLen];
  int32_t fallback[kFontListLen];  // families 1-15; 0 ends the list
};
extern FontFamilyRec FontFamily[kFontFamilies];

struct FontSizeRec {
  int32_t height, width;
  int32_t weight[kFontFamilies];
};
extern FontSizeRec FontSizeTbl[kFontSizes];

struct FontNumEntry {
  int32_t family, size;  // -1 = not set
};
extern FontNumEntry FontNumTbl[kFontNumbers];

extern int32_t FontChosenFace[kFontFamilies][kFontSizes];   // FontFaceList index or -1
extern int32_t FontFallbackPos[kFontFamilies][kFontSizes];  // fallback entry that supplied it, or -1

// The arguments a font is made from.
struct FontReq {
  int32_t height, width, escapement, orientation, weight;
  int32_t italic, underline, strikeOut, charSet;
  int32_t outPrecision, clipPrecision, quality, pitchAndFamily;
  char faceName[32];
  int32_t reqWidth, reqHeight;
};

// The font rows the message windows take default pitches from (font numbers 0-38).
constexpr int kFontDefaultRows = 39;
extern const FontFaceRec FontDefaultRow[kFontDefaultRows];

// The number negative font numbers count from (set by the configuration command).
extern int32_t UserFont;
extern int32_t UserFontSetting;

struct GlyphRec {
  char character[4];  // one CP932 character and a zero
  uint32_t flags;     // bit 0 own colours in the main pass, bit 16 in the shadow pass
  int32_t advance;    // half-width columns
};
extern GlyphRec GlyphTbl[kGlyphCount];
extern int16_t GlyphCellIndex[kGlyphCount][kFontSizes][kFontFamilies];  // -1 = none

struct GlyphCellVariant {
  int32_t x, y, width, height, originX, originY;
};
struct GlyphCellRec {
  GlyphCellVariant variant[4];  // 2 x double + shadow
};
extern GlyphCellRec GlyphCell[kGlyphCells];
extern int32_t GlyphSurfSlot;
extern char GlyphSurfName[260];

ArgCursor* FontCtrlRun(ArgCursor* cursor);
void FontBindCommands();

void FontBuildAll();   // builds the fonts of every family and size
void FontFreeAll();    // deletes all fonts and the face list
// The face for (family, size), building the request; -1 when none.
int32_t FontPickFace(int32_t family, int32_t size, FontReq* req);
// Makes the pair's normal and double-size fonts from a request; 1 when both
// searches ran (a font may still be missing when the service refuses it).
int FontCreate(int32_t family, int32_t size, const FontReq& req);
// The font of a (family, size) or of a font number; null when none.
platform::Font* FontHandle(int32_t family, int32_t size, int doubled);
platform::Font* FontOfNumber(int32_t number, int doubled);
// The widths the last FontCreate tried, normal and double-size (tests).
extern int32_t FontTriedWidth[2][64];
extern int32_t FontTriedCount[2];

int32_t GlyphFind(const char* text, int32_t family, int32_t size);
int32_t GlyphFindW(const uint16_t* text, int32_t family, int32_t size);
void GlyphSurfLoad();
void GlyphSurfFree();  // releases the picture-glyph surface
void GlyphDraw(int32_t dstSlot, int32_t x, int32_t y, int32_t glyph, int32_t family, int32_t size, int32_t shadow,
               int32_t doubled, uint32_t colour);

void FontReset();  // every table to its reset state, fonts freed, glyph picture forgotten (tests)
