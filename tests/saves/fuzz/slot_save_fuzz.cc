// The slot file reader and the commands over slot files, on any bytes. The
// input is six numbers (the commands' register numbers and counts) and then
// the start of a file, the rest zero. The file is read and checked as it is
// (at the input's own size and at a slot file's); then, as the plain image of a slot, it is
// written with its checksum and magic, must read back, and is checked, read
// into registers and patched by the commands. Inputs stay short, so that
// the runs are fast.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/byte_order.h"
#include "files/file.h"
#include "files/scrambler.h"
#include "saves/global_save.h"
#include "saves/save_slots.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "tests/files/fuzz/fuzz_support.h"
#include "tests/script/operand_cells.h"

namespace {

MemoryFiles files;
constexpr int kParams = 24;

void Start() {
  platform::SetFileSystem(&files);
  ScrambleReset();
  ScrambleSetKeyMode(0);
  ScrambleSetKey(ScrambleStartupKey());
  ScrambleSetTagMode(0);
  SaveSlotsReset();
  RegReset();
}

std::vector<uint8_t> Input(std::vector<int32_t> params, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> bytes(kParams);
  for (size_t i = 0; i < 6; ++i) StoreLe32(bytes.data() + 4 * i, static_cast<uint32_t>(params[i]));
  bytes.insert(bytes.end(), file.begin(), file.end());
  return bytes;
}

void WriteSeeds(const std::string& dir) {
  Start();
  std::vector<uint8_t> plain(kSlotFileSize);
  for (int r = 0; r < 2000; ++r) StoreLe32(plain.data() + kSlotSnapshotOffset + kSnapRegsOffset + 4 * r, uint32_t(r * 3));
  std::vector<uint8_t> image = plain;
  SaveSlotWrite(5, image.data());
  const std::vector<uint8_t> file = *files.Find("Save\\ZAVU_s05.dat");
  FuzzWriteSeed(dir, "file_start", Input({100, 0, 50, -5, 100, 10}, std::vector<uint8_t>(file.begin(), file.begin() + 256)));
  FuzzWriteSeed(dir, "short_plain", Input({4990, 1990, 40, 1995, 10, 20}, std::vector<uint8_t>(plain.begin(), plain.begin() + 64)));
  FuzzWriteSeed(dir, "no_file", Input({0, -3, 0, 2000, 0, 5}, {}));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string dir;
  if (FuzzSeedsAsked(argc, argv, &dir)) {
    WriteSeeds(dir);
    std::exit(0);
  }
  Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kParams || size > kParams + kSlotFileSize) return 0;
  int32_t p[6];
  for (int i = 0; i < 6; ++i) p[i] = static_cast<int32_t>(LoadLe32(data + 4 * i));
  data += kParams;
  size -= kParams;
  files.Clear();
  FileReset();
  RegReset();
  static std::vector<uint8_t> buffer(kSlotFileSize);

  // As it is, and made up to a slot file's size.
  files.Put("Save\\ZAVU_s05.dat", data, size);
  SaveSlotRead(5, buffer.data());
  std::vector<uint8_t> file(data, data + size);
  file.resize(kSlotFileSize);
  files.Put("Save\\ZAVU_s05.dat", file);
  CallHandler(IFileChk, {IntCell(5), IntCell(100)});

  // As the plain image of a good file.
  std::vector<uint8_t> plain(data, data + std::min<size_t>(size, kSlotPlainSize));
  plain.resize(kSlotFileSize);
  if (!SaveSlotWrite(6, plain.data()) || !SaveSlotRead(6, buffer.data())) std::abort();
  CallHandler(IFileChk, {IntCell(6), IntCell(p[0] % 4994)});
  CallHandler(ILoadReg, {IntCell(p[0] % 5000), IntCell(6), IntCell(p[1]), IntCell(p[2])});
  CallHandler(ISaveChgReg, {IntCell(6), IntCell(2), IntCell(p[3]), IntCell(p[4]), IntCell(p[5]), IntCell(p[5]),
                            IntCell(p[3]), IntCell(p[4])});
  if (!SaveSlotRead(6, buffer.data())) std::abort();
  return 0;
}
