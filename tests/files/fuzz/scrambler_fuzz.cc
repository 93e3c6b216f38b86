// The scrambler on any bytes: decoding stays inside the buffer, and encoding round-trips.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/byte_order.h"
#include "files/scrambler.h"
#include "tests/files/fuzz/fuzz_support.h"

// The seeds are images that decode: a key word, then the scrambled image of a
// plain text under that key, at lengths around each multiple of 4 and with
// keys of few and many bits, so that the trailer checks pass from the start.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string dir;
  if (!FuzzSeedsAsked(argc, argv, &dir)) return 0;
  const uint32_t keys[] = {ScrambleStartupKey(), 0, 1, 0xFFFFFFFFu, 0x80000000u};
  int n = 0;
  for (uint32_t key : keys) {
    ScrambleSetKeyMode(0);
    ScrambleSetKey(key);
    for (uint32_t length : {0u, 1u, 3u, 4u, 5u, 8u, 20u, 63u}) {
      std::vector<uint8_t> seed(4 + ScrambleImageSize(length));
      StoreLe32(seed.data(), key);
      for (uint32_t i = 0; i < length; ++i) seed[4 + i] = static_cast<uint8_t>("plain text of the seed "[i % 23]);
      uint32_t size = length;
      if (!ScrambleEncode(seed.data() + 4, static_cast<uint32_t>(seed.size() - 4), &size, 0)) std::exit(1);
      FuzzWriteSeed(dir, "image" + std::to_string(n++), seed);
    }
  }
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  ScrambleSetKeyMode(0);
  uint32_t key;
  std::memcpy(&key, data, 4);
  ScrambleSetKey(key);
  data += 4;
  size -= 4;
  std::vector<uint8_t> image(data, data + size);
  uint32_t length = static_cast<uint32_t>(size);
  if (ScrambleDecode(image.data(), &length) && length > size - 8) abort();
  std::vector<uint8_t> plain(static_cast<size_t>(ScrambleImageSize(size)));
  if (size) std::memcpy(plain.data(), data, size);
  length = static_cast<uint32_t>(size);
  if (!ScrambleEncode(plain.data(), static_cast<uint32_t>(plain.size()), &length, 0)) abort();
  if (!ScrambleDecode(plain.data(), &length) || length != size || (size && std::memcmp(plain.data(), data, size)))
    abort();
  return 0;
}
