/*
 * Turns the font tables that scripts fill into platform fonts, and draws picture glyphs out of a
 * loaded surface. The FontCtrl subcommands mostly just store families, sizes, font numbers and
 * glyph cells; subcommand 0 then runs the build, which lists the installed faces, settles on one
 * for each (family, size) pair and creates a normal and a double-size font for it. A font number
 * is looked up at the moment of use, so remapping it takes effect at once, while a changed family
 * or size waits for the next build. Picture glyphs need no build: their cells are read at each
 * draw and their surface is loaded on demand.
 */
#include "text/fonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/text_copy.h"
#include "graphics/character_commands.h"
#include "graphics/layer_draw.h"
#include "graphics/loader.h"
#include "graphics/surface.h"
#include "platform/fonts.h"
#include "script/interpreter.h"
#include "script/tasks.h"

FontFaceRec* FontFaceList = nullptr;
int32_t FontFaceCount = 0;
FontFamilyRec FontFamily[kFontFamilies];
FontSizeRec FontSizeTbl[kFontSizes];
FontNumEntry FontNumTbl[kFontNumbers];
int32_t FontChosenFace[kFontFamilies][kFontSizes];
int32_t FontFallbackPos[kFontFamilies][kFontSizes];
int32_t UserFont = 0;
int32_t UserFontSetting = 0;
GlyphRec GlyphTbl[kGlyphCount];
int16_t GlyphCellIndex[kGlyphCount][kFontSizes][kFontFamilies];
GlyphCellRec GlyphCell[kGlyphCells];
int32_t GlyphSurfSlot = 0;
char GlyphSurfName[260];
int32_t FontTriedWidth[2][64];
int32_t FontTriedCount[2];

namespace {

// Three consecutive font numbers share each size.
constexpr FontFaceRec Row(int32_t h, int32_t weight) {
  // The width is half the height, so Row(30, 600) is 15 wide. The initialiser follows the field
  // order of FontFaceRec, and reordering that struct would silently shift these values.
  return FontFaceRec{h, h / 2, 0, 0, weight, 0, 0, 0, 128, 7, 32, 2, 0, {}};
}
#define QEX_ROW3(h, w) Row(h, w), Row(h, w), Row(h, w)

struct FontPair {
  std::unique_ptr<platform::Font> normal, doubled;
};
// Owns the fonts. FontHandle and FontOfNumber hand out bare pointers into it, which dangle once
// the pair is created again or FontFreeAll runs, so callers must not keep them across a build.
FontPair FontHandles[kFontFamilies][kFontSizes];

bool ValidFamily(int32_t f) { return f >= 0 && f < kFontFamilies; }
bool ValidSize(int32_t s) { return s >= 0 && s < kFontSizes; }

// Filling GlyphCellIndex with 0xFF bytes makes each int16_t entry -1, meaning no cell; zeroes
// would point each glyph at cell 0.
void ClearGlyphs() {
  std::memset(GlyphTbl, 0, sizeof GlyphTbl);
  std::memset(GlyphCell, 0, sizeof GlyphCell);
  std::memset(GlyphCellIndex, 0xFF, sizeof GlyphCellIndex);
}

// Fallback entries are set to -1 after the zero fill because FontBuildAll skips -1 but treats 0 as
// the end of the list. Font numbers become {-1, -1}, which FontHandle rejects, so FontOfNumber
// returns null for them.
void ResetFamilies() {
  std::memset(FontFamily, 0, sizeof FontFamily);
  for (FontFamilyRec& f : FontFamily)
    for (int32_t& e : f.fallback) e = -1;
  std::memset(FontSizeTbl, 0, sizeof FontSizeTbl);
  for (FontNumEntry& e : FontNumTbl) e = {-1, -1};
}

// The old list is dropped first, so with no usable face, or when the allocation fails, the list is
// null and the count 0, and the searches over it simply find nothing.
void EnumerateFaces() {
  std::free(FontFaceList);
  FontFaceList = nullptr;
  FontFaceCount = 0;
  std::vector<platform::FontFaceInfo> faces = platform::GetFontService().EnumFaces();
  std::vector<FontFaceRec> usable;
  for (const platform::FontFaceInfo& f : faces) {
    if (!(f.fontType & 4) || f.charSet < 128 || !(f.pitchAndFamily & 1)) continue;
    // At most 31 characters leaves room for the terminating zero in the 32-byte faceName, so names
    // stored here are never cut. On Windows a leading '@' marks the vertical-writing variant of a
    // face.
    if (f.name.empty() || f.name[0] == '@' || f.name.size() > 31) continue;
    FontFaceRec r{};
    r.charSet = f.charSet;
    r.pitchAndFamily = f.pitchAndFamily;
    TextCopyCut(r.faceName, sizeof r.faceName, f.name.c_str());
    usable.push_back(r);
  }
  if (usable.empty()) return;
  // Allocated with the C functions because SubstituteFace grows the same block with realloc and
  // FontFreeAll releases it with free.
  FontFaceList = static_cast<FontFaceRec*>(std::calloc(usable.size(), sizeof(FontFaceRec)));
  if (!FontFaceList) return;
  std::memcpy(FontFaceList, usable.data(), usable.size() * sizeof(FontFaceRec));
  FontFaceCount = static_cast<int32_t>(usable.size());
}

// Combines three sources: height and width come from the size, rotation and italic from the family
// flags, character set and name from the face. The weight is the size's column for family f, so
// one size can be bold in one family and light in another.
void BuildReq(int32_t f, int32_t s, const FontFaceRec& face, FontReq* req) {
  const FontFamilyRec& fam = FontFamily[f];
  const FontSizeRec& size = FontSizeTbl[s];
  std::memset(req, 0, sizeof *req);
  req->height = size.height;
  req->width = size.width;
  // Flags 0x01000002 give orientation 1800 and italic 1; a low byte of 0, or of 4 and above,
  // leaves the text unrotated.
  const uint32_t rot = fam.flags & 0xFF;
  req->orientation = rot >= 1 && rot <= 3 ? static_cast<int32_t>(rot) * 900 : 0;
  req->italic = (fam.flags >> 24) & 1;
  req->weight = size.weight[f];
  req->charSet = face.charSet;
  req->outPrecision = 7;
  req->clipPrecision = 32;
  req->quality = 2;
  req->pitchAndFamily = face.pitchAndFamily;
  TextCopyCut(req->faceName, sizeof req->faceName, face.faceName);
  req->reqWidth = size.width;
  req->reqHeight = size.height;
}

// Faces the scripts name that are not installed here (the system's own
// Japanese fonts) are served by the nearest installed gothic or mincho face.
int32_t SubstituteFace(int32_t f, int32_t s, FontReq* req) {
  // The family's first preferred name alone is offered to the service; without one there is
  // nothing to substitute for.
  const char* name = FontFamily[f].preferred[0];
  if (!name[0]) return -1;
  const bool mincho = std::strstr(name, "\x96\xbe\x92\xa9") || std::strstr(name, "Mincho") ||
                      std::strstr(name, "mincho") || std::strstr(name, "MINCHO");
  const std::string sub = platform::GetFontService().Substitute(name, mincho ? 1 : 0);
  if (sub.empty()) return -1;
  // The whole name must match here, unlike the substring match in FontPickFace. A record already
  // in the list is reused, which normally also covers one appended below for an earlier size of
  // the same family.
  for (int32_t i = 0; i < FontFaceCount; ++i) {
    if (sub == FontFaceList[i].faceName) {
      BuildReq(f, s, FontFaceList[i], req);
      return i;
    }
  }
  // A substitute outside the usable list gets a record of its own.
  auto* grown = static_cast<FontFaceRec*>(std::realloc(FontFaceList, (FontFaceCount + 1) * sizeof(FontFaceRec)));
  // When realloc fails the old block stays valid and FontFaceList still owns it, so the list is
  // left as it was.
  if (!grown) return -1;
  // The block may have moved, so references to records taken earlier are dead. Indexes stay good,
  // which is why FontChosenFace stores indexes.
  FontFaceList = grown;
  FontFaceRec& r = FontFaceList[FontFaceCount];
  std::memset(&r, 0, sizeof r);
  r.charSet = 128;
  r.pitchAndFamily = static_cast<uint8_t>(1 | (mincho ? 0x10 : 0x30));
  TextCopyCut(r.faceName, sizeof r.faceName, sub.c_str());
  BuildReq(f, s, r, req);
  // The count rises only after the record is filled: with 5 faces the new one gets index 5 and the
  // count becomes 6.
  return FontFaceCount++;
}

// One narrowing search: start at (height, width), drop the width by step
// until the widest character fits limit. Widths below 1 end the search.
std::unique_ptr<platform::Font> Narrow(const FontReq& r, int32_t height, int32_t width, int32_t step, int32_t limit,
                                       int which) {
  platform::FontService& svc = platform::GetFontService();
  // Keeps the newest font that could be made. If the service refuses the next width, or the width
  // runs out, the caller still gets this one, even though it is wider than the limit.
  std::unique_ptr<platform::Font> last;
  FontTriedCount[which] = 0;
  while (width >= 1) {
    // Recording stops after 64 widths, but the search itself goes on.
    if (FontTriedCount[which] < 64) FontTriedWidth[which][FontTriedCount[which]++] = width;
    platform::FontParams p;
    p.height = height;
    p.width = width;
    p.weight = r.weight;
    p.italic = r.italic;
    p.orientation = r.orientation;
    std::unique_ptr<platform::Font> font = svc.Create(r.faceName, p);
    if (!font) break;
    const platform::FontMetrics m = font->Metrics();
    last = std::move(font);
    if (m.maxCharWidth <= limit) break;
    // Later attempts ask for the height the font really got, so that only the width changes from
    // one try to the next.
    if (m.height >= 1) height = m.height;
    width -= step;
  }
  return last;
}

}  // namespace

// Indexed by font number, three per size: numbers 12 to 14 are 16 high, and 24 to 26 are 40 high
// with weight 900.
const FontFaceRec FontDefaultRow[kFontDefaultRows] = {
    QEX_ROW3(6, 600),  QEX_ROW3(8, 600),  QEX_ROW3(10, 600), QEX_ROW3(12, 600), QEX_ROW3(16, 600),
    QEX_ROW3(20, 600), QEX_ROW3(24, 600), QEX_ROW3(30, 600), QEX_ROW3(40, 900), QEX_ROW3(60, 900),
    QEX_ROW3(80, 900), QEX_ROW3(90, 900), QEX_ROW3(120, 900)};
#undef QEX_ROW3

// Drops the fonts and the face list but leaves the families, sizes and font numbers alone, so a
// later build can start from the same settings. Running it twice is harmless, as the list pointer
// is nulled.
void FontFreeAll() {
  for (auto& row : FontHandles)
    for (FontPair& p : row) {
      p.normal.reset();
      p.doubled.reset();
    }
  std::free(FontFaceList);
  FontFaceList = nullptr;
  FontFaceCount = 0;
}

// The order of the preferred names decides before the order of the faces: each name is searched
// through the whole list before the next is tried. Names match as substrings, and the first empty
// entry ends a list. The request is written only on success, so callers must not read it after -1.
int32_t FontPickFace(int32_t f, int32_t s, FontReq* req) {
  if (!ValidFamily(f) || !ValidSize(s) || !req) return -1;
  const FontSizeRec& size = FontSizeTbl[s];
  const FontFamilyRec& fam = FontFamily[f];
  // A negative height, width or first weight switches the size off for every family. Zero passes
  // here, and FontCreate then refuses a zero height or width.
  if (size.height < 0 || size.width < 0 || size.weight[0] < 0 || !fam.enabled) return -1;
  for (int k = 0; k < kFontListLen && fam.preferred[k][0]; ++k) {
    for (int32_t i = 0; i < FontFaceCount; ++i) {
      const char* name = FontFaceList[i].faceName;
      if (!std::strstr(name, fam.preferred[k])) continue;
      bool rejected = false;
      for (int x = 0; x < kFontListLen && fam.excluded[x][0] && !rejected; ++x)
        rejected = std::strstr(name, fam.excluded[x]) != nullptr;
      if (rejected) continue;
      BuildReq(f, s, FontFaceList[i], req);
      return i;
    }
  }
  return -1;
}

// Replaces the pair's fonts. For a 24 by 12 request the double-size search asks for height 48 and
// starts at width 36, going down by 2 until the widest character is at most 48; the normal one
// starts at 18 and goes down by 1 until it is at most 24.
int FontCreate(int32_t f, int32_t s, const FontReq& r) {
  if (!ValidFamily(f) || !ValidSize(s)) return 0;
  FontPair& pair = FontHandles[f][s];
  // Released before the request is checked, so a refused request leaves the pair empty instead of
  // keeping outdated fonts.
  pair.normal.reset();
  pair.doubled.reset();
  const int32_t h = r.height, w = r.width;
  if (h < 1 || w < 1 || !r.faceName[0]) return 0;
  FontTriedCount[0] = FontTriedCount[1] = 0;
  // The size limits keep 4w and 2h inside the system's font sizes.
  if (w < 512 && h < 1024) pair.doubled = Narrow(r, 2 * h, 2 * w + 12, 2, 4 * w, 1);
  if (w < 512) pair.normal = Narrow(r, h, w + 6, 1, 2 * w, 0);
  return 1;
}

void FontBuildAll() {
  // Must come before the loop: the faces are listed afresh, so indexes from the previous build
  // mean nothing any more.
  FontFreeAll();
  EnumerateFaces();
  for (int32_t f = 0; f < kFontFamilies; ++f) {
    for (int32_t s = 0; s < kFontSizes; ++s) {
      FontChosenFace[f][s] = -1;
      FontFallbackPos[f][s] = -1;
      FontReq req;
      int32_t face = FontPickFace(f, s, &req);
      if (face < 0) {
        // Fallbacks are tried in order and are not followed further: a fallback family's own
        // fallbacks are ignored. The list {3, -1, 5, 0} tries 3, then 5, then stops, and since 0
        // is the end mark, family 0 cannot serve as a fallback.
        for (int i = 0; i < kFontListLen; ++i) {
          const int32_t g = FontFamily[f].fallback[i];
          if (g == 0) break;
          if (g < 1 || g >= kFontFamilies) continue;  // names no family
          // Asking on behalf of g means the request carries g's rotation, italic and weight, while
          // the font is stored under f.
          face = FontPickFace(g, s, &req);
          if (face >= 0) {
            FontFallbackPos[f][s] = i;
            break;
          }
        }
      }
      // Nothing listed is installed: the family's own first choice, served
      // by a substitute, so that text still shows.
      if (face < 0 && FontFamily[f].enabled && FontSizeTbl[s].height > 0 && FontSizeTbl[s].width > 0 &&
          FontSizeTbl[s].weight[0] >= 0)
        face = SubstituteFace(f, s, &req);
      FontChosenFace[f][s] = face;
      // The request is filled exactly when a face was found, so it must not be used otherwise.
      if (face >= 0) FontCreate(f, s, req);
    }
  }
}

platform::Font* FontHandle(int32_t f, int32_t s, int doubled) {
  if (!ValidFamily(f) || !ValidSize(s)) return nullptr;
  return doubled ? FontHandles[f][s].doubled.get() : FontHandles[f][s].normal.get();
}

// The -1 entries of an unset number need no test here, because FontHandle refuses them.
platform::Font* FontOfNumber(int32_t number, int doubled) {
  if (number < 0 || number >= kFontNumbers) return nullptr;
  return FontHandle(FontNumTbl[number].family, FontNumTbl[number].size, doubled);
}

// Picture glyphs.

int32_t GlyphFind(const char* text, int32_t f, int32_t s) {
  if (!text || !text[0] || !ValidFamily(f) || !ValidSize(s)) return -1;
  for (int32_t g = 0; g < kGlyphCount; ++g) {
    const char c = GlyphTbl[g].character[0];
    // A glyph counts only if it has a cell for this family and size; otherwise the text falls back
    // to ordinary characters. When several qualify, the lowest number wins.
    if (c != 0 && c == text[0] && GlyphCellIndex[g][s][f] >= 0) return g;
  }
  return -1;
}

// Goes through CP932 so that wide text shares the one glyph table. A high surrogate takes the
// following unit with it, because half a pair cannot be converted.
int32_t GlyphFindW(const uint16_t* text, int32_t f, int32_t s) {
  if (!text || !text[0]) return -1;
  int count = 1;
  if (text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1]) count = 2;
  const std::string sjis = platform::Utf16ToCp932Char(text, count);
  return GlyphFind(sjis.c_str(), f, s);
}

// Does nothing while the slot already holds a surface, so it is cheap enough for GlyphDraw to call
// each time, and it brings the picture back if the surface was released in between. Slot 0 means
// no picture is set.
void GlyphSurfLoad() {
  if (GlyphSurfSlot > 0 && GlyphSurfSlot < kSurfScriptSlots && !DXGLisSurf(GlyphSurfSlot) && GlyphSurfName[0])
    DXGLloadSurf(GlyphSurfSlot, GlyphSurfName, 0, 0);
}

void GlyphSurfFree() {
  if (GlyphSurfSlot > 0 && GlyphSurfSlot < kSurfScriptSlots && DXGLgetSurf(GlyphSurfSlot))
    DXGLreleaseSurf(GlyphSurfSlot);
}

void GlyphDraw(int32_t dstSlot, int32_t x, int32_t y, int32_t glyph, int32_t f, int32_t s, int32_t shadow,
               int32_t doubled, uint32_t colour) {
  if (dstSlot < 0 || dstSlot >= kSurfScriptSlots || !DXGLisSurf(dstSlot)) return;
  if (glyph < 0 || glyph >= kGlyphCount || !ValidFamily(f) || !ValidSize(s)) return;
  const int32_t cell = GlyphCellIndex[glyph][s][f];
  if (cell < 0 || cell >= kGlyphCells) return;
  GlyphSurfLoad();
  // Tested again because the load may have failed.
  if (GlyphSurfSlot <= 0 || GlyphSurfSlot >= kSurfScriptSlots || !DXGLisSurf(GlyphSurfSlot)) return;
  // Variants are ordered double first: normal 0, normal shadow 1, double 2, double shadow 3.
  // Subcommand 0x210 stores them by the same formula.
  const GlyphCellVariant& v = GlyphCell[cell].variant[(doubled ? 2 : 0) + (shadow ? 1 : 0)];
  const DXGLSurf* dst = DXGLSurfTable[dstSlot];
  const DXGLRect whole{0, 0, dst->width, dst->height};

  // The main task's slot lends itself to the glyph for one draw; a record of
  // our own keeps the task's record and its running state untouched.
  ChrRec* saved = ChrTable[kChrMain];
  ChrRec tmp{};
  tmp.dstSurf = dstSlot;
  tmp.outMask = tmp.inMask = 0xFFFFFFFFu;
  tmp.drawBits = 0x10003;
  tmp.zoom = 1.0f;
  tmp.scaleX = tmp.scaleY = tmp.scaleZ = 1.0f;
  tmp.level = 255;
  tmp.brightness = 255;
  const int32_t clip = ClipRectSlot(kChrMain, whole);
  // Without a free clip slot the index falls back to 0 and LayerDraw is handed the whole
  // destination rectangle instead.
  tmp.clipIndex = clip < 0 ? 0 : clip;
  tmp.srcSurf = GlyphSurfSlot;
  tmp.srcX = v.x;
  tmp.srcY = v.y;
  tmp.srcW = v.width;
  tmp.srcH = v.height;
  tmp.originX = v.originX;
  tmp.originY = v.originY;
  tmp.x = x;
  tmp.y = y;
  tmp.colourKey = 0xFF00FF00u;
  tmp.shown = 1;
  tmp.changed = 1;
  const uint32_t own = shadow ? 0x10000u : 0x1u;
  // Bit 0 keeps the picture's own colours in the main pass and bit 16 in the shadow pass; without
  // the bit for this pass the caller's colour is applied.
  if (!(GlyphTbl[glyph].flags & own)) {
    tmp.brightness = 0;
    tmp.toneColour = colour;
  }
  // The table points at a local record from here on, so nothing may return before the saved
  // pointer is put back.
  ChrTable[kChrMain] = &tmp;
  LayerDraw(dstSlot, kChrMain, clip < 0 ? &whole : nullptr);
  ChrTable[kChrMain] = saved;
}

// The script command.

namespace {

// The position is read as a signed byte, so 0xFF counts as -1: with a count of 3 that leaves 4
// arguments.
int Remaining(const ArgCursor* c) { return static_cast<int>(c->count) - static_cast<int>(static_cast<int8_t>(c->next)); }

// Reads the names into a local array first, so a seek leaves the list untouched. The list ends at
// the first empty name and the rest is blanked: "A", "", "C" stores only "A", which is the form
// FontPickFace expects.
void SetNames(char (*list)[kFontNameLen], ArgCursor* c) {
  char names[kFontListLen][kFontNameLen] = {};
  const int n = Remaining(c);
  for (int i = 0; i < n; ++i) {
    char buf[kFontNameLen] = {};
    c = VMgetArgs(c, VMStrArg{buf, sizeof buf});
    if (i < kFontListLen) std::memcpy(names[i], buf, sizeof buf);
  }
  if (VMSeekGuard()) return;
  bool ended = false;
  for (int i = 0; i < kFontListLen; ++i) {
    if (!names[i][0]) ended = true;
    if (ended)
      list[i][0] = '\0';
    else
      std::memcpy(list[i], names[i], kFontNameLen);
  }
}

}  // namespace

// Arguments are read even while the script is seeking, so that the cursor moves past them, but the
// tables change only when VMSeekGuard is false. A new subcommand has to keep that order: read
// first, then test the guard.
ArgCursor* FontCtrlRun(ArgCursor* c) {
  int32_t unused = 0, sub = -1;
  c = VMgetArgs(c, &unused, &sub);
  switch (sub) {
    case 0:
      if (!VMSeekGuard()) FontBuildAll();
      break;
    case 0x100:
      if (!VMSeekGuard()) ResetFamilies();
      break;
    case 0x111: {
      int32_t f = -1, en = 0;
      c = VMgetArgs(c, &f, &en);
      if (!VMSeekGuard() && ValidFamily(f)) FontFamily[f].enabled = en;
      break;
    }
    case 0x112:
    case 0x113: {
      int32_t f = -1;
      c = VMgetArgs(c, &f);
      if (ValidFamily(f))
        SetNames(sub == 0x112 ? FontFamily[f].preferred : FontFamily[f].excluded, c);
      break;
    }
    case 0x114: {
      int32_t f = -1, flags = 0;
      c = VMgetArgs(c, &f, &flags);
      if (!VMSeekGuard() && ValidFamily(f)) FontFamily[f].flags = static_cast<uint32_t>(flags);
      break;
    }
    case 0x115: {
      int32_t f = -1, v[kFontListLen];
      std::fill_n(v, kFontListLen, -1);
      c = VMgetArgs(c, &f);
      c = VMgetInts(c, v);
      if (!VMSeekGuard() && ValidFamily(f)) std::memcpy(FontFamily[f].fallback, v, sizeof v);
      break;
    }
    case 0x121: {
      int32_t s = -1;
      FontSizeRec r{};
      c = VMgetArgs(c, &s, &r.height, &r.width);
      c = VMgetInts(c, r.weight);
      if (!VMSeekGuard() && ValidSize(s)) FontSizeTbl[s] = r;
      break;
    }
    case 0x131: {
      int32_t n = -1, f = -1, s = -1;
      c = VMgetArgs(c, &n, &f, &s);
      // Family and size are stored unchecked; FontHandle tests them when the number is used.
      if (!VMSeekGuard() && n >= 0 && n < kFontNumbers) FontNumTbl[n] = {f, s};
      break;
    }
    case 0x132: {
      int32_t first = 0, count = 0;
      c = VMgetArgs(c, &first, &count);
      std::vector<FontNumEntry> pairs;
      for (int32_t i = 0; i < count && Remaining(c) > 0; ++i) {
        int32_t f = -1, s = -1;
        c = VMgetArgs(c, &f, &s);
        pairs.push_back({f, s});
      }
      if (VMSeekGuard()) break;
      // Numbers for which no pair was given are cleared: first 10, count 3 and a single pair sets
      // 10 and resets 11 and 12 to {-1, -1}.
      for (int32_t i = 0; i < count; ++i) {
        const int64_t n = int64_t{first} + i;
        if (n < 0 || n >= kFontNumbers) continue;
        FontNumTbl[n] = static_cast<size_t>(i) < pairs.size() ? pairs[i] : FontNumEntry{-1, -1};
      }
      break;
    }
    case 0x133: {
      int32_t a[10] = {};
      c = VMgetInts(c, a);
      if (VMSeekGuard()) break;
      const int32_t first = a[0], count = a[1], a0 = a[2], da = a[3], ma = a[4], ra = a[5], b0 = a[6], db = a[7],
                    mb = a[8], rb = a[9];
      // A zero divisor or modulus would be a division by zero below, so the whole command is
      // ignored.
      if (ma == 0 || ra == 0 || mb == 0 || rb == 0) break;
      for (int32_t i = 0; i < count && i < kFontNumbers * 2; ++i) {
        const int64_t n = int64_t{first} + i;
        if (n < 0 || n >= kFontNumbers) continue;
        // Computed in 64 bits so that large script values cannot overflow. With start 0, step 1,
        // divisor 2 and modulus 4, entry 5 gives (5 / 2) % 4 = 2: the value changes every two
        // numbers and wraps after four steps.
        const int64_t av = int64_t{a0} + int64_t{i} * da, bv = int64_t{b0} + int64_t{i} * db;
        FontNumTbl[n] = {static_cast<int32_t>((av / ma) % ra), static_cast<int32_t>((bv / mb) % rb)};
      }
      break;
    }
    case 0x200: {
      int32_t slot = 0;
      char name[260] = {};
      c = VMgetArgs(c, &slot, VMStrArg{name, sizeof name});
      if (VMSeekGuard()) break;
      // Has to run before the slot changes, since it releases whatever GlyphSurfSlot names. The
      // glyph tables are cleared afterwards because their cells are positions in the old picture.
      GlyphSurfFree();
      GlyphSurfSlot = slot;
      TextCopyCut(GlyphSurfName, sizeof GlyphSurfName, name);
      ClearGlyphs();
      GlyphSurfLoad();
      break;
    }
    case 0x210: {
      int32_t cell = -1, shadow = 0, dbl = 0, v[6] = {};
      c = VMgetArgs(c, &cell, &shadow, &dbl);
      c = VMgetInts(c, v);
      if (!VMSeekGuard() && cell >= 0 && cell < kGlyphCells)
        GlyphCell[cell].variant[(dbl != 0) * 2 + (shadow != 0)] = {v[0], v[1], v[2], v[3], v[4], v[5]};
      break;
    }
    case 0x220: {
      int32_t g = -1, flags = 0, adv = 0;
      char ch[260] = {};
      c = VMgetArgs(c, &g, VMStrArg{ch, sizeof ch}, &flags, &adv);
      if (VMSeekGuard() || g < 0 || g >= kGlyphCount) break;
      GlyphRec& r = GlyphTbl[g];
      // Zeroing all four bytes first leaves a terminator behind the one character copied in.
      std::memset(r.character, 0, sizeof r.character);
      std::memcpy(r.character, ch, static_cast<size_t>(platform::Cp932CharLength(reinterpret_cast<uint8_t*>(ch))));
      r.flags = static_cast<uint32_t>(flags);
      r.advance = adv;
      break;
    }
    case 0x221: {
      int32_t g = -1, s = -1, f = -1, cell = -1;
      c = VMgetArgs(c, &g, &s, &f, &cell);
      if (VMSeekGuard() || g < 0 || g >= kGlyphCount || !ValidSize(s)) break;
      // A cell out of range is stored as -1, so a script can pass -1 to take a glyph's picture
      // away.
      const int16_t v = static_cast<int16_t>(cell >= 0 && cell < kGlyphCells ? cell : -1);
      // An invalid family, such as -1, sets the cell for all families at this size.
      if (ValidFamily(f))
        GlyphCellIndex[g][s][f] = v;
      else
        for (int16_t& e : GlyphCellIndex[g][s]) e = v;
      break;
    }
    case 0x2ff:
      if (!VMSeekGuard()) GlyphSurfFree();
      break;
    case 0xffff:
      if (!VMSeekGuard()) FontFreeAll();
      break;
    default: break;
  }
  return c;
}

void FontBindCommands() { CmdBindRun("FontCtrl", FontCtrlRun); }

// Also runs during static initialisation, so it touches just the tables defined above it and makes
// no surface calls: the glyph slot is forgotten, not released.
void FontReset() {
  FontFreeAll();
  ResetFamilies();
  for (auto& row : FontChosenFace)
    for (int32_t& e : row) e = -1;
  for (auto& row : FontFallbackPos)
    for (int32_t& e : row) e = -1;
  ClearGlyphs();
  GlyphSurfSlot = 0;
  GlyphSurfName[0] = '\0';
  UserFont = UserFontSetting = 0;
  FontTriedCount[0] = FontTriedCount[1] = 0;
}

namespace {
// The tables start in their reset state: no font numbers, no glyph cells.
[[maybe_unused]] const int kTablesReady = (FontReset(), 0);
}  // namespace
