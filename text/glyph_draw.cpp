/*
 * Draws message-window text into the window's page surface. Strings are split into units, each a
 * character or a picture glyph, and one routine paints them in optional shadow passes and a main
 * pass, moving the window's cursor and widening the shared extent rectangles. Ruby and name plates
 * build on this: they measure both texts, spread the narrower over the wider, and borrow the
 * window's current font and colour fields while drawing. Pitches and line heights are kept in
 * shown pixels and multiplied by the draw scale, whereas the cursor fields are already in page
 * pixels.
 */
#include "text/glyph_draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/window.h"
#include "saves/skip.h"
#include "script/interpreter.h"
#include "graphics/surface.h"
#include "platform/fonts.h"
#include "script/tasks.h"
#include "text/colour_escapes.h"
#include "text/fonts.h"
#include "text/message_window.h"
#include "text/msg_out.h"
#include "platform/shift_jis.h"

namespace {

constexpr int32_t kHalfSizeEffect = 18;


// Expects r of at least 1 and i from 0 to 8r - 1. For r = 1 the walk is (1,1), (1,0), (1,-1),
// (0,-1), (-1,-1), (-1,0), (-1,1), (0,1), so no corner comes twice.
constexpr ShadowOffset Ring(int r, int i) {
  // From (r, r): down the right side, along the top, up the left, along the bottom.
  const int side = 2 * r;
  if (i <= side) return {r, r - i};
  i -= side;
  if (i <= side) return {r - i, -r};
  i -= side;
  if (i <= side) return {-r, -r + i};
  i -= side;
  return {-r + i, r};
}

// Ring r starts at 4r(r - 1), that is at 0, 8, 24 and 48, and has 8r entries, 80 in total. Since
// the rings lie one after another, a first and last index select whole outlines: 0 to 7 is the
// one-pixel ring, 8 to 23 the next.
constexpr std::array<ShadowOffset, kShadowOffsets> MakeOffsets() {
  std::array<ShadowOffset, kShadowOffsets> t{};
  for (int r = 1; r <= 4; ++r)
    for (int i = 0; i < 8 * r; ++i) t[4 * r * (r - 1) + i] = Ring(r, i);
  return t;
}

// One drawing unit: a code point (0 = none) or a picture glyph.
struct Unit {
  uint32_t cp;
  // -1 for a character; at 0 or above Draw ignores cp. A unit with cp 0 and no glyph paints no
  // character but still moves the cursor by its advance.
  int32_t glyph;
  int32_t advance;  // half-width columns
};

// The page the window's text goes into.
struct Page {
  DXGLSurf* surf;
  int32_t slot;
};

// An index outside the table gives 0, the same as black, so code that uses -1 for transparent has
// to test for it before calling. The top byte is masked off and callers add their own 0xFF.
uint32_t Colour(int32_t index) {
  if (index < 0 || index >= kTextColours) return 0;
  const int32_t col = TextColSel >= 0 && TextColSel < kTextColColumns ? TextColSel : 0;
  return TextColTbl[index][col] & 0xFFFFFFu;
}

// The right and bottom edges are exclusive, and the rectangle is clipped to the surface, so one
// lying wholly outside paints nothing.
void Fill(const Page& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, p.surf->width);
  y1 = std::min(y1, p.surf->height);
  for (int32_t y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(p.surf->pixels + static_cast<ptrdiff_t>(y) * p.surf->pitch);
    for (int32_t x = x0; x < x1; ++x) row[x] = pixel;
  }
}

// One character with its cell's top-left at (x, y), as the system's text
// output draws it with smoothing off; background -1 is transparent.
void DrawChar(const Page& p, platform::Font* font, uint32_t cp, int32_t x, int32_t y, int32_t colour, int32_t back) {
  if (!font || cp == 0) return;
  platform::GlyphBitmap g;
  if (!font->Glyph(cp, 1, &g)) return;
  const platform::FontMetrics m = font->Metrics();
  // The background covers the advance width and the full font height, not just the glyph's box,
  // and has to be painted before the glyph.
  if (back >= 0) Fill(p, x, y, x + g.advance, y + m.height, 0xFF000000u | Colour(back));
  const uint32_t pixel = 0xFF000000u | Colour(colour);
  // The baseline lies at y + ascent, and top counts rows above it: y 10, ascent 20 and top 15 put
  // the first bitmap row at 15.
  const int32_t gx = x + g.left, gy = y + m.ascent - g.top;
  for (int32_t r = 0; r < g.height; ++r) {
    const int32_t py = gy + r;
    if (py < 0 || py >= p.surf->height) continue;
    auto* row = reinterpret_cast<uint32_t*>(p.surf->pixels + static_cast<ptrdiff_t>(py) * p.surf->pitch);
    const uint8_t* cov = g.coverage.data() + static_cast<size_t>(r) * g.width;
    for (int32_t c = 0; c < g.width; ++c) {
      const int32_t px = gx + c;
      // Coverage of 128 or more sets the full colour and anything less leaves the page alone,
      // which gives hard edges. Clipping is per pixel, so characters may hang over the page
      // border.
      if (px >= 0 && px < p.surf->width && cov[c] >= 128) row[px] = pixel;
    }
  }
}

// The page of a window's character, made a DIB-kind page first when it is
// another kind; false when there is nothing to draw into.
bool PageOf(const ChrRec* chr, Page* out) {
  const int32_t slot = chr->srcSurf;
  if (slot < 0 || slot >= kSurfScriptSlots) return false;
  DXGLSurf* s = DXGLSurfTable[slot];
  if (!s) return false;
  if (!(s->flags & kSurfDib) || !s->pixels) {
    // Size and colour key are copied out first because DXGLmakeSurf replaces the surface; the
    // pointer is fetched from the table again for the same reason.
    const int32_t w = s->width, h = s->height;
    const uint32_t key = s->colourKey;
    if (DXGLmakeSurf(slot, w, h, kSurfDib) != 1) return false;
    s = DXGLSurfTable[slot];
    if (!s || !s->pixels) return false;
    s->colourKey = key;
    Page p{s, slot};
    // The new page starts empty, filled with its colour key or with 0 when it has none; the old
    // picture is not carried over.
    Fill(p, 0, 0, w, h, key == kNoColourKey ? 0 : key);
  }
  *out = Page{s, slot};
  return true;
}

// The emphasis character of field 68 (up to two bytes and a zero).
uint32_t EmphasisChar(const int32_t* f) {
  uint8_t b[4];
  std::memcpy(b, &f[kMsgEmphasis], 4);
  // A zero first byte means no emphasis, and Draw then skips the marks.
  if (!b[0]) return 0;
  const int len = platform::Cp932CharLength(b);
  return platform::Cp932ToUnicode(b, len);
}

void Draw(MsgWinRec* win, const std::vector<Unit>& units) {
  if (!win) return;
  int32_t* f = win->f;
  const int32_t id = f[kMsgId];
  if (id <= 0 || id >= kChrMain || !ChrTable[id]) return;  // id 0: a free record
  const ChrRec* chr = ChrTable[id];
  Page page{};
  if (!PageOf(chr, &page)) return;
  const int32_t s = TextDrawScale(win);
  const int dbl = s == 2 ? 1 : 0;
  platform::Font* font = FontOfNumber(f[kCurFont], dbl);
  // Picture glyphs are chosen by family and size, not by font number. With an invalid number both
  // stay -1 and GlyphDraw returns without drawing.
  int32_t family = -1, size = -1;
  if (f[kCurFont] >= 0 && f[kCurFont] < kFontNumbers) {
    family = FontNumTbl[f[kCurFont]].family;
    size = FontNumTbl[f[kCurFont]].size;
  }
  const uint32_t emph = EmphasisChar(f);
  platform::Font* emphFont = emph ? FontOfNumber(f[kCurRubyFont], dbl) : nullptr;
  const bool shadowPass = (f[kMsgFlags] & 1) != 0;
  const int32_t baseX = chr->srcX, baseY = chr->srcY;

  // The pitch belongs to a full-width character of two columns, and halves are rounded up before
  // scaling: pitch 25 gives 13 for one column and 25 for two, doubled at scale 2. The 64-bit
  // product keeps large advances from overflowing.
  auto step = [&](int32_t adv) {
    return static_cast<int32_t>((static_cast<int64_t>(f[kCurPitch]) * adv + 1) / 2) * s;
  };
  // Paints all units once from (x, y) and moves the window's cursor fields along, so a caller that
  // wants to paint the same text again must restore them.
  auto pass = [&](int32_t x, int32_t y, int32_t colour, int32_t back, int32_t emphColour, int32_t emphBack, int shadow,
                  uint32_t glyphColour) {
    for (const Unit& u : units) {
      const int32_t dx = step(u.advance);
      // The mark is centred over its unit and set one ruby line higher: a step of 24 with a ruby
      // pitch of 10 moves it 7 pixels right.
      if (emph)
        DrawChar(page, emphFont, emph, x + (dx - f[kCurRubyPitch] * s) / 2, y - f[kCurRubyLine] * s, emphColour, emphBack);
      if (u.glyph >= 0)
        GlyphDraw(page.slot, x, y, u.glyph, family, size, shadow, dbl, glyphColour);
      else
        DrawChar(page, font, u.cp, x, y, colour, back);
      x += dx;
      f[kMsgColumn] += u.advance;
      f[kMsgCursorX] += dx;
    }
  };

  if (shadowPass) {
    // The range is clamped to the offset table, and a last below the first simply draws no shadow.
    const int32_t first = std::max(f[kCurShadowFirst], 0), last = std::min(f[kCurShadowLast], kShadowOffsets - 1);
    for (int32_t e = first; e <= last; ++e) {
      // Each shadow pass moves the cursor, so it is put back to let every pass start from the same
      // point. All shadows are finished before the main pass, which keeps the text on top.
      const int32_t keep[4] = {f[kMsgColumn], f[kMsgLineNo], f[kMsgCursorX], f[kMsgCursorY]};
      pass(ShadowOffsetTbl[e].dx * s + baseX + f[kMsgCursorX], ShadowOffsetTbl[e].dy * s + baseY + f[kMsgCursorY], f[kCurShadow], f[kCurBack],
           f[kCurRubyShadow], f[kCurRubyBack], 1, Colour(f[kCurShadow]));
      f[kMsgColumn] = keep[0];
      f[kMsgLineNo] = keep[1];
      f[kMsgCursorX] = keep[2];
      f[kMsgCursorY] = keep[3];
    }
  }

  const int32_t line = f[kCurLine];
  if (!units.empty()) {
    // The start of the text is recorded before the main pass moves the cursor, in shown pixels,
    // hence the division by the scale.
    const int32_t cx = f[kMsgCursorX] / s, cy = f[kMsgCursorY] / s;
    for (int r : {0, 2}) {
      TextRect& t = TextExtentRect[r];
      t.x0 = std::min(t.x0, cx);
      if (emph) t.y0 = std::min(t.y0, (f[kMsgCursorY] - f[kCurRubyLine] * s) / s);
    }
    // Here x0 belongs to the topmost line, not to the whole block: with (50, 60) stored, text at
    // (10, 30) replaces both values, text at (5, 60) lowers x0 only, and text further down changes
    // nothing.
    for (int r : {1, 3}) {
      TextRect& t = TextExtentRect[r];
      if (cy < t.y0) {
        t.x0 = cx;
        t.y0 = cy;
      } else if (cy == t.y0) {
        t.x0 = std::min(t.x0, cx);
      }
    }
  }

  // After shadow passes the background is switched off with -1: they have already painted it, and
  // painting it again would cover the shadows.
  pass(baseX + f[kMsgCursorX], baseY + f[kMsgCursorY], f[kCurColour], shadowPass ? -1 : f[kCurBack], f[kCurRubyColour],
       shadowPass ? -1 : f[kCurRubyBack], 0, Colour(f[kCurColour]));

  // The main pass has moved the cursor, so this is now the end of the text.
  const int32_t cx = f[kMsgCursorX] / s, bottom = f[kMsgCursorY] / s + line;
  for (int r : {0, 2}) {
    TextRect& t = TextExtentRect[r];
    t.x1 = std::max(t.x1, cx);
    t.y1 = std::max(t.y1, bottom);
  }
  // The counterpart for the end: x1 is the right edge of the lowest line alone, so a lower line
  // replaces it even when it is shorter.
  for (int r : {1, 3}) {
    TextRect& t = TextExtentRect[r];
    if (bottom > t.y1) {
      t.x1 = cx;
      t.y1 = bottom;
    } else if (bottom == t.y1) {
      t.x1 = std::max(t.x1, cx);
    }
  }
}

// For an invalid font number both results are -1, which makes the glyph lookup fail, so '#'
// sequences come out as ordinary text.
void FamilySize(const MsgWinRec* win, int32_t* family, int32_t* size) {
  *family = *size = -1;
  const int32_t n = win->f[kCurFont];
  if (n >= 0 && n < kFontNumbers) {
    *family = FontNumTbl[n].family;
    *size = FontNumTbl[n].size;
  }
}

// Bytes that do not convert become 0, which draws nothing but still takes up its column, instead
// of showing a replacement mark.
uint32_t Byte(uint8_t b) { return platform::Cp932ToUnicode(&b, 1) == 0xFFFD ? 0 : platform::Cp932ToUnicode(&b, 1); }

}  // namespace

const std::array<ShadowOffset, kShadowOffsets> ShadowOffsetTbl = MakeOffsets();

// Layout code must use the same value as Draw, otherwise measured widths and painted text drift
// apart. A missing window or character counts as scale 1.
int32_t TextDrawScale(const MsgWinRec* win) {
  if (!win) return 1;
  const int32_t id = win->f[kMsgId];
  if (id < 0 || id >= kChrCount || !ChrTable[id]) return 1;
  return ChrTable[id]->effect == kHalfSizeEffect && TextNoSuperSample == 0 ? 2 : 1;
}

void TextDrawStrOn(MsgWinRec* win, const char* text) {
  if (!win || !text) return;
  int32_t family, size;
  FamilySize(win, &family, &size);
  std::vector<Unit> units;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  while (*p) {
    // '#' followed by a character with a glyph gives the picture. Otherwise '#' or a backslash is
    // dropped and the next byte is drawn as it stands, so a backslash before '#' shows a plain
    // '#'. As the last byte of the string, either one is drawn itself.
    if ((*p == '#' || *p == '\\') && p[1]) {
      if (*p == '#') {
        const int32_t g = GlyphFind(reinterpret_cast<const char*>(p + 1), family, size);
        if (g >= 0) {
          units.push_back({0, g, GlyphTbl[g].advance});
          p += 2;
          continue;
        }
      }
      units.push_back({Byte(p[1]), -1, 1});
      p += 2;
      continue;
    }
    const int len = platform::Cp932CharLength(p);
    // Two-byte characters take two columns and single bytes one; Draw turns columns into pixels.
    if (len == 2) {
      units.push_back({platform::Cp932ToUnicode(p, 2), -1, 2});
    } else {
      units.push_back({Byte(*p), -1, 1});
    }
    p += len;
  }
  Draw(win, units);
}

void TextDrawStrWOn(MsgWinRec* win, const uint16_t* text) {
  if (!win || !text) return;
  int32_t family, size;
  FamilySize(win, &family, &size);
  std::vector<Unit> units;
  for (const uint16_t* p = text; *p;) {
    const uint16_t u = *p;
    if ((u == '#' || u == '\\') && p[1]) {
      if (u == '#') {
        const int32_t g = GlyphFindW(p + 1, family, size);
        if (g >= 0) {
          units.push_back({0, g, GlyphTbl[g].advance});
          p += 2;
          continue;
        }
      }
      units.push_back({p[1], -1, 1});
      p += 2;
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      units.push_back({0x10000u + ((u - 0xD800u) << 10) + (p[1] - 0xDC00u), -1, 2});
      p += 2;
      continue;
    }
    // Matches the column widths of CP932 text: codes up to 0xFF and the half-width katakana take
    // one column, the rest two.
    const bool half = u <= 0xFF || (u >= 0xFF61 && u <= 0xFF9F);
    // A surrogate without its partner becomes code point 0 and leaves a gap of two columns.
    units.push_back({(u >= 0xD800 && u <= 0xDFFF) ? 0u : u, -1, half ? 1 : 2});
    ++p;
  }
  Draw(win, units);
}

void TextDrawStr(const char* text) { TextDrawStrOn(MsgWinCur, text); }
void TextDrawStrW(const uint16_t* text) { TextDrawStrWOn(MsgWinCur, text); }

// Puts a backslash before '#' and backslash so that TextDrawStrOn shows them literally. Returns
// the bytes written without the final zero; a null source gives an empty string.
int32_t TextEscape(char* dst, int32_t size, const char* src) {
  if (!dst || size < 1) return 0;
  const int32_t limit = ImeUnicode ? std::min(size - 1, 1023) : size - 1;
  int32_t n = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(src ? src : "");
  while (*p) {
    const int len = platform::Cp932CharLength(p);
    // Only single bytes are tested, since the second byte of a CP932 character can have the value
    // of a backslash and must stay untouched.
    const bool escape = len == 1 && (*p == '#' || *p == '\\');
    // Stops before a character that does not fit whole, together with its backslash. With size 4,
    // "a#b" keeps the 'a', the backslash and the '#', and returns 3.
    if (n + len + (escape ? 1 : 0) > limit) break;
    if (escape) dst[n++] = '\\';
    std::memcpy(dst + n, p, static_cast<size_t>(len));
    n += len;
    p += len;
  }
  dst[n] = '\0';
  return n;
}

// True while a seek is running and its replay has arrived at the target entry; a negative target
// means there is none.
bool VMseekAtTarget() { return VMSeekGuard() && SeekTargetEntry >= 0 && SeekReplayIndex == SeekTargetEntry; }

namespace {

// One text's extent as ruby layout measures it, in page pixels.
struct Extent {
  int32_t width = 0;  // advances but the last, plus the last glyph's width
  // Starting at -1 leaves empty text at -1 and a single character at 0, so gaps < 1 means there is
  // nothing to divide a spread by.
  int32_t gaps = -1;  // characters - 1
  int32_t bytes = 0;
};

Extent Measure(const char* text, int32_t advance, int32_t glyph, int32_t s) {
  Extent e;
  int32_t lastAdvance = 0, lastGlyph = 0;
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p;) {
    const int32_t n = MsgTextUnitLength(p, 3);
    // A unit of two bytes is full width only when it begins with a lead byte; other units get half
    // the advance, rounded up.
    const bool pair = n == 2 && platform::IsSjisLeadByte(p[0]);
    lastAdvance = (pair ? advance : (advance + 1) / 2) * s;
    lastGlyph = (pair ? glyph : (glyph + 1) / 2) * s;
    e.width += lastAdvance;
    ++e.gaps;
    e.bytes += n;
    p += n;
  }
  // The last character counts with its glyph width instead of its advance: two full-width
  // characters with advance 24 and glyph 22 measure 46 at scale 1. Empty text measures 0.
  e.width += lastGlyph - lastAdvance;
  return e;
}

// Offsets and gaps of both texts in shown pixels.
struct Spread {
  int32_t nameOffset = 0, nameGap = 0, readingOffset = 0, readingGap = 0;
};

// The narrower text spread over the wider one, or centred when it is one character.
void SpreadOver(const Extent& name, const Extent& reading, int32_t s, Spread* out, bool nameOnly = false) {
  // A one-gap name of 40 under a reading of 60 gets a gap of 20; a single character 24 wide is
  // moved 18 to the right instead. The division drops remainders, so 20 over three gaps gives 6
  // and leaves 2 unused.
  if (name.width < reading.width) {
    if (name.gaps < 1)
      out->nameOffset = (reading.width / s - name.width / s) / 2;
    else
      out->nameGap = (reading.width / s - name.width / s) / name.gaps;
  } else if (!nameOnly) {
    // Skipped with nameOnly, where the caller has already worked out the reading's spacing and it
    // must not be overwritten.
    if (reading.gaps < 1)
      out->readingOffset = (name.width / s - reading.width / s) / 2;
    else
      out->readingGap = (name.width / s - reading.width / s) / reading.gaps;
  }
}

// Draws text unit by unit from x with the given advance field and gap,
// widening field 34 for one-byte units as the gap asks.
void DrawSpaced(MsgWinRec* win, const char* text, int32_t x, int32_t advance, int32_t gap, int32_t s, bool widen) {
  int32_t* f = win->f;
  const int32_t pitch = f[kCurPitch];
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p;) {
    const int32_t n = MsgTextUnitLength(p, 3);
    const bool pair = n == 2 && platform::IsSjisLeadByte(p[0]);
    char unit[3] = {};
    std::memcpy(unit, p, static_cast<size_t>(n));
    // Draw halves the pitch for one column, so adding twice the gap widens the step by the gap
    // itself: pitch 24 and gap 4 give 16, that is 12 + 4.
    if (widen && !pair) f[kCurPitch] = static_cast<int32_t>(static_cast<int64_t>(pitch) + 2 * gap);
    // The cursor is set afresh for each unit, so the movement made by the previous draw does not
    // add to the spacing.
    f[kMsgCursorX] = x;
    TextDrawStrOn(win, unit);
    if (widen) f[kCurPitch] = pitch;
    x += ((pair ? advance : (advance + 1) / 2) + gap) * s;
    p += n;
  }
}

}  // namespace

void TextDrawRuby(MsgWinRec* win, const char* base, const char* ruby) {
  if (!win || !base || !ruby) return;
  int32_t* f = win->f;
  const int32_t s = TextDrawScale(win);
  // Both texts are measured before any field changes, because the ruby settings are about to
  // replace the current ones.
  const Extent wb = Measure(base, f[kCurPitch], f[kCurWidth], s);
  const Extent wr = Measure(ruby, f[kCurRubyPitch], f[kCurRubyWidth], s);
  Spread sp;
  SpreadOver(wb, wr, s, &sp);
  const MsgWinRec saved = *win;
  const int32_t x = saved.f[kMsgCursorX];
  // The ruby one default ruby-font height higher, in the ruby font and colours.
  f[kMsgCursorY] = static_cast<int32_t>(saved.f[kMsgCursorY] - int64_t{MsgDefaultSize(f[kCurRubyFont]).height} * s);
  // Copies five neighbouring fields, which relies on the ruby block having the same order as the
  // current block.
  for (int k = 0; k < 5; ++k) f[kCurFont + k] = f[kCurRubyFont + k];
  f[kCurColour] = f[kCurRubyColour];
  f[kCurBack] = f[kCurRubyBack];
  f[kCurShadow] = f[kCurRubyShadow];
  f[kCurShadowFirst] = f[kCurRubyShadowFirst];
  f[kCurShadowLast] = f[kCurRubyShadowLast];
  DrawSpaced(win, ruby, x + sp.readingOffset * s, f[kCurRubyPitch], sp.readingGap, s, false);
  // Restored field by field, not as a whole record, before the base text is drawn in the window's
  // own font and colours.
  for (int k = kCurFont; k <= kCurShadow; ++k) f[k] = saved.f[k];
  f[kCurShadowFirst] = saved.f[kCurShadowFirst];
  f[kCurShadowLast] = saved.f[kCurShadowLast];
  f[kMsgCursorY] = saved.f[kMsgCursorY];
  DrawSpaced(win, base, x + sp.nameOffset * s, saved.f[kCurPitch], sp.nameGap, s, true);
  f[kCurPitch] = saved.f[kCurPitch];
  // The cursor ends behind the wider of the two texts, whichever was drawn last: widths 46 and 60
  // move it 60 on from the start.
  f[kMsgCursorX] = x + (wb.width > wr.width ? wb.width : wr.width);
  if (ChrRec* chr = MsgWinChr(win)) chr->changed = 1;
}

void TextDrawName(MsgWinRec* win, const NamePlate& plate) {
  if (!win || !plate.name || !plate.name[0]) return;
  // The whole record is kept because nearly everything changed below is temporary; it is copied
  // back near the end.
  const MsgWinRec saved = *win;
  int32_t* f = win->f;
  const int32_t s = TextDrawScale(win);
  f[kMsgNamePlate] = plate.mode;
  // Bit 0 picks one of two sets of face-plate fields, which lie next to each other.
  const int32_t j = plate.flags & 1;
  const bool face = (plate.flags & 0x10) != 0;
  // Without the face flag the plate is placed relative to the cursor; with it, at the absolute
  // position of the face area.
  if (!face) {
    f[kMsgCursorX] += plate.x * s;
    f[kMsgCursorY] += plate.y * s;
    f[kCurColour] = f[kCurRubyColour] = plate.colour;
    f[kCurShadow] = f[kCurRubyShadow] = plate.shadow;
    f[kCurFont] = MsgFontNumber(plate.font);
    f[kCurWidth] = f[kFacePlateWidth];
    f[kCurHeight] = f[kFacePlateHeight];
    f[kCurPitch] = f[kFacePlatePitch];
    f[kCurLine] = f[kFacePlateLine];
  } else {
    f[kMsgCursorX] = f[kFaceAreaX + j] * s;
    f[kMsgCursorY] = f[kFaceAreaY + j] * s;
    // A colour set in the window wins; the person's colour is used only when that field is
    // negative and the person has one. The shadow below follows the same rule.
    const int32_t colour = f[kFacePlateColour + j] < 0 && plate.personColour >= 0 ? plate.personColour : f[kFacePlateColour + j];
    f[kCurColour] = f[kCurRubyColour] = colour;
    // Three signed bytes share this word: shadow colour, first offset and last offset. 0x000700FF
    // means shadow -1 with offsets 0 to 7, the innermost ring.
    const uint32_t shadowWord = static_cast<uint32_t>(f[kFacePlateShadow + j]);
    const int32_t shadow = static_cast<int8_t>(shadowWord & 0xFF);
    f[kCurShadow] = f[kCurRubyShadow] = shadow < 0 && plate.personShadow >= 0 ? plate.personShadow : shadow;
    f[kCurShadowFirst] = f[kCurRubyShadowFirst] = static_cast<int8_t>((shadowWord >> 8) & 0xFF);
    f[kCurShadowLast] = f[kCurRubyShadowLast] = static_cast<int8_t>((shadowWord >> 16) & 0xFF);
    f[kCurFont] = MsgFontNumber(f[kFacePlateFont + j]);
    f[kCurWidth] = f[kFacePlateWidth + j];
    f[kCurHeight] = f[kFacePlateHeight + j];
    f[kCurPitch] = f[kFacePlatePitch + j];
    f[kCurLine] = f[kFacePlateLine + j];
  }
  char name[256], reading[256];
  // Names are plain text, so their '#' and backslash must be escaped before drawing. Measuring
  // uses the escaped copy too, the same one that is drawn.
  TextEscape(name, sizeof name, plate.name);
  TextEscape(reading, sizeof reading, plate.reading ? plate.reading : "");
  Extent wb = Measure(name, f[kCurPitch], f[kCurWidth], s);
  Extent wr = Measure(reading, f[kCurRubyPitch], f[kCurRubyWidth], s);
  const int32_t area = f[kFaceAreaWidth + j];
  Spread sp;
  if (plate.flags & 0x2000000) {
    if (wb.width < wr.width) {
      const int32_t den = wr.bytes - wr.gaps + 2;
      const int32_t t = den != 0 ? (((4 - wr.gaps) * f[kCurRubyPitch]) / 2 + area) / den * 2 : 0;
      if (t > 0) {
        sp.readingGap = t - f[kCurRubyPitch];
        sp.readingOffset = sp.readingGap / s - f[kCurRubyPitch];
        wr.width = area * s;
        SpreadOver(wb, wr, s, &sp, true);
      } else {
        SpreadOver(wb, wr, s, &sp);
      }
    } else {
      const int32_t den = wb.bytes - wb.gaps + 4;
      // The name is spaced by the area width: 4 bytes, 1 gap, pitch 24 and area 200 give (36 +
      // 200) / 7 = 33, doubled to 66, so at scale 1 the gap is 42 and the offset 18. A result of 0
      // or less falls back to the ordinary spread.
      const int32_t t = den != 0 ? (((4 - wb.gaps) * f[kCurPitch]) / 2 + area) / den * 2 : 0;
      if (t > 0) {
        sp.nameGap = t - f[kCurPitch];
        sp.nameOffset = sp.nameGap / s - f[kCurPitch];
        wb.width = area * s;
        // Spread into a separate record so that only the reading's part is taken; a reading wider
        // than the area would otherwise overwrite the name's spacing.
        Spread over;
        SpreadOver(wb, wr, s, &over);
        sp.readingOffset = over.readingOffset;
        sp.readingGap = over.readingGap;
      } else {
        SpreadOver(wb, wr, s, &sp);
      }
    }
    sp.nameOffset += (area - wb.width / s) / 2;
    sp.readingOffset += (area - wb.width / s) / 2;
  } else {
    SpreadOver(wb, wr, s, &sp);
    if (plate.flags & 0x1000000) {
      // Centres the name in the area and moves the reading by the same amount so the two stay
      // aligned: area 200 and name 100 shift both by 50.
      sp.nameOffset += (area - wb.width / s) / 2;
      sp.readingOffset += (area - wb.width / s) / 2;
    }
  }
  // A second snapshot, taken with the plate's font and colours in place. The reading borrows those
  // fields, and the name needs the plate's values back, not the ones the window had on entry.
  const MsgWinRec base = *win;
  // With bit 0 clear the reading is not drawn, though it has still been measured and can widen the
  // name's spacing.
  if (plate.mode & 1) {
    // The reading one default ruby-font height higher, in the ruby font and colours.
    f[kMsgCursorY] = base.f[kMsgCursorY] - MsgDefaultSize(f[kCurRubyFont]).height * s;
    for (int k = 0; k < 5; ++k) f[kCurFont + k] = f[kCurRubyFont + k];
    f[kCurColour] = f[kCurRubyColour];
    f[kCurBack] = f[kCurRubyBack];
    f[kCurShadow] = f[kCurRubyShadow];
    f[kCurShadowFirst] = f[kCurRubyShadowFirst];
    f[kCurShadowLast] = f[kCurRubyShadowLast];
    DrawSpaced(win, reading, base.f[kMsgCursorX] + sp.readingOffset * s, f[kCurRubyPitch], sp.readingGap, s, false);
    for (int k = kCurFont; k <= kCurShadow; ++k) f[k] = base.f[k];
    f[kCurShadowFirst] = base.f[kCurShadowFirst];
    f[kCurShadowLast] = base.f[kCurShadowLast];
    f[kMsgCursorY] = base.f[kMsgCursorY];
  }
  DrawSpaced(win, name, base.f[kMsgCursorX] + sp.nameOffset * s, base.f[kCurPitch], sp.nameGap, s, true);
  if (ChrRec* chr = MsgWinChr(win)) chr->changed = 1;
  // Read before the record is restored, which would lose the end position.
  const int32_t endX = f[kMsgCursorX], endY = f[kMsgCursorY];
  *win = saved;
  // The mode is written again because the restore has just undone it; unlike the fonts and
  // colours, it is meant to stay.
  f[kMsgNamePlate] = plate.mode;
  // With bit 0 of keep the cursor stays at the end of the name, otherwise it returns to where it
  // was on entry. dx and dy are added in both cases.
  if (plate.keep & 1) {
    f[kMsgCursorX] = endX;
    f[kMsgCursorY] = endY;
  }
  f[kMsgCursorX] += plate.dx;
  f[kMsgCursorY] += plate.dy;
}
