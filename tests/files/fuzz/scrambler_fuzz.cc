// The scrambler on any bytes: decoding stays inside the buffer, and encoding round-trips.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/scrambler.h"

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
