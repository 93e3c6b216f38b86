// The archive index reader on any bytes, then reads of every entry it mounted
// (scrambled ones unscrambled, .fbx ones decoded) through the file layer.
#include <cstring>
#include <string>

#include "files/archive.h"
#include "files/file.h"
#include "files/scrambler.h"
#include "tests/files/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFileSystem fs;
  platform::SetFileSystem(&fs);
  fs.name = "fuzz.fpk";
  fs.data.assign(data, data + size);
  ScrambleSetKeyMode(0);
  ScrambleSetKey(0x5A41D6C3u);
  int slots = FpkMount("fuzz.fpk", 0, 0);
  for (int s = 0; s < slots; ++s) {
    const FpkSlot* slot = FpkGetSlot(s);
    for (uint32_t e = 0; e < slot->count && e < 64; ++e) {
      std::string path = slot->prefix;
      path.append(slot->index[e].name, strnlen(slot->index[e].name, 12));
      uint32_t got = 0;
      if (uint8_t* block = FileReadAlloc(path.c_str(), 1, 0, 0, &got, 0, 0)) FileFree(block);
      uint8_t small[64];
      FileReadTo(path.c_str(), 1, 0, 0, small, sizeof(small), &got, 3, 40);
    }
  }
  FpkUnmountAll();
  return 0;
}
