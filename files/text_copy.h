// Names into fixed fields: at most size - 1 bytes of the text (none for no
// text), then a NUL; the bytes after it are left as they were.
#pragma once

#include <cstddef>
#include <cstring>

inline void TextCopyCut(char* out, size_t size, const char* in) {
  const size_t n = in ? strnlen(in, size - 1) : 0;
  if (n) std::memcpy(out, in, n);
  out[n] = '\0';
}
