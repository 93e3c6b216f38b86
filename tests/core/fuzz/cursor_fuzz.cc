// The cursor file reader on any bytes: .CUR/.ICO pictures at every depth it
// takes and .ANI files with their steps, rates and frames.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cursor.h"
#include "platform/input.h"
#include "tests/files/fuzz/fuzz_support.h"

namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A w x h cursor at a depth, its colour rows a pattern, a palette below 9 bits, the mask half set.
std::vector<uint8_t> Cur(uint32_t w, uint32_t h, uint16_t bpp, uint16_t kind = 2) {
  std::vector<uint8_t> dib;
  Put32(dib, 40);
  Put32(dib, w);
  Put32(dib, h * 2);
  Put16(dib, 1);
  Put16(dib, bpp);
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  if (bpp <= 8)
    for (uint32_t i = 0; i < (1u << bpp); ++i) Put32(dib, 0x00102030u * i);
  const uint32_t colourStride = (w * bpp + 31) / 32 * 4, maskStride = (w + 31) / 32 * 4;
  for (uint32_t i = 0; i < colourStride * h; ++i) dib.push_back(uint8_t(i * 37));
  for (uint32_t i = 0; i < maskStride * h; ++i) dib.push_back(i % 2 ? 0xFF : 0x0F);
  std::vector<uint8_t> f;
  Put16(f, 0);
  Put16(f, kind);
  Put16(f, 1);
  f.push_back(uint8_t(w));
  f.push_back(uint8_t(h));
  f.push_back(0);
  f.push_back(0);
  Put16(f, 1);
  Put16(f, 1);
  Put32(f, uint32_t(dib.size()));
  Put32(f, 22);
  f.insert(f.end(), dib.begin(), dib.end());
  return f;
}

// Two frames shown in three steps, with and without a rate chunk.
std::vector<uint8_t> Ani(bool rates) {
  std::vector<uint8_t> body;
  auto chunk = [&](const char* id, const std::vector<uint8_t>& data) {
    body.insert(body.end(), id, id + 4);
    Put32(body, uint32_t(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    if (data.size() & 1) body.push_back(0);
  };
  std::vector<uint8_t> anih;
  for (uint32_t v : {36u, 2u, 3u, 0u, 0u, 0u, 0u, 7u, 3u}) Put32(anih, v);
  chunk("anih", anih);
  if (rates) {
    std::vector<uint8_t> rate;
    for (uint32_t v : {5u, 9u, 2u}) Put32(rate, v);
    chunk("rate", rate);
  }
  std::vector<uint8_t> seq;
  for (uint32_t v : {1u, 0u, 1u}) Put32(seq, v);
  chunk("seq ", seq);
  std::vector<uint8_t> frames = {'f', 'r', 'a', 'm'};
  for (uint16_t bpp : {uint16_t(24), uint16_t(32)}) {
    std::vector<uint8_t> icon = Cur(2, 2, bpp);
    frames.insert(frames.end(), {'i', 'c', 'o', 'n'});
    Put32(frames, uint32_t(icon.size()));
    frames.insert(frames.end(), icon.begin(), icon.end());
  }
  chunk("LIST", frames);
  std::vector<uint8_t> f = {'R', 'I', 'F', 'F'};
  Put32(f, uint32_t(body.size() + 4));
  f.insert(f.end(), {'A', 'C', 'O', 'N'});
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string dir;
  if (FuzzSeedsAsked(argc, argv, &dir)) {
    for (uint16_t bpp : {1, 4, 8, 24, 32}) FuzzWriteSeed(dir, "cur" + std::to_string(bpp) + ".cur", Cur(3, 5, bpp));
    FuzzWriteSeed(dir, "icon.ico", Cur(4, 4, 32, 1));
    FuzzWriteSeed(dir, "steps.ani", Ani(false));
    FuzzWriteSeed(dir, "rates.ani", Ani(true));
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // An exact-size heap copy, so that ASan sees any read past the end.
  auto* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(bytes, data, size);
  platform::CursorPicture picture;
  CurReadFile(bytes, size, &picture);
  std::free(bytes);
  return 0;
}
