// Shift-JIS (code page 932) byte classes, shared by the engine and the
// platform layer. Game text arrives as plain char, which is signed here, so
// both forms take the byte as unsigned.
#pragma once

#include <cstdint>

namespace platform {

// True when the byte starts a Shift-JIS double-byte character.
inline bool IsSjisLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsSjisLeadByte(char c) { return IsSjisLeadByte(static_cast<uint8_t>(c)); }

}  // namespace platform
