// The FBX decoder on any bytes; what it accepts, and what the encoder makes of them, must round-trip.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/fbx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  uint32_t length = static_cast<uint32_t>(size);
  uint32_t decoded = FbxGetSize(data, length);
  if (decoded <= (1u << 22)) {
    std::vector<uint8_t> out(decoded);
    FbxDecode(out.data(), decoded, data, length);
  }
  uint8_t* container = nullptr;
  uint32_t packed = FbxEncode(data, length, "FUZ", &container);
  if (!container) abort();
  std::vector<uint8_t> back(size);
  if (!FbxDecode(back.data(), length, container, packed) || (size && std::memcmp(back.data(), data, size) != 0))
    abort();
  std::free(container);
  return 0;
}
