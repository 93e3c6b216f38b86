// The system font service: faces found through fontconfig, glyphs
// rasterised with FreeType. Face names are handed to the engine in CP932, as
// the scripts spell them.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/fonts.h"
#include "platform/message_box.h"

namespace platform {
namespace {

struct FaceFile {
  std::string path;
  int index = 0;
};

// A few kana and kanji that any face able to show Japanese text has.
constexpr uint32_t kProbe[] = {0x3042, 0x30A2, 0x6F22, 0x5B57};

bool IsMinchoName(const std::string& utf8) {
  return utf8.find("Mincho") != std::string::npos || utf8.find("mincho") != std::string::npos ||
         utf8.find("MINCHO") != std::string::npos || utf8.find("\xE6\x98\x8E\xE6\x9C\x9D") != std::string::npos ||
         utf8.find("Serif") != std::string::npos;
}

// fontconfig is brought up once and shut down at exit, which frees its
// configuration (otherwise held until the process ends).
bool FcReady() {
  static const bool ready = [] {
    if (!FcInit()) return false;
    std::atexit([] { FcFini(); });
    return true;
  }();
  return ready;
}

bool CoversJapanese(FcPattern* pat) {
  FcCharSet* cs = nullptr;
  if (FcPatternGetCharSet(pat, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
  for (uint32_t cp : kProbe)
    if (!FcCharSetHasChar(cs, cp)) return false;
  return true;
}

// Rendered glyphs keyed by face, size, style and character, least recently
// used first out once the bytes held pass the budget. Loading, hinting and
// rendering a glyph costs far more than copying its coverage, and message
// text draws the same few hundred characters again and again. Used from the
// main thread only, like the fonts themselves.
struct GlyphKey {
  uint32_t face;
  int32_t height, width, weight, italic, orientation;
  uint32_t codePoint;
  int32_t mono;
  bool operator==(const GlyphKey& o) const {
    return face == o.face && height == o.height && width == o.width && weight == o.weight && italic == o.italic &&
           orientation == o.orientation && codePoint == o.codePoint && mono == o.mono;
  }
};
struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    uint64_t h = 1469598103934665603ull;
    const uint32_t parts[] = {k.face,
                              static_cast<uint32_t>(k.height),
                              static_cast<uint32_t>(k.width),
                              static_cast<uint32_t>(k.weight),
                              static_cast<uint32_t>(k.italic),
                              static_cast<uint32_t>(k.orientation),
                              k.codePoint,
                              static_cast<uint32_t>(k.mono)};
    for (uint32_t v : parts) h = (h ^ v) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

class GlyphCache {
 public:
  // A copy of the cached glyph into out; false when it is not held.
  bool Find(const GlyphKey& key, int* ok, GlyphBitmap* out) {
    auto it = index_.find(key);
    if (it == index_.end()) {
      ++stats_.misses;
      return false;
    }
    ++stats_.hits;
    entries_.splice(entries_.begin(), entries_, it->second);
    *ok = it->second->ok;
    if (it->second->ok) *out = it->second->glyph;
    return true;
  }
  void Add(const GlyphKey& key, int ok, const GlyphBitmap& glyph) {
    if (budget_ == 0) return;
    const size_t cost = Cost(glyph);
    if (cost > budget_) return;
    entries_.push_front(Entry{key, ok, glyph});
    index_[key] = entries_.begin();
    stats_.bytes += cost;
    while (stats_.bytes > budget_ && !entries_.empty()) {
      const Entry& last = entries_.back();
      stats_.bytes -= Cost(last.glyph);
      index_.erase(last.key);
      entries_.pop_back();
    }
    stats_.entries = entries_.size();
  }
  void SetBudget(size_t bytes) {
    budget_ = bytes;
    entries_.clear();
    index_.clear();
    stats_ = GlyphCacheStats{};
  }
  GlyphCacheStats Stats() const {
    GlyphCacheStats s = stats_;
    s.entries = entries_.size();
    s.budget = budget_;
    return s;
  }

 private:
  struct Entry {
    GlyphKey key;
    int ok;
    GlyphBitmap glyph;
  };
  // Coverage bytes plus what the entry and its index slot take.
  static size_t Cost(const GlyphBitmap& g) { return g.coverage.size() + sizeof(Entry) + 64; }

  std::list<Entry> entries_;
  std::unordered_map<GlyphKey, std::list<Entry>::iterator, GlyphKeyHash> index_;
  size_t budget_ = kGlyphCacheDefaultBudget;
  GlyphCacheStats stats_;
};

GlyphCache& Cache() {
  static GlyphCache cache;
  return cache;
}

// The FreeType library, shared by the service and every font made from it: a
// face must be done before its library, and at exit static destruction may
// take the service before fonts still held in tables made earlier.
class FreeTypeLibrary {
 public:
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
  }
  ~FreeTypeLibrary() {
    if (lib_) FT_Done_FreeType(lib_);
  }
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
  FT_Library get() const { return lib_; }

 private:
  FT_Library lib_ = nullptr;
};

class FreeTypeFont final : public Font {
 public:
  FreeTypeFont(std::shared_ptr<FreeTypeLibrary> lib, FT_Face face, uint32_t faceId, const FontParams& p)
      : lib_(std::move(lib)), face_(face), faceId_(faceId), p_(p) {
    // The cell height covers the face's full ascent and descent, as a
    // positive GDI height does; the requested width is the half-width
    // advance, so the em is twice as wide.
    int32_t asc = face_->ascender, desc = -face_->descender;
    if (TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2))) {
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
      }
    }
    if (asc + desc <= 0) {
      asc = face_->units_per_EM;
      desc = 0;
    }
    const double em = face_->units_per_EM > 0 ? face_->units_per_EM : 1000;
    const double ppemY = p_.height * em / (asc + desc);
    const double ppemX = 2.0 * p_.width;
    FT_Set_Char_Size(face_, static_cast<FT_F26Dot6>(ppemX * 64 + 0.5), static_cast<FT_F26Dot6>(ppemY * 64 + 0.5), 72, 72);
    ascent_ = static_cast<int32_t>(asc * ppemY / em + 0.5);
    descent_ = std::max(0, p_.height - ascent_);
    maxAdvance_ = static_cast<int32_t>(face_->max_advance_width * ppemX / em + 0.999);
    bold_ = p_.weight >= 600;
  }
  ~FreeTypeFont() override { FT_Done_Face(face_); }

  FontMetrics Metrics() override {
    FontMetrics m{};
    m.height = ascent_ + descent_;
    m.ascent = ascent_;
    m.descent = descent_;
    m.aveCharWidth = p_.width;
    m.maxCharWidth = maxAdvance_ + (bold_ ? 1 : 0);
    return m;
  }

  int Glyph(uint32_t cp, int mono, GlyphBitmap* out) override {
    if (!out) return 0;
    const GlyphKey key{faceId_, p_.height, p_.width, p_.weight, p_.italic, p_.orientation, cp, mono ? 1 : 0};
    int ok = 0;
    if (Cache().Find(key, &ok, out)) return ok;
    ok = Render(cp, mono, out);
    Cache().Add(key, ok, ok ? *out : GlyphBitmap{});
    return ok;
  }

  int Covers(uint32_t cp) override { return FT_Get_Char_Index(face_, cp) != 0; }

 private:
  int Render(uint32_t cp, int mono, GlyphBitmap* out) {
    FT_UInt gi = FT_Get_Char_Index(face_, cp);
    FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face_, gi, flags) != 0) return 0;
    FT_GlyphSlot slot = face_->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // Weights of 600 and up without a bold face are thickened by one pixel,
      // and italic is slanted, as the system renderer simulates them.
      if (bold_) FT_Outline_EmboldenXY(&slot->outline, 64, 0);
      if (p_.italic) {
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
      }
    }
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return 0;
    const FT_Bitmap& bm = slot->bitmap;
    out->width = static_cast<int32_t>(bm.width);
    out->height = static_cast<int32_t>(bm.rows);
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    out->advance = static_cast<int32_t>((slot->advance.x + 32) >> 6) + (bold_ ? 1 : 0);
    out->coverage.assign(static_cast<size_t>(out->width) * out->height, 0);
    for (int32_t y = 0; y < out->height; ++y) {
      const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      uint8_t* dst = out->coverage.data() + static_cast<size_t>(y) * out->width;
      for (int32_t x = 0; x < out->width; ++x) {
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
          dst[x] = row[x];
      }
    }
    return 1;
  }

  std::shared_ptr<FreeTypeLibrary> lib_;  // outlives face_
  FT_Face face_;
  uint32_t faceId_;
  FontParams p_;
  int32_t ascent_ = 0, descent_ = 0, maxAdvance_ = 0;
  bool bold_ = false;
};

class FreeTypeService final : public FontService {
 public:
  std::vector<FontFaceInfo> EnumFaces() override {
    std::vector<FontFaceInfo> faces;
    // The current configuration, brought up to date so that fonts installed
    // since the last build are seen.
    if (!FcReady()) return faces;
    FcInitBringUptoDate();
    FcConfig* config = nullptr;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_SPACING, FC_FONTFORMAT, FC_CHARSET, nullptr);
    FcFontSet* set = FcFontList(config, pat, os);
    std::map<std::string, FontFaceInfo> byName;
    for (int i = 0; set && i < set->nfont; ++i) {
      FcPattern* f = set->fonts[i];
      if (!CoversJapanese(f)) continue;
      FaceFile file;
      FcChar8* path = nullptr;
      if (FcPatternGetString(f, FC_FILE, 0, &path) != FcResultMatch) continue;
      file.path = reinterpret_cast<const char*>(path);
      FcPatternGetInteger(f, FC_INDEX, 0, &file.index);
      int spacing = FC_PROPORTIONAL;
      FcPatternGetInteger(f, FC_SPACING, 0, &spacing);
      FcChar8* format = nullptr;
      uint32_t type = 0;
      if (FcPatternGetString(f, FC_FONTFORMAT, 0, &format) == FcResultMatch) {
        std::string fmt = reinterpret_cast<const char*>(format);
        if (fmt == "TrueType" || fmt == "CFF") type = 4;
      }
      FcChar8* fam = nullptr;
      for (int n = 0; FcPatternGetString(f, FC_FAMILY, n, &fam) == FcResultMatch; ++n) {
        const std::string utf8 = reinterpret_cast<const char*>(fam);
        const std::string name = Utf8ToCp932(utf8);
        if (name.empty() || name.size() > 31 || name[0] == '@' || byName.count(name)) continue;
        const uint8_t pitch = static_cast<uint8_t>((spacing >= FC_DUAL ? 1 : 2) | (IsMinchoName(utf8) ? 0x10 : 0x30));
        byName[name] = FontFaceInfo{name, 128, pitch, type};
        files_[name] = file;
      }
    }
    for (auto& [name, info] : byName) faces.push_back(info);
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return faces;
  }

  std::unique_ptr<Font> Create(const std::string& faceName, const FontParams& params) override {
    if (params.height < 1 || params.width < 1 || params.height > 4096 || params.width > 4096) return nullptr;
    auto it = files_.find(faceName);
    if (it == files_.end()) return nullptr;
    if (!lib_) lib_ = std::make_shared<FreeTypeLibrary>();
    if (!lib_->get()) {
      lib_.reset();
      return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(lib_->get(), it->second.path.c_str(), it->second.index, &face) != 0) return nullptr;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 || !FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      return nullptr;
    }
    const std::string id = it->second.path + "#" + std::to_string(it->second.index);
    auto known = faceIds_.emplace(id, static_cast<uint32_t>(faceIds_.size() + 1)).first;
    return std::make_unique<FreeTypeFont>(lib_, face, known->second, params);
  }

  std::string Substitute(const std::string& faceName, int mincho) override {
    if (!FcReady()) return {};
    FcPattern* pat = FcPatternCreate();
    const std::string utf8 = Cp932ToUtf8(faceName);
    if (!utf8.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(mincho ? "IPAMincho" : "IPAGothic"));
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(mincho ? "Noto Serif CJK JP" : "Noto Sans CJK JP"));
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(mincho ? "serif" : "sans-serif"));
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    std::string name;
    if (match) {
      FcChar8* fam = nullptr;
      FcChar8* path = nullptr;
      if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch &&
          FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        // fontconfig always answers; a face without kana and kanji is no answer.
        if (CoversJapanese(match)) {
          name = Utf8ToCp932(reinterpret_cast<const char*>(fam));
          FaceFile file{reinterpret_cast<const char*>(path), 0};
          FcPatternGetInteger(match, FC_INDEX, 0, &file.index);
          if (!name.empty()) files_[name] = file;
        } else if (!warned_) {
          warned_ = true;
          std::fprintf(stderr, "fonts: no installed face covers Japanese text; text is not drawn\n");
        }
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return name;
  }

 private:
  std::shared_ptr<FreeTypeLibrary> lib_;
  std::map<std::string, FaceFile> files_;
  std::map<std::string, uint32_t> faceIds_;  // face file and index -> the cache's face number
  bool warned_ = false;
};

FontService* installed = nullptr;

}  // namespace

FontService& SystemFontService() {
  static FreeTypeService service;
  return service;
}

FontService& GetFontService() { return installed ? *installed : SystemFontService(); }
void SetFontService(FontService* fonts) { installed = fonts; }

void SetGlyphCacheBudget(size_t bytes) { Cache().SetBudget(bytes); }
GlyphCacheStats GetGlyphCacheStats() { return Cache().Stats(); }

}  // namespace platform
