// The built-in box font and the CP932 conversions the font service shares.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fonts.h"
#include "platform/shift_jis.h"

namespace platform {
namespace {

// One descriptor per direction and thread: iconv keeps state.
class Codec {
 public:
  Codec(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Codec() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts the whole input; stops at the first sequence that does not convert.
  std::string Run(const char* in, size_t len, bool* clean = nullptr) {
    std::string out;
    if (clean) *clean = ok();
    if (!ok()) return out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[256];
    char* src = const_cast<char*>(in);
    size_t left = len;
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<size_t>(dst - buf));
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        // Skip one byte of what would not convert and go on.
        if (clean) *clean = false;
        ++src;
        --left;
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

bool IsLead(uint8_t b) { return IsSjisLeadByte(b); }

class BoxFont final : public Font {
 public:
  explicit BoxFont(const FontParams& p) : p_(p) {}
  FontMetrics Metrics() override {
    FontMetrics m{};
    m.height = p_.height;
    m.descent = p_.height / 8;
    m.ascent = p_.height - m.descent;
    m.aveCharWidth = p_.width;
    m.maxCharWidth = 2 * p_.width;
    return m;
  }
  int Glyph(uint32_t cp, int, GlyphBitmap* out) override {
    if (!out || cp == 0xFFFD) return 0;
    const bool half = cp < 0x100 || (cp >= 0xFF61 && cp <= 0xFF9F);
    out->advance = half ? p_.width : 2 * p_.width;
    out->left = 1;
    out->top = Metrics().ascent - 1;
    const bool blank = cp == 0x20 || cp == 0x3000;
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
      made.push_back(params);
      return std::make_unique<BoxFont>(params);
    }
  }
  return nullptr;
}

std::string BoxFontService::Substitute(const std::string&, int mincho) {
  const uint8_t want = mincho ? 0x10 : 0x30;
  for (const FontFaceInfo& f : faces_)
    if ((f.pitchAndFamily & 0xF0) == want) return f.name;
  return faces_.empty() ? std::string() : faces_.front().name;
}

int Cp932CharLength(const uint8_t* text) {
  if (!text || text[0] == 0) return 0;
  return IsLead(text[0]) && text[1] != 0 ? 2 : 1;
}

uint32_t Cp932ToUnicode(const uint8_t* bytes, int len) {
  if (!bytes || len < 1 || len > 2) return 0xFFFD;
  thread_local Codec codec("UTF-32LE", "CP932");
  bool clean = false;
  std::string u = codec.Run(reinterpret_cast<const char*>(bytes), static_cast<size_t>(len), &clean);
  if (!clean || u.size() != 4) return 0xFFFD;
  uint32_t cp = 0;
  std::memcpy(&cp, u.data(), 4);
  return cp;
}

std::string Utf8ToCp932(const std::string& text) {
  thread_local Codec codec("CP932", "UTF-8");
  return codec.Run(text.data(), text.size());
}

std::string Utf16ToCp932Char(const uint16_t* units, int count) {
  if (!units || count < 1) return {};
  const int n = (count >= 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF) ? 2 : 1;
  thread_local Codec codec("CP932", "UTF-16LE");
  std::string out = codec.Run(reinterpret_cast<const char*>(units), static_cast<size_t>(n) * 2);
  // At most one character.
  const int len = Cp932CharLength(reinterpret_cast<const uint8_t*>(out.c_str()));
  out.resize(static_cast<size_t>(len));
  return out;
}

}  // namespace platform
