// Any bytes as a compiled script: the checker must refuse without reading
// outside the image, and an accepted image must be readable everywhere the
// interpreter and the label hash look.
#include <cstdlib>
#include <cstring>

#include "script/command_table.h"
#include "script/script_image.h"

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
