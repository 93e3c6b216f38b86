// The font service: the installed Japanese faces, fonts made from them at a
// cell size, and single glyphs rasterised to coverage bitmaps.
//
// Two implementations: the system one (FreeType faces found through
// fontconfig) and a built-in box font whose faces a test names and whose
// glyphs are plain rectangles, so that text tests give the same pixels on
// every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_encoding.h"

namespace platform {

// One usable installed face, as the engine's face list records it.
struct FontFaceInfo {
  std::string name;        // face name in CP932 bytes
  uint8_t charSet;         // 128 for faces that cover Japanese
  uint8_t pitchAndFamily;  // bit 0 fixed pitch; family in the high nibble (0x30 modern, 0x10 roman)
  uint32_t fontType;       // bit 2 TrueType/OpenType outlines
};

// What a font is made from: the cell height and average (half-width)
// character width in pixels, weight 0-1000, italic, and the rotation in
// tenths of a degree that the request carried.
struct FontParams {
  int32_t height = 0;
  int32_t width = 0;
  int32_t weight = 400;
  int32_t italic = 0;
  int32_t orientation = 0;
};

struct FontMetrics {
  int32_t height;        // ascent + descent
  int32_t ascent;
  int32_t descent;
  int32_t aveCharWidth;  // half-width advance
  int32_t maxCharWidth;  // widest advance
};

// One glyph: coverage bytes 0 (none) to 255 (full), rows from the top,
// placed at (left, ascent - top) inside the character cell.
struct GlyphBitmap {
  int32_t width = 0, height = 0;
  int32_t left = 0, top = 0;  // offset of the bitmap from the pen position and the baseline
  int32_t advance = 0;
  std::vector<uint8_t> coverage;  // width x height
};

class Font {
 public:
  virtual ~Font() = default;
  virtual FontMetrics Metrics() = 0;
  // Rasterises a Unicode code point; mono = 1 gives only 0 and 255 (text
  // drawn with the system smoothing off). 0 when the font cannot draw it.
  virtual int Glyph(uint32_t codePoint, int mono, GlyphBitmap* out) = 0;
  // 1 when the font has its own glyph for the code point (not the .notdef box).
  virtual int Covers(uint32_t codePoint) = 0;
};

class FontService {
 public:
  virtual ~FontService() = default;
  // The usable installed faces: outline faces covering Japanese, not vertical.
  virtual std::vector<FontFaceInfo> EnumFaces() = 0;
  // Makes a font of one face of the last enumeration (by name); null when the
  // face cannot be opened or the parameters are not sensible.
  virtual std::unique_ptr<Font> Create(const std::string& faceName, const FontParams& params) = 0;
  // The best installed face for a name that no face carries: a Japanese
  // mincho face when mincho is set, else a gothic one. Empty when there is none.
  virtual std::string Substitute(const std::string& faceName, int mincho) = 0;
};

FontService& GetFontService();          // the installed service (the system one until one is installed)
void SetFontService(FontService* fonts);  // install a service; nullptr restores the system one

// The system service.
FontService& SystemFontService();

// The system service keeps the glyphs it rendered, by face, size, style and
// character, in a cache of bounded size (least recently used out first).
constexpr size_t kGlyphCacheDefaultBudget = 8u << 20;
struct GlyphCacheStats {
  size_t bytes = 0;    // held now
  size_t entries = 0;
  size_t budget = 0;
  uint64_t hits = 0, misses = 0;
};
void SetGlyphCacheBudget(size_t bytes);  // 0 switches the cache off; any call empties it
GlyphCacheStats GetGlyphCacheStats();

// The built-in box font: faces named by the test, glyphs are filled boxes
// one pixel inside the cell (half-width characters half as wide), metrics
// straight from the parameters. Deterministic everywhere.
class BoxFontService final : public FontService {
 public:
  explicit BoxFontService(std::vector<FontFaceInfo> faces = DefaultFaces()) : faces_(std::move(faces)) {}
  std::vector<FontFaceInfo> EnumFaces() override { return faces_; }
  std::unique_ptr<Font> Create(const std::string& faceName, const FontParams& params) override;
  std::string Substitute(const std::string& faceName, int mincho) override;
  void SetFaces(std::vector<FontFaceInfo> faces) { faces_ = std::move(faces); }
  // Every font the service made, with the parameters it was made with.
  std::vector<FontParams> made;

  static std::vector<FontFaceInfo> DefaultFaces();  // "Box Gothic" and "Box Mincho"

 private:
  std::vector<FontFaceInfo> faces_;
};

}  // namespace platform
