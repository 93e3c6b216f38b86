/*
 * Keeps answers about a script image so that they need not be worked out twice. Building fills in
 * the command cells at once but leaves the block searches open. ScrBlockJumpFind and
 * ScrLabelTargetPut then store answers as they come up, for ScrBlockJump and ScrLabelTargetGet to
 * hand back. A kept jump is known only by record and search, so later calls must pass the view the
 * index was built from.
 */
#include "script/code_index.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Differs from 0, which is a finished search that jumps nowhere; ScrBlockJump searches again only
// below 0.
constexpr VMPos kNotSearched = -1;

struct SearchRule {
  uint16_t kinds;
  int32_t from;  // where the walk starts, relative to the record
  int32_t step;  // +1 forward, -1 backward
};

// In the order of ScrBlockSearch, whose value is the subscript.
const SearchRule kRules[kBlockSearchCount] = {
    {kBlockElse | kBlockEndIf, 1, 1},
    {kBlockEndIf, 1, 1},
    {kBlockCase | kBlockEndSwitch, 1, 1},
    {kBlockEndIf | kBlockEndSwitch, 0, 1},
    {kBlockIf2 | kBlockSwitch, -1, -1},
};

// Records on other levels are stepped over. From record 3 on level 1, with an EndIf of level 2 at
// 4 and one of level 1 at 5, kBlockSearchEnd returns 5.
int32_t Walk(const ScrImageView& view, int32_t record, ScrBlockSearch search) {
  const SearchRule& rule = kRules[search];
  const uint16_t level = ScrImageBlock(view, record).level;
  for (int32_t j = record + rule.from; j >= 0 && j < view.blockCount; j += rule.step) {
    const ScrBlockRec r = ScrImageBlock(view, j);
    if ((r.kind & rule.kinds) && r.level == level) return j;
  }
  return -1;
}

}  // namespace

int ScrCodeIndexBuild(ScrCodeIndex* index, const ScrImageView& view) {
  // Frees what the index held, so it must be initialised before the first build.
  ScrCodeIndexFree(index);
  const auto cells = static_cast<size_t>(view.codeCount);
  const size_t searches = static_cast<size_t>(view.blockCount) * kBlockSearchCount;
  // Asks for at least one element, since malloc(0) may return null and would pass for a lack of
  // memory.
  index->commandAt = static_cast<int32_t*>(std::malloc((cells ? cells : 1) * sizeof(int32_t)));
  index->blockJumps = static_cast<VMPos*>(std::malloc((searches ? searches : 1) * sizeof(VMPos)));
  index->cellOps = static_cast<uint8_t*>(std::calloc(cells ? cells : 1, 1));
  if (!index->commandAt || !index->blockJumps || !index->cellOps) {
    ScrCodeIndexFree(index);
    return 0;
  }
  // Going backwards carries each command cell over the operands before it: with a command at 3 and
  // operands at 1 and 2, cells 1 to 3 get 3.
  int32_t next = view.codeCount;
  for (int32_t i = view.codeCount - 1; i >= 0; --i) {
    uint16_t opcode;
    std::memcpy(&opcode, view.code + static_cast<size_t>(i) * 8u + offsetof(VMInsn, opcode), sizeof opcode);
    if (!VMIsOperand(opcode)) next = i;
    index->commandAt[i] = next;
  }
  for (size_t i = 0; i < searches; ++i) index->blockJumps[i] = kNotSearched;
  index->cellCount = view.codeCount;
  index->blockCount = view.blockCount;
  return 1;
}

void ScrCodeIndexFree(ScrCodeIndex* index) {
  std::free(index->commandAt);
  std::free(index->blockJumps);
  std::free(index->labelTargets);
  std::free(index->cellOps);
  *index = ScrCodeIndex{};
}

VMPos ScrBlockJumpFind(ScrCodeIndex* index, const ScrImageView& view, int32_t record, ScrBlockSearch search) {
  if (record < 0 || record >= view.blockCount) return 0;
  const int32_t j = Walk(view, record, search);
  const VMPos pos = j < 0 ? 0 : VMPosFromOffset(ScrImageBlock(view, j).codeOffset);
  if (index->blockJumps && record < index->blockCount) {
    index->blockJumps[static_cast<size_t>(record) * kBlockSearchCount + search] = pos;
  }
  return pos;
}

VMPos ScrLabelTargetGet(const ScrCodeIndex* index, int32_t cell, uint32_t poolOffset) {
  if (!index->labelTargets || cell < 0 || cell >= index->cellCount) return 0;
  const ScrLabelTarget& t = index->labelTargets[cell];
  return t.poolOffset == poolOffset ? t.pos : 0;
}

void ScrLabelTargetPut(ScrCodeIndex* index, int32_t cell, uint32_t poolOffset, VMPos pos) {
  if (cell < 0 || cell >= index->cellCount) return;
  if (!index->labelTargets) {
    // Zeroed entries have pos 0, which ScrLabelTargetGet reports as not worked out.
    index->labelTargets = static_cast<ScrLabelTarget*>(
        std::calloc(static_cast<size_t>(index->cellCount), sizeof(ScrLabelTarget)));
    if (!index->labelTargets) return;
  }
  index->labelTargets[cell] = ScrLabelTarget{poolOffset, pos};
}
