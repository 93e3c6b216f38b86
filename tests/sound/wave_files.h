// Builds RIFF/WAVE images for the sound tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wavetest {

// Values are appended low byte first, so the images are little-endian on any host. Chunk bodies
// are built first, wrapped with tag and size, then joined and handed to Riff, which needs their
// finished length for its header.
inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// size is written as given, not checked against data, so a header can claim more or fewer bytes
// than follow.
inline void Chunk(std::vector<uint8_t>& b, const char* tag, const std::vector<uint8_t>& data, uint32_t size) {
  b.insert(b.end(), tag, tag + 4);
  Put32(b, size);
  b.insert(b.end(), data.begin(), data.end());
}
inline void Chunk(std::vector<uint8_t>& b, const char* tag, const std::vector<uint8_t>& data) {
  Chunk(b, tag, data, static_cast<uint32_t>(data.size()));
}

struct Fmt {
  uint16_t tag = 1, channels = 1;
  uint32_t rate = 22050;
  uint16_t align = 2, bits = 16;
  int32_t cbSize = -1;  // -1: a 16-byte chunk with no cbSize field
  std::vector<uint8_t> extra;
};

inline std::vector<uint8_t> FmtData(const Fmt& f) {
  std::vector<uint8_t> d;
  Put16(d, f.tag);
  Put16(d, f.channels);
  Put32(d, f.rate);
  // Bytes per second, 22050 x 2 = 44100 by default; align isn't derived, so set it along with
  // channels or bits.
  Put32(d, f.rate * f.align);
  Put16(d, f.align);
  Put16(d, f.bits);
  if (f.cbSize >= 0) Put16(d, static_cast<uint32_t>(f.cbSize));
  d.insert(d.end(), f.extra.begin(), f.extra.end());
  return d;
}

inline std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  // Counts "WAVE" and the chunks but not the eight bytes before them: 36 bytes of chunks give 40.
  Put32(b, static_cast<uint32_t>(chunks.size() + 4));
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

// A plain file: "fmt " then "data".
inline std::vector<uint8_t> Wave(const Fmt& f, const std::vector<uint8_t>& pcm) {
  std::vector<uint8_t> c;
  Chunk(c, "fmt ", FmtData(f));
  Chunk(c, "data", pcm);
  return Riff(c);
}

// 16-bit mono PCM of the given samples.
inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& s) {
  std::vector<uint8_t> d;
  // Negative samples keep their bit pattern: -2 becomes 0xFFFE, stored as FE FF.
  for (int16_t v : s) Put16(d, static_cast<uint16_t>(v));
  return d;
}

}  // namespace wavetest
