// Data files loaded into registers: any file, read from any offset and count
// into a buffer of any room, and through RegLoad at any register. The input
// is a 12-byte header (count, offset, room or register) and the file.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/byte_order.h"
#include "files/file.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "tests/files/fuzz/fuzz_support.h"
#include "tests/script/operand_cells.h"

namespace {

MemoryFiles files;
constexpr char kNames[] = "table.txt";

std::vector<uint8_t> Input(int32_t count, int32_t offset, int32_t room, const std::string& file) {
  std::vector<uint8_t> bytes(12);
  StoreLe32(bytes.data(), static_cast<uint32_t>(count));
  StoreLe32(bytes.data() + 4, static_cast<uint32_t>(offset));
  StoreLe32(bytes.data() + 8, static_cast<uint32_t>(room));
  bytes.insert(bytes.end(), file.begin(), file.end());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string dir;
  if (FuzzSeedsAsked(argc, argv, &dir)) {
    FuzzWriteSeed(dir, "whole", Input(0, 0, 64, "ABCDEFGHIJ"));
    FuzzWriteSeed(dir, "window", Input(4, 3, 16, "0123456789"));
    FuzzWriteSeed(dir, "past_end", Input(8, 8, 4990, "ABCDEFGHIJ"));
    FuzzWriteSeed(dir, "empty", Input(-1, 0, 0, ""));
    std::exit(0);
  }
  platform::SetFileSystem(&files);
  VMSetStringPool(kNames, sizeof kNames);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12 || size > (1u << 20)) return 0;
  const int32_t count = static_cast<int32_t>(LoadLe32(data));
  const int32_t offset = static_cast<int32_t>(LoadLe32(data + 4));
  const int32_t room = static_cast<int32_t>(LoadLe32(data + 8));
  files.Clear();
  files.Put("Dat/table.txt", data + 12, size - 12);
  FileReset();
  // Into an exact-size heap block, so that ASan sees a byte past the room.
  const int32_t capacity = room < 0 ? 0 : room % 4096;
  auto* dest = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity) + 1));
  const int got = RegDataLoad(dest, count, "table.txt", offset, capacity);
  if (got < 0 || got > capacity) std::abort();
  std::free(dest);
  // Into the register file from any register, the count in registers.
  RegReset();
  CallHandler(RegLoad, {IntCell(room % 5200), IntCell(count), StrCell(0)});
  return 0;
}
