/*
 * Checks a compiled script image in full, reads records out of its sections, and packs new images
 * in the same layout. ScrImageCheck fills a view only after the header, the section bounds and all
 * records and cells have passed. The cell, label and block readers then index through that view
 * without testing ranges, so they depend on the check having come first. ScrImageBuild lays the
 * sections out in the order the check demands: header, pool, labels, blocks, code.
 */
#include "script/script_image.h"

#include <cstdlib>
#include <cstring>

#include "script/command_table.h"

namespace {

// kOperandResult falls to the default with the unknown kinds, so a placeholder left in the code
// makes the whole image invalid.
bool StorableOperand(uint16_t opcode) {
  switch (opcode) {
    case kOperandInt:
    case kOperandFloat:
    case kOperandString:
    case kOperandReg:
    case kOperandRegFloat:
    case kOperandLocal:
    case kOperandLocalFloat:
      return true;
    default:
      return false;
  }
}

bool CellOk(const VMInsn& cell, uint32_t poolSize) {
  // Only 0, 1 and 8 pass, so the bit test on the next line can match kRelocPool alone.
  if (cell.reloc != kRelocPlain && cell.reloc != kRelocPool && cell.reloc != kRelocSource) return false;
  if ((cell.reloc & kRelocPool) && cell.value != kScrNone && cell.value >= poolSize) return false;
  if (VMIsOperand(cell.opcode)) {
    if (!StorableOperand(cell.opcode)) return false;
    // A string's value is only meaningful as a checked pool offset.
    return cell.opcode != kOperandString || cell.reloc == kRelocPool;
  }
  // This range test must come before the opcode is used as an index into CmdTable.
  if (cell.opcode >= kCmdCount) return false;
  const CmdRec& rec = CmdTable[cell.opcode];
  // The cursor counts operands as a signed byte.
  if (cell.argCount + rec.leftOperands > 127) return false;
  // kCmdAnyCount lifts only the command's own limit; the total of 127 still holds.
  return rec.maxRight == kCmdAnyCount || cell.argCount <= rec.maxRight;
}

// With 24 bytes of code, 0, 8, 16 and 24 pass, while 12 (inside a cell) and 32 (past the end)
// fail.
bool CodeOffsetOk(uint32_t offset, uint32_t codeSize) {
  // The end of the code is a valid place for a label: a task there ends.
  return offset == kScrNone || (offset % 8u == 0 && offset <= codeSize);
}

}  // namespace

VMInsn ScrImageCell(const ScrImageView& view, int32_t index) {
  VMInsn cell;
  // Copied rather than cast, because the pool may have any length: a pool of 5 bytes puts the
  // labels at offset 45. The index is widened before it is multiplied, so the product cannot
  // overflow an int.
  std::memcpy(&cell, view.code + static_cast<size_t>(index) * 8u, sizeof cell);
  return cell;
}

ScrLabelRec ScrImageLabel(const ScrImageView& view, int32_t index) {
  ScrLabelRec rec;
  std::memcpy(&rec, view.labels + static_cast<size_t>(index) * 16u, sizeof rec);
  return rec;
}

ScrBlockRec ScrImageBlock(const ScrImageView& view, int32_t index) {
  ScrBlockRec rec;
  std::memcpy(&rec, view.blocks + static_cast<size_t>(index) * 8u, sizeof rec);
  return rec;
}

const char* ScrImagePoolString(const ScrImageView& view, uint32_t offset) {
  if (offset == kScrNone || offset >= view.poolSize) return nullptr;
  return view.pool + offset;
}

int ScrImageCheck(const uint8_t* image, uint32_t size, uint32_t hash, ScrImageView* out) {
  if (!image || size < sizeof(ScrImageHeader)) return 0;
  ScrImageHeader h;
  std::memcpy(&h, image, sizeof h);
  // Opcodes are positions in the command table, so an image written with another table is refused
  // even when its layout is sound.
  if (std::memcmp(h.magic, "GSX1", 4) != 0 || h.hash != hash) return 0;
  // Sections follow each other without gaps; sums in 64 bits cannot wrap.
  uint64_t end = sizeof(ScrImageHeader);
  // With a pool of 10 bytes the labels must start at 50, and with two labels (32 bytes) the blocks
  // must start at 82.
  if (h.poolOffset != end) return 0;
  end += h.poolSize;
  if (h.labelsOffset != end || h.labelsSize % 16u != 0) return 0;
  end += h.labelsSize;
  if (h.blocksOffset != end || h.blocksSize % 8u != 0) return 0;
  end += h.blocksSize;
  if (h.codeOffset != end || h.codeSize % 8u != 0) return 0;
  end += h.codeSize;
  // Bytes after the code are accepted. The section pointers below are formed only once this bound
  // holds.
  if (end > size) return 0;

  ScrImageView v;
  // The view borrows the caller's buffer, so the image must outlive it.
  v.image = image;
  v.size = size;
  v.pool = reinterpret_cast<const char*>(image + h.poolOffset);
  v.poolSize = h.poolSize;
  v.labels = image + h.labelsOffset;
  v.labelCount = static_cast<int32_t>(h.labelsSize / 16u);
  v.blocks = image + h.blocksOffset;
  v.blockCount = static_cast<int32_t>(h.blocksSize / 8u);
  v.code = image + h.codeOffset;
  v.codeCount = static_cast<int32_t>(h.codeSize / 8u);

  // A terminated last string makes every in-pool offset a terminated string.
  if (v.poolSize > 0 && v.pool[v.poolSize - 1] != '\0') return 0;
  for (int32_t i = 0; i < v.labelCount; ++i) {
    ScrLabelRec l = ScrImageLabel(v, i);
    if (l.nameOffset != kScrNone && l.nameOffset >= v.poolSize) return 0;
    if (!CodeOffsetOk(l.codeOffset, h.codeSize)) return 0;
  }
  for (int32_t i = 0; i < v.blockCount; ++i) {
    if (!CodeOffsetOk(ScrImageBlock(v, i).codeOffset, h.codeSize)) return 0;
  }
  for (int32_t i = 0; i < v.codeCount; ++i) {
    if (!CellOk(ScrImageCell(v, i), v.poolSize)) return 0;
  }
  if (out) *out = v;
  return 1;
}

// Copies the sections as given without looking at their offsets or opcodes; that is left to
// ScrImageCheck.
int ScrImageBuild(uint32_t hash, const char* pool, uint32_t poolSize, const ScrLabelRec* labels,
                  int32_t labelCount, const ScrBlockRec* blocks, int32_t blockCount,
                  const VMInsn* code, int32_t codeCount, uint8_t** image, uint32_t* size) {
  if (!image || labelCount < 0 || blockCount < 0 || codeCount < 0) return 0;
  *image = nullptr;
  uint64_t labelsSize = 16ull * static_cast<uint64_t>(labelCount);
  uint64_t blocksSize = 8ull * static_cast<uint64_t>(blockCount);
  uint64_t codeSize = 8ull * static_cast<uint64_t>(codeCount);
  uint64_t total = sizeof(ScrImageHeader) + poolSize + labelsSize + blocksSize + codeSize;
  // This limit also keeps the 32-bit offset sums in the header below from wrapping.
  if (total > 0xFFFFFFFFull) return 0;
  auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(total)));
  if (!out) return 0;
  ScrImageHeader h;
  std::memcpy(h.magic, "GSX1", 4);
  h.hash = hash;
  h.poolOffset = sizeof(ScrImageHeader);
  h.poolSize = poolSize;
  h.labelsOffset = h.poolOffset + poolSize;
  h.labelsSize = static_cast<uint32_t>(labelsSize);
  h.blocksOffset = h.labelsOffset + h.labelsSize;
  h.blocksSize = static_cast<uint32_t>(blocksSize);
  h.codeOffset = h.blocksOffset + h.blocksSize;
  h.codeSize = static_cast<uint32_t>(codeSize);
  std::memcpy(out, &h, sizeof h);
  // Empty sections are skipped, so their pointers may be null.
  if (poolSize) std::memcpy(out + h.poolOffset, pool, poolSize);
  if (labelsSize) std::memcpy(out + h.labelsOffset, labels, labelsSize);
  if (blocksSize) std::memcpy(out + h.blocksOffset, blocks, blocksSize);
  if (codeSize) std::memcpy(out + h.codeOffset, code, codeSize);
  *image = out;
  if (size) *size = static_cast<uint32_t>(total);
  return 1;
}
