// Pictures for the tests: 32-bit BMP files of one colour.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

// A bottom-up 32-bit BMP, every pixel `bgra` (B in the low byte).
inline std::vector<uint8_t> Bmp32(int32_t w, int32_t h, uint32_t bgra) {
  std::vector<uint8_t> b(54 + static_cast<size_t>(w) * h * 4, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 32;
  for (size_t i = 54; i < b.size(); i += 4) put32(i, bgra);
  return b;
}

inline void WriteBmp32(const std::filesystem::path& path, int32_t w, int32_t h, uint32_t bgra) {
  const std::vector<uint8_t> b = Bmp32(w, h, bgra);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
