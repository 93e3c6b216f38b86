/*
 * Converts text between CP932 and the Unicode encodings with iconv. The public functions all go
 * through Convert, which fetches a cached descriptor from the thread's Converters and loops until
 * input and closing state are written out. They differ in the placeholder they pass: none makes a
 * bad byte a failure, an empty one drops it, and '?' marks it.
 */
#include "platform/text_encoding.h"

#include "platform/shift_jis.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// iconv_open reports failure with this value, not with null.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The converters opened so far, one set per thread: iconv descriptors keep
// state and must not be shared.
class Converters {
 public:
  ~Converters() {
    for (const Entry& e : entries_)
      if (e.cd != kNoConverter) iconv_close(e.cd);
  }
  // A failed open is cached as well and not tried again on this thread. Only the name pointers are
  // stored, so the names must live as long as the thread's converters, as string literals do.
  iconv_t Get(const char* to, const char* from) {
    for (const Entry& e : entries_)
      if (std::strcmp(e.to, to) == 0 && std::strcmp(e.from, from) == 0) return e.cd;
    entries_.push_back({to, from, iconv_open(to, from)});
    return entries_.back().cd;
  }

 private:
  struct Entry {
    const char* to;
    const char* from;
    iconv_t cd;
  };
  std::vector<Entry> entries_;
};

thread_local Converters converters;

// Converts all of in. Without a placeholder any byte that does not convert is
// a failure; with one, the byte is replaced by it (an empty one drops it) and
// conversion goes on.
bool Convert(const char* to, const char* from, std::string_view in, std::string* out,
             const std::string* placeholder) {
  // Cleared before in is read, so out must not be the string that in views. After a failure it may
  // hold the part converted so far.
  out->clear();
  iconv_t cd = converters.Get(to, from);
  if (cd == kNoConverter) return false;
  // Resets the shift state that an earlier, abandoned conversion may have left in the shared
  // descriptor.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[512];
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  bool flushed = false;
  while (!flushed) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    // All input taken: one more call writes any closing shift sequence.
    bool flushing = src_left == 0;
    size_t r = flushing ? iconv(cd, nullptr, nullptr, &dst, &dst_left) : iconv(cd, &src, &src_left, &dst, &dst_left);
    out->append(buffer, static_cast<size_t>(dst - buffer));
    if (r != static_cast<size_t>(-1)) {
      flushed = flushing;
      continue;
    }
    // The buffer was merely full; its bytes are already appended, so the loop carries on from src.
    if (errno == E2BIG) continue;
    if (!placeholder || flushing) return false;
    out->append(*placeholder);
    // Skips one byte, not one character: a three-byte UTF-8 character with no counterpart yields
    // three placeholders.
    ++src;
    --src_left;
  }
  return true;
}

}  // namespace

bool SjisToUtf8(std::string_view sjis, std::string* utf8) { return Convert("UTF-8", "CP932", sjis, utf8, nullptr); }
bool Utf8ToSjis(std::string_view utf8, std::string* sjis) { return Convert("CP932", "UTF-8", utf8, sjis, nullptr); }

bool SjisToUtf16(std::string_view sjis, std::u16string* utf16) {
  std::string bytes;
  if (!Convert("UTF-16LE", "CP932", sjis, &bytes, nullptr)) return false;
  utf16->resize(bytes.size() / 2);
  // Joins the bytes low first, whatever the host's order: 42 30 becomes 0x3042. On failure above,
  // *utf16 is left untouched.
  for (size_t i = 0; i < utf16->size(); ++i)
    (*utf16)[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return true;
}

bool Utf16ToSjis(std::u16string_view utf16, std::string* sjis) {
  std::string bytes(utf16.size() * 2, '\0');
  for (size_t i = 0; i < utf16.size(); ++i) {
    bytes[2 * i] = static_cast<char>(utf16[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
  }
  return Convert("CP932", "UTF-16LE", bytes, sjis, nullptr);
}

bool ConvertWithPlaceholders(std::string_view text, const char* to, const char* from, std::string* out) {
  std::string placeholder(1, '?');
  std::string converted;
  // The mark must be in the target encoding: for UTF-16LE it is the two bytes 3F 00.
  if (Convert(to, "UTF-8", "?", &converted, nullptr)) placeholder.swap(converted);
  return Convert(to, from, text, out, &placeholder);
}

// Needs zero-terminated text; text[1] is read only after a lead byte, so the terminator bounds the
// read.
int Cp932CharLength(const uint8_t* text) {
  if (!text || text[0] == 0) return 0;
  return IsSjisLeadByte(text[0]) && text[1] != 0 ? 2 : 1;
}

uint32_t Cp932ToUnicode(const uint8_t* bytes, int len) {
  if (!bytes || len < 1 || len > 2) return 0xFFFD;
  std::string u;
  // Requiring exactly four bytes out rejects two single-byte characters passed as one: "AB" would
  // give eight.
  if (!Convert("UTF-32LE", "CP932", std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(len)), &u,
               nullptr) ||
      u.size() != 4)
    return 0xFFFD;
  uint32_t cp = 0;
  std::memcpy(&cp, u.data(), 4);
  return cp;
}

std::string Utf8ToCp932(const std::string& text) {
  // An empty placeholder is not the same as a null one: it drops bad bytes instead of stopping at
  // them.
  const std::string drop;
  std::string out;
  Convert("CP932", "UTF-8", text, &out, &drop);
  return out;
}

std::string Utf16ToCp932Char(const uint16_t* units, int count) {
  if (!units || count < 1) return {};
  // Two units are taken only when the first is a high surrogate; otherwise the second is ignored.
  // A zero unit gives an empty result, because Cp932CharLength counts a zero byte as the end.
  const int n = (count >= 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF) ? 2 : 1;
  const std::string drop;
  std::string out;
  Convert("CP932", "UTF-16LE", std::string_view(reinterpret_cast<const char*>(units), static_cast<size_t>(n) * 2), &out,
          &drop);
  // At most one character.
  out.resize(static_cast<size_t>(Cp932CharLength(reinterpret_cast<const uint8_t*>(out.c_str()))));
  return out;
}

}  // namespace platform
