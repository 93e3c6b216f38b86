// Text between the game's Shift-JIS (code page 932) and the host's UTF-8 and
// UTF-16, all through one set of iconv converters.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Exact conversions, for names and data: false when a byte sequence has no counterpart.
bool SjisToUtf8(std::string_view sjis, std::string* utf8);
bool Utf8ToSjis(std::string_view utf8, std::string* sjis);
bool SjisToUtf16(std::string_view sjis, std::u16string* utf16);
bool Utf16ToSjis(std::u16string_view utf16, std::string* sjis);

// For text a person reads: each byte that does not convert becomes a '?' (in
// the target encoding) and the rest still comes through. `to` and `from` are
// iconv encoding names; false, with *out empty, when no such converter exists.
bool ConvertWithPlaceholders(std::string_view text, const char* to, const char* from, std::string* out);

}  // namespace platform
