// The script compiler on any source text: whatever the text, the compiled
// image it makes must pass the image check that the script loader applies.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "script/command_table.h"
#include "script/compiler.h"
#include "script/script_image.h"
#include "tests/files/fuzz/fuzz_support.h"
#include "tests/script/fuzz/script_seeds.h"

namespace {

void WriteSeeds(const std::string& dir) {
  int n = 0;
  for (const char* seed : kScriptSeeds) FuzzWriteSeed(dir, "seed" + std::to_string(n++) + ".qvs", std::string(seed));
  // The scripts of the sample game and of the whole-engine tests.
  namespace fs = std::filesystem;
  const fs::path source(QEX_SOURCE_DIR);
  for (const fs::path& folder : {source / "sample" / "Script", source / "tests"}) {
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(folder, ignored)) {
      if (e.path().extension() != ".qvs" || e.file_size() > 8192) continue;
      std::ifstream in(e.path(), std::ios::binary);
      FuzzWriteSeed(dir, "script" + std::to_string(n++) + ".qvs", std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  // Every command name and the tokens around them.
  std::string dict;
  for (int i = 0; i < kCmdCount && CmdTable[i].name; ++i) dict += FuzzDictEntry(CmdTable[i].name);
  for (const char* token : {"\r\n", "//", "@@", "0x", "{", "}", ":", "\"", "\\n", "\\p", "(", ")", ",", "[", "]",
                            "\x82\xA0", "\x95\x5C"})
    dict += FuzzDictEntry(token);
  std::ofstream(dir + ".dict", std::ios::binary) << dict;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  CmdBindAll();
  std::string dir;
  if (FuzzSeedsAsked(argc, argv, &dir)) {
    WriteSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // An exact-size heap copy with its terminating zero, as the script cache hands the compiler its source.
  auto* text = static_cast<char*>(std::malloc(size + 1));
  if (size) std::memcpy(text, data, size);
  text[size] = 0;
  uint8_t* image = nullptr;
  uint32_t imageSize = 0;
  if (ScrCompileImage(-1, text, static_cast<int32_t>(size), &image, &imageSize)) {
    if (!ScrImageCheck(image, imageSize, CmdTableHash(), nullptr)) {
      std::fprintf(stderr, "the compiled image of this source fails the image check\n");
      std::abort();
    }
    std::free(image);
  }
  std::free(text);
  return 0;
}
