// The built-in box font.
#include <algorithm>

#include "platform/fonts.h"

namespace platform {
namespace {

class BoxFont final : public Font {
 public:
  explicit BoxFont(const FontParams& p) : p_(p) {}
  FontMetrics Metrics() override {
    FontMetrics m{};
    m.height = p_.height;
    // Rounds down, and the ascent takes the rest, so both add up to the height: 20 gives descent 2
    // and ascent 18.
    m.descent = p_.height / 8;
    m.ascent = p_.height - m.descent;
    m.aveCharWidth = p_.width;
    m.maxCharWidth = 2 * p_.width;
    return m;
  }
  int Glyph(uint32_t cp, int, GlyphBitmap* out) override {
    if (!out || cp == 0xFFFD) return 0;
    // Code points below 0x100 and the half-width katakana range advance by one width, the others
    // by two.
    const bool half = cp < 0x100 || (cp >= 0xFF61 && cp <= 0xFF9F);
    out->advance = half ? p_.width : 2 * p_.width;
    out->left = 1;
    out->top = Metrics().ascent - 1;
    const bool blank = cp == 0x20 || cp == 0x3000;
    // The box leaves a pixel free on each side, so an advance of 16 gives 14 columns. A space
    // keeps its advance but has no pixels, and the lower bound of 0 covers advances of 1.
    out->width = blank ? 0 : std::max(0, out->advance - 2);
    out->height = blank ? 0 : std::max(0, p_.height - 2);
    out->coverage.assign(static_cast<size_t>(out->width) * out->height, 255);
    return 1;
  }
  int Covers(uint32_t cp) override { return cp != 0xFFFD; }

 private:
  FontParams p_;
};

}  // namespace

std::vector<FontFaceInfo> BoxFontService::DefaultFaces() {
  return {{"Box Gothic", 128, 0x31, 4}, {"Box Mincho", 128, 0x11, 4}};
}

std::unique_ptr<Font> BoxFontService::Create(const std::string& faceName, const FontParams& params) {
  if (params.height < 1 || params.width < 1 || params.height > 4096 || params.width > 4096) return nullptr;
  for (const FontFaceInfo& f : faces_) {
    if (f.name == faceName) {
      // Records successful creations only; a bad size or an unknown face returns before or without
      // reaching this.
      made.push_back(params);
      return std::make_unique<BoxFont>(params);
    }
  }
  return nullptr;
}

std::string BoxFontService::Substitute(const std::string&, int mincho) {
  // Only the high four bits of pitchAndFamily are compared: 0x11 matches 0x10 and 0x31 matches
  // 0x30. Without a match the first face is used, and without faces the name is empty.
  const uint8_t want = mincho ? 0x10 : 0x30;
  for (const FontFaceInfo& f : faces_)
    if ((f.pitchAndFamily & 0xF0) == want) return f.name;
  return faces_.empty() ? std::string() : faces_.front().name;
}

}  // namespace platform
