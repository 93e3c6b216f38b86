// Fixed-point trigonometry over 16-bit angles (65536 = one turn, 0 along +x,
// growing toward +y).
#pragma once

#include <cstdint>

constexpr int kCosFxSteps = 4096;  // quarter-turn table steps
constexpr int kAngDistSize = 257;  // table side, 0..256

struct AngDistEntry {
  int32_t angle;
  int32_t distance;  // 8 fraction bits
};

extern int32_t CosFxTbl[kCosFxSteps + 1];                     // 16.16 cosine, quarter turn
extern AngDistEntry AngDistTbl[kAngDistSize][kAngDistSize];  // [x][y]

int32_t CosFx(int32_t angle);  // 16.16 cosine; only the low 16 bits of the angle count
int32_t SinFx(int32_t angle);  // 16.16 sine
// Angle (0..65535) and 24.8 distance of (dx, dy); either output may be null.
void AngDistFx(int32_t* angle, int32_t* distance, int32_t dx, int32_t dy);

void TrigReset();  // forget the built tables (tests)
