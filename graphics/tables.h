// The pool of numbered table slots shared by palettes, maps, lookup,
// division and raster tables and the data tables.
#pragma once

#include <cstdint>

constexpr int kGfxTableSlots = 32;

struct TblSlot {
  uint32_t byteSize;  // 0 = no table
  uint8_t* block;     // the table's heap block, owned by the pool; null = none
};

extern TblSlot GfxTablePool[kGfxTableSlots];
