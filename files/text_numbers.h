// Numbers in the text of data files, read as the game's own tools wrote
// them: a 32-bit strtol with base 0, read again as a 32-bit strtoul when the
// value leaves the signed range.
#pragma once

#include <cstdint>

// Reads a number at p (before end) and moves p past it; false, with p where it
// was, when no digits start there. Values past 32 bits read 0xFFFFFFFF.
inline bool TextReadNumber(const char*& p, const char* end, int32_t* out) {
  const char* q = p;
  bool negative = false;
  if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
  if (q >= end || *q < '0' || *q > '9') return false;
  auto hexDigit = [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
  };
  int base = 10;
  if (*q == '0') {
    base = 8;
    if (q + 2 < end && (q[1] == 'x' || q[1] == 'X') && hexDigit(q[2])) {
      base = 16;
      q += 2;
    }
  }
  uint64_t mag = 0;
  for (; q < end; ++q) {
    int digit;
    const char ch = *q;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    else break;
    if (digit >= base) break;
    mag = mag * uint64_t(base) + uint64_t(digit);
    if (mag > 0xFFFFFFFFull) mag = 0x100000000ull;  // past every 32-bit value; stays there
  }
  p = q;
  uint32_t bits;
  if (mag > 0xFFFFFFFFull) bits = 0xFFFFFFFFu;
  else bits = negative ? static_cast<uint32_t>(0 - mag) : static_cast<uint32_t>(mag);
  *out = static_cast<int32_t>(bits);
  return true;
}
