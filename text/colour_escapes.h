// The text colour table that the colour escapes fill and glyph drawing reads.
#pragma once

#include <cstdint>

constexpr int kTextColours = 256;
constexpr int kTextColColumns = 7;
// 0x00RRGGBB per colour number and column.
extern uint32_t TextColTbl[kTextColours][kTextColColumns];
extern int32_t TextColSel;  // the column in use
