// The index of a loaded image, built beside it when the cache attaches it:
// where each cell's statement has its command cell, and what the block
// commands' searches and the label operands of jumps and calls come to,
// each worked out on first use. The image is never changed and keeps every
// offset; the index only spares the interpreter walking it again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/script_image.h"

// The searches of the block records that the block commands make.
enum ScrBlockSearch : int {
  kBlockSearchElseOrEnd,  // If2: the next Else or EndIf on the record's level
  kBlockSearchEnd,        // Else: the next EndIf
  kBlockSearchCase,       // Switch and Case: the next Case or EndSwitch
  kBlockSearchBreak,      // Break: the next EndIf or EndSwitch, the record itself included
  kBlockSearchHead,       // Continue: the last If2 or Switch before it
  kBlockSearchCount
};

// What a label operand of a command cell came to: its pool offset and the
// position found for it (0: not worked out).
struct ScrLabelTarget {
  uint32_t poolOffset;
  VMPos pos;
};

struct ScrCodeIndex {
  int32_t* commandAt = nullptr;          // per cell: the first command cell at or after it, cellCount when none
  VMPos* blockJumps = nullptr;           // per record and search: where it jumps, 0 nowhere, -1 not searched yet
  ScrLabelTarget* labelTargets = nullptr;  // per cell, made on first use
  uint8_t* cellOps = nullptr;            // per cell: what the interpreter does with it (its own codes)
  uint32_t cellOpsBindings = 0;          // CmdRunBindings() the cell codes were worked out for; 0 never
  int32_t cellCount = 0;
  int32_t blockCount = 0;
};

// Builds the index of a checked image; 1, or 0 when out of memory (the
// index is then empty).
int ScrCodeIndexBuild(ScrCodeIndex* index, const ScrImageView& view);
void ScrCodeIndexFree(ScrCodeIndex* index);  // back to empty

// Where a block command's search from record `record` makes the task jump:
// the code of the record found, or 0 when it finds none (also for a record
// outside the image) or the record has no code. The same as walking the
// records every time.
VMPos ScrBlockJumpFind(ScrCodeIndex* index, const ScrImageView& view, int32_t record, ScrBlockSearch search);
inline VMPos ScrBlockJump(ScrCodeIndex* index, const ScrImageView& view, int32_t record, ScrBlockSearch search) {
  if (record >= 0 && record < index->blockCount) {
    const VMPos known = index->blockJumps[static_cast<std::size_t>(record) * kBlockSearchCount + search];
    if (known >= 0) return known;
  }
  return ScrBlockJumpFind(index, view, record, search);
}

// The remembered target of the label operand of command cell `cell`, when it
// was worked out for the same pool offset; else 0.
VMPos ScrLabelTargetGet(const ScrCodeIndex* index, int32_t cell, uint32_t poolOffset);
// Remembers a label operand's target for command cell `cell` (nothing when
// the table cannot be made).
void ScrLabelTargetPut(ScrCodeIndex* index, int32_t cell, uint32_t poolOffset, VMPos pos);
