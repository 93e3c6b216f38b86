// The number-glyph effect: an integer shown as a row of glyph cells cut from
// the character's own picture.
#pragma once

#include <cstdint>

struct DXGLRect;

constexpr int kNumberGlyphMax = 20;  // glyphs a field may hold
constexpr int kGlyphMinus = 10;
constexpr int kGlyphPlus = 11;

// The glyph numbers of a field, leftmost first, for the parameters p1-p11
// (p[k - 1] is pk). Returns their count (0 when p1 <= 0); fields wider than
// kNumberGlyphMax glyphs are cut to it.
int NumberGlyphList(const int32_t* p, int32_t out[kNumberGlyphMax]);

// Effect 30: the character's source rectangle is glyph 0; glyph g is the cell
// g widths to its right. p7 is the value; p1 the field width, p2 the sign
// rule, p3 the sign place, p4 the alignment, p5 the fill glyph, p6 the glyph
// pitch, p8-p11 extra glyphs. Draws each glyph through the plain or the
// scaled kernel and gives the character record back unchanged.
int32_t BltFxNumber(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                    const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                    int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                    uint32_t colourKey);
