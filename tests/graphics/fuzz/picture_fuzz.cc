// The picture decoders on any bytes: the header readers, then the PNG decoder
// or the BMP decoder at every surface depth, into rows of the size the header gave.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/picture_decode.h"
#include "tests/files/fuzz/fuzz_support.h"

// Its seeds are the committed pictures; it writes none of its own.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string dir;
  if (FuzzSeedsAsked(argc, argv, &dir)) std::exit(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const uint32_t length = static_cast<uint32_t>(size);
  int32_t width = 0, height = 0;
  const int kind = PictureGetInfo(data, length, &width, &height);
  if (kind == kPictureNone || int64_t{width} * height > (1 << 22)) return 0;
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
  if (kind == kPicturePng) {
    PngDecode(rows.data(), 4, width * 4, data, length);
  } else {
    BmpDecode(rows.data(), 32, width * 4, data, length);
    BmpDecode(rows.data(), 24, width * 3, data, length);
    BmpDecode(rows.data(), 16, width * 2, data, length);
  }
  return 0;
}
