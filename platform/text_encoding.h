// Text between the game's Shift-JIS (code page 932) and the host's UTF-8,
// UTF-16 and UTF-32, all through one conversion loop over one set of iconv
// converters.
#pragma once

#include <cstdint>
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

// CP932 text, one character at a time. The length of the character at text
// (1 or 2 bytes; 0 at the end); a lead byte 0x81-0x9F or 0xE0-0xFC with no
// trail byte counts 1.
int Cp932CharLength(const uint8_t* text);
// The code point of one CP932 character of len bytes, or 0xFFFD.
uint32_t Cp932ToUnicode(const uint8_t* bytes, int len);
// CP932 of UTF-8 text (characters without a CP932 form dropped).
std::string Utf8ToCp932(const std::string& text);
// CP932 bytes (at most one character, 0-2 bytes) of a UTF-16 code unit or pair.
std::string Utf16ToCp932Char(const uint16_t* units, int count);

}  // namespace platform
