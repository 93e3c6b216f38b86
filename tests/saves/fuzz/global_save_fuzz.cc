// The global file reader on any bytes: size, scrambled header and magic are
// checked, and a file it takes is written again and reads back the same.
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/file.h"
#include "files/scrambler.h"
#include "saves/global_save.h"
#include "saves/save_slots.h"
#include "tests/files/fuzz/fuzz_support.h"

namespace {

MemoryFiles files;

void Start() {
  platform::SetFileSystem(&files);
  ScrambleReset();
  ScrambleSetKeyMode(0);
  ScrambleSetKey(ScrambleStartupKey());
  SaveSlotsReset();
  IGblReset();
}

void WriteSeeds(const std::string& dir) {
  Start();
  // IGblWrite leaves the file alone while this is 0, and the seed below would then not be found.
  GblWriteEnable = 1;
  IGblWrite();
  FuzzWriteSeed(dir, "empty_arrays.dat", *files.Find("ZAVU_gbl.dat"));
  for (int i = 0; i < kReadBitWords; i += 7) GlobalSave.readBits[i] = 0x80000001u * uint32_t(i);
  for (int i = 0; i < kGblFlagWords; ++i) GlobalSave.flags[i] = 0x01010101u * uint32_t(i);
  for (int i = 0; i < kGblValueCount; ++i) GlobalSave.values[i] = -17 * i;
  for (int i = 0; i < kChoiceRecCount; i += 3) GlobalSave.choices[i] = {uint32_t(100 + i), 0x10001u << (i % 16)};
  IGblWrite();
  FuzzWriteSeed(dir, "filled.dat", *files.Find("ZAVU_gbl.dat"));
  std::vector<uint8_t> header = *files.Find("ZAVU_gbl.dat");
  // The first 28 bytes are the scrambled header, so this seed is a file whose arrays are missing.
  header.resize(28);
  FuzzWriteSeed(dir, "header_only.dat", header);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string dir;
  if (FuzzSeedsAsked(argc, argv, &dir)) {
    WriteSeeds(dir);
    // Writing seeds ends the process, so no fuzzing starts from the arrays they filled.
    std::exit(0);
  }
  Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  IGblReset();
  files.Clear();
  files.Put("ZAVU_gbl.dat", data, size);
  FileReset();
  // A refused input ends the run here; only an accepted file can be tested for a round trip.
  if (!IGblRead()) return 0;
  const GlobalSaveData read = GlobalSave;
  GblWriteEnable = 1;
  if (!IGblWrite()) std::abort();
  // Wiping memory makes the second read prove that the values come from the file just written. The
  // arrays are compared rather than the file's bytes, since the header also carries the time.
  std::memset(&GlobalSave, 0, sizeof GlobalSave);
  if (!IGblRead() || std::memcmp(&GlobalSave, &read, sizeof read) != 0) std::abort();
  return 0;
}
