// RIFF WAVE files built field by field, for the seeds of the sound targets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wave_seed {

inline void Put16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Chunk(std::vector<uint8_t>* b, const char* tag, const std::vector<uint8_t>& body) {
  b->insert(b->end(), tag, tag + 4);
  Put32(b, uint32_t(body.size()));
  b->insert(b->end(), body.begin(), body.end());
  if (body.size() % 2) b->push_back(0);
}
// A PCM wave of `frames` frames of a ramp; extension bytes make a longer format chunk.
inline std::vector<uint8_t> Wave(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames,
                                 uint16_t extension = 0, bool listChunk = false) {
  std::vector<uint8_t> fmt;
  const uint16_t block = uint16_t(channels * bits / 8);
  Put16(&fmt, 1);
  Put16(&fmt, channels);
  Put32(&fmt, rate);
  Put32(&fmt, rate * block);
  Put16(&fmt, block);
  Put16(&fmt, bits);
  if (extension) {
    Put16(&fmt, extension);
    fmt.resize(fmt.size() + extension, 0x11);
  }
  std::vector<uint8_t> data;
  for (uint32_t i = 0; i < frames * block; ++i) data.push_back(uint8_t(i * 7));
  std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
  Chunk(&body, "fmt ", fmt);
  if (listChunk) Chunk(&body, "LIST", {'I', 'N', 'F', 'O', 'x'});
  Chunk(&body, "data", data);
  std::vector<uint8_t> file;
  Chunk(&file, "RIFF", body);
  return file;
}

}  // namespace wave_seed
