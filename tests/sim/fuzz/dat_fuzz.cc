// The "Dat" text reader on any bytes: four bytes choose the dimensions
// (d = byte 0 & 3, then three signed sizes), the first line is the field
// list and the rest the text. A table that comes out must hold exactly its
// header and whole records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/data_tables.h"
#include "tests/files/fuzz/fuzz_support.h"

// The seeds are the committed corpus: none to write.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string dir;
  if (FuzzSeedsAsked(argc, argv, &dir)) std::exit(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  const int32_t d = data[0] & 3;
  int32_t dims[3];
  for (int k = 0; k < 3; ++k) dims[k] = static_cast<int8_t>(data[1 + k]);
  const char* text = reinterpret_cast<const char*>(data + 4);
  const size_t rest = size - 4;
  const void* eol = std::memchr(text, '\n', rest);
  const size_t listLength = eol ? static_cast<size_t>(static_cast<const char*>(eol) - text) : rest;
  const std::string list(text, listLength);
  static TblField fields[kTblMaxFields];
  const int count = TblParseFields(list.c_str(), fields, kTblMaxFields);
  if (count <= 0) return 0;
  int32_t words = 0;
  for (int i = 0; i < count; ++i) {
    if (fields[i].offset != words || fields[i].words < 0) std::abort();
    words += fields[i].words;
  }
  const size_t body = eol ? listLength + 1 : rest;
  uint32_t byteSize = 0;
  uint8_t* block = TblParseText(text + body, static_cast<uint32_t>(rest - body), 1, fields, count, d, dims, &byteSize);
  if (!block) return 0;
  int32_t header[3];
  std::memcpy(header, block, sizeof header);
  const int64_t headerBytes = 12 + 4 * int64_t{d};
  if (header[1] != 4 * words || header[2] != d || byteSize < headerBytes ||
      (byteSize - headerBytes) % static_cast<uint32_t>(header[1]) != 0)
    std::abort();
  std::free(block);
  return 0;
}
