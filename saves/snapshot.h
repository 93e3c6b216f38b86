// The page snapshot: the state of the current page, gathered at every page
// start and stored unchanged inside slot files.
#pragma once

#include <cstdint>

constexpr int kSaveSnapshotSize = 301156;
constexpr int kSnapRegsOffset = 218216;  // registers 0-1,999, one little-endian word each
constexpr int kSnapRegsCount = 2000;
constexpr int kSnapThumbOffset = 236356;  // 120 x 90 pixels of B, G, R, rows from the top
constexpr int kSnapThumbSize = 32400;

// The block of the current page; its layout is a file format, so it is held
// as bytes and read and written as little-endian words.
extern uint8_t SaveSnapshot[kSaveSnapshotSize];

int32_t ISaveThumb();  // 0 when there is no valid page snapshot
