// Any bytes as a compiled script: the checker must refuse without reading
// outside the image, and an accepted image must be readable everywhere the
// interpreter and the label hash look.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/command_table.h"
#include "script/compiler.h"
#include "script/script_image.h"
#include "tests/files/fuzz/fuzz_support.h"
#include "tests/script/fuzz/script_seeds.h"

// The seeds are what the compiler makes of small scripts: images with labels,
// block records, pool strings and every kind of cell, so that the checker's
// later steps and the reading after it are reached from the start.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string dir;
  if (!FuzzSeedsAsked(argc, argv, &dir)) return 0;
  CmdBindAll();
  int n = 0;
  for (const char* source : kScriptSeeds) {
    uint8_t* image = nullptr;
    uint32_t size = 0;
    if (!ScrCompileImage(-1, source, static_cast<int32_t>(std::strlen(source)), &image, &size)) std::exit(1);
    FuzzWriteSeed(dir, "seed" + std::to_string(n++) + ".qvx", std::vector<uint8_t>(image, image + size));
    std::free(image);
  }
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  // An exact-size heap copy, so that ASan sees any read past the end.
  auto* image = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(image, data, size);
  uint32_t hash = size >= 8 ? (image[4] | image[5] << 8 | image[6] << 16 | static_cast<uint32_t>(image[7]) << 24)
                            : CmdTableHash();
  ScrImageView v;
  size_t sum = 0;
  // The file's own hash word, so that the checks behind it are reached.
  if (ScrImageCheck(image, static_cast<uint32_t>(size), hash, &v)) {
    for (int32_t i = 0; i < v.labelCount; ++i) {
      ScrLabelRec l = ScrImageLabel(v, i);
      if (const char* name = ScrImagePoolString(v, l.nameOffset)) sum += std::strlen(name);
    }
    for (int32_t i = 0; i < v.blockCount; ++i) sum += ScrImageBlock(v, i).kind;
    for (int32_t i = 0; i < v.codeCount; ++i) {
      VMInsn c = ScrImageCell(v, i);
      if (c.opcode == kOperandString) {
        if (const char* s = ScrImagePoolString(v, c.value)) sum += std::strlen(s);
      } else if (!VMIsOperand(c.opcode)) {
        sum += static_cast<size_t>(CmdTable[c.opcode].leftOperands);
      }
    }
  }
  std::free(image);
  return static_cast<int>(sum & 0);
}
