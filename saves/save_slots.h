// Save slots.
#pragma once

#include <cstdint>

int32_t ISaveThumb();  // 0 when there is no valid page snapshot
int32_t ISaveNone();   // the save to the no-file slot: -1
