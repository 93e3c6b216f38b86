// The lookup-table text reader on any bytes: numbers, '*' repeats, comments,
// Shift-JIS text and line ends, into rows of eight values.
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/tables.h"
#include "tests/files/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string dir;
  if (FuzzSeedsAsked(argc, argv, &dir)) {
    FuzzWriteSeed(dir, "rows.txt", std::string("1 2 3 4 5 6 7 8\r\n-9, 0x10, 077 * *\r\n"));
    FuzzWriteSeed(dir, "comments.txt", std::string("// \x95\x5C header\n10 20\n\n* 5 // tail\n 30\t40 50 60 70 80 90\n"));
    FuzzWriteSeed(dir, "short_rows.txt", std::string("1\n2 3\n*\n4 x 5 \x82\xA0 6\n"));
    FuzzWriteSeed(dir, "nul.txt", std::string("7 8\0 9 10", 9));
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // An exact-size heap copy without a terminating zero: the size ends the text.
  auto* text = static_cast<char*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(text, data, size);
  int32_t rows = -1;
  uint8_t* block = LTblParse(text, static_cast<uint32_t>(size), &rows);
  if (rows < 0 || (rows > 0) != (block != nullptr)) std::abort();
  // Every cell of every row lies inside the block.
  uint32_t sum = 0;
  for (int64_t i = 0; i < int64_t{rows} * 32; ++i) sum += block[i];
  std::free(block);
  std::free(text);
  return static_cast<int>(sum & 0);
}
