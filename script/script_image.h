// Compiled scripts: the 8-byte code cell and the .qvx image (a 40-byte header,
// the string pool, label records, block records, code cells). The image is
// used in place; everything in it is an offset, never a pointer.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "images are read in place as little-endian");

// One code cell, the same in memory and in files.
struct VMInsn {
  uint8_t reloc;     // kRelocPlain, kRelocPool (value = pool offset) or kRelocSource (value = source offset)
  uint8_t argCount;  // command cell: right operands the compiler gave it; 0 in operand cells
  uint16_t opcode;   // command table position, or 0x8000 | kind for an operand
  uint32_t value;
};
static_assert(sizeof(VMInsn) == 8);

constexpr uint8_t kRelocPlain = 0;
constexpr uint8_t kRelocPool = 1;
constexpr uint8_t kRelocSource = 8;

// Operand kinds (the opcode of an operand cell).
constexpr uint16_t kOperandInt = 0x8000;
constexpr uint16_t kOperandFloat = 0x8001;
constexpr uint16_t kOperandString = 0x8002;     // value: pool offset (reloc 1), kScrNone = none
constexpr uint16_t kOperandReg = 0x8010;
constexpr uint16_t kOperandRegFloat = 0x8011;
constexpr uint16_t kOperandLocal = 0x8110;
constexpr uint16_t kOperandLocalFloat = 0x8111;
constexpr uint16_t kOperandResult = 0x8020;     // compiler placeholder, never in code

inline bool VMIsOperand(uint16_t opcode) { return (opcode & 0x8000) != 0; }

constexpr uint32_t kScrNone = 0xFFFFFFFFu;  // "-1 = none" in offsets

// A code position: 1 + the index of a cell in the code of the script that the
// task or label belongs to; 0 = none. The byte offset from the code start,
// which call stacks and loop targets keep, is (position - 1) * 8.
using VMPos = int32_t;
inline VMPos VMPosFromCell(int32_t cell) { return cell + 1; }
inline int32_t VMPosCell(VMPos pos) { return pos - 1; }
inline uint32_t VMPosToOffset(VMPos pos) { return static_cast<uint32_t>(pos - 1) * 8u; }
inline VMPos VMPosFromOffset(uint32_t offset) {
  return offset == kScrNone ? 0 : static_cast<VMPos>(offset / 8u) + 1;
}

struct ScrImageHeader {
  char magic[4];  // "GSX1"
  uint32_t hash;  // CmdTableHash of the writer
  uint32_t poolOffset;
  uint32_t poolSize;
  uint32_t labelsOffset;
  uint32_t labelsSize;
  uint32_t blocksOffset;
  uint32_t blocksSize;
  uint32_t codeOffset;
  uint32_t codeSize;
};
static_assert(sizeof(ScrImageHeader) == 40);

struct ScrLabelRec {
  uint32_t reserved0;   // 0
  uint32_t nameOffset;  // into the pool, kScrNone = none
  uint32_t reserved1;   // 0
  uint32_t codeOffset;  // byte offset of the first cell from the code start, kScrNone = none
};
static_assert(sizeof(ScrLabelRec) == 16);

struct ScrBlockRec {
  uint16_t level;       // nesting level
  uint16_t kind;        // kBlock*
  uint32_t codeOffset;  // byte offset of the block statement's cell, kScrNone = none
};
static_assert(sizeof(ScrBlockRec) == 8);

constexpr uint16_t kBlockIf2 = 1;
constexpr uint16_t kBlockElse = 2;
constexpr uint16_t kBlockEndIf = 4;
constexpr uint16_t kBlockSwitch = 16;
constexpr uint16_t kBlockCase = 32;
constexpr uint16_t kBlockEndSwitch = 64;

// A checked image, its sections located.
struct ScrImageView {
  const uint8_t* image = nullptr;
  uint32_t size = 0;
  const char* pool = nullptr;
  uint32_t poolSize = 0;
  const uint8_t* labels = nullptr;
  int32_t labelCount = 0;
  const uint8_t* blocks = nullptr;
  int32_t blockCount = 0;
  const uint8_t* code = nullptr;
  int32_t codeCount = 0;
};

// 1 when the image is whole: magic, hash word, sections in order without gaps
// and inside the image, pool strings terminated, every label, block and pool
// offset inside its section, every opcode and operand count in range. Fills
// `view` (may be null) only then.
int ScrImageCheck(const uint8_t* image, uint32_t size, uint32_t hash, ScrImageView* view);

// A new image (std::malloc, freed with std::free) from sections already in
// offset form; 1, or 0 when it cannot be allocated or exceeds 4 GB.
int ScrImageBuild(uint32_t hash, const char* pool, uint32_t poolSize, const ScrLabelRec* labels,
                  int32_t labelCount, const ScrBlockRec* blocks, int32_t blockCount,
                  const VMInsn* code, int32_t codeCount, uint8_t** image, uint32_t* size);

// Section entries (the sections need not be aligned). Indexes must be in range.
VMInsn ScrImageCell(const ScrImageView& view, int32_t index);
ScrLabelRec ScrImageLabel(const ScrImageView& view, int32_t index);
ScrBlockRec ScrImageBlock(const ScrImageView& view, int32_t index);
// The pool string at `offset`, or null for kScrNone or an offset outside the pool.
const char* ScrImagePoolString(const ScrImageView& view, uint32_t offset);
