/*
 * Answers sine, cosine, angle and distance requests from lookup tables in fixed point. The tables
 * are shared globals filled on first use: a zero in one chosen entry means not built yet, and
 * TrigReset brings that state back. CosFx folds the circle onto one quarter turn, SinFx shifts its
 * angle and calls CosFx, and AngDistFx folds onto the first quadrant and scales large offsets down
 * to the table's range.
 */
#include "script/trig.h"

#include <cmath>
#include <cstring>

int32_t CosFxTbl[kCosFxSteps + 1];
AngDistEntry AngDistTbl[kAngDistSize][kAngDistSize];

namespace {

void BuildCosTable() {
  for (int i = 0; i <= kCosFxSteps; i++) {
    CosFxTbl[i] = static_cast<int32_t>(std::cos(i * 1.5707963705062866 / kCosFxSteps) * 65536.0);
  }
}

void BuildAngDistTable() {
  // 32768 / pi, with pi as the single-precision constant.
  const double unitsPerRadian = 10430.37806021874;
  for (int x = 0; x < kAngDistSize; x++) {
    for (int y = 0; y < kAngDistSize; y++) {
      AngDistTbl[x][y].angle = static_cast<int32_t>(std::atan2(y, x) * unitsPerRadian + 0.5);
      AngDistTbl[x][y].distance = static_cast<int32_t>(std::sqrt(double(x * x + y * y)) * 256.0 + 0.5);
    }
  }
}

// Bilinear blend of four table values over an S x S cell, S = 2^shift. The
// wide arithmetic keeps it exact for every input.
using Wide = unsigned __int128;
uint32_t Blend(Wide v00, Wide v10, Wide v01, Wide v11, uint32_t fx, uint32_t fy, int shift) {
  Wide size = Wide(1) << shift;
  Wide top = v10 * fx + v00 * (size - fx);
  Wide bottom = v11 * fx + v01 * (size - fx);
  return static_cast<uint32_t>((top * (size - fy) + bottom * fy) / size / size);
}

}  // namespace

int32_t CosFx(int32_t angle) {
  // Entry 0 holds 65536 once built, so a zero there can stand for unbuilt.
  if (CosFxTbl[0] == 0) BuildCosTable();
  uint32_t a = static_cast<uint32_t>(angle) & 0xFFFFu;
  if (a < 16384) return CosFxTbl[a >> 2];
  // cos(a) = -cos(32768 - a): angle 20000 reads entry 4096 - 904 = 3192 and negates it.
  if (a < 32768) return -CosFxTbl[kCosFxSteps - ((a - 16384) >> 2)];
  if (a < 49152) return -CosFxTbl[(a - 32768) >> 2];
  return CosFxTbl[kCosFxSteps - ((a - 49152) >> 2)];
}

int32_t SinFx(int32_t angle) {
  return CosFx(static_cast<int32_t>(static_cast<uint32_t>(angle) - 16384u));
}

void AngDistFx(int32_t* angle, int32_t* distance, int32_t dx, int32_t dy) {
  if (AngDistTbl[256][256].angle == 0) BuildAngDistTable();
  bool negX = dx < 0, negY = dy < 0;
  uint32_t x = negX ? 0u - static_cast<uint32_t>(dx) : static_cast<uint32_t>(dx);
  uint32_t y = negY ? 0u - static_cast<uint32_t>(dy) : static_cast<uint32_t>(dy);
  // Finds the smallest shift that brings both below 256, so that X + 1 and Y + 1 stay inside the
  // 257-wide table. An offset of 1000 needs s = 2 and gives X = 250.
  int s = 0;
  while (s < 24 && ((x | y) & (0xFFFFFF00u << s)) != 0) s++;

  uint32_t a, d;
  if (s == 0) {
    a = static_cast<uint32_t>(AngDistTbl[x][y].angle);
    d = static_cast<uint32_t>(AngDistTbl[x][y].distance);
  } else {
    uint32_t mask = (1u << s) - 1;
    uint32_t fx = x & mask, fy = y & mask;
    uint32_t X = x >> s, Y = y >> s;
    const AngDistEntry& e00 = AngDistTbl[X][Y];
    const AngDistEntry& e10 = AngDistTbl[X + 1][Y];
    const AngDistEntry& e01 = AngDistTbl[X][Y + 1];
    const AngDistEntry& e11 = AngDistTbl[X + 1][Y + 1];
    a = Blend(e00.angle, e10.angle, e01.angle, e11.angle, fx, fy, s);
    // The distances scale with the cell.
    d = Blend(Wide(e00.distance) << s, Wide(e10.distance) << s, Wide(e01.distance) << s,
              Wide(e11.distance) << s, fx, fy, s);
  }
  if (angle) {
    // Mirrors the first-quadrant angle: (-1, -1) reads 8192, becomes 24576 here and 40960 on the
    // next line.
    if (negX) a = (32768u - a) & 0xFFFFu;
    if (negY) a = (0u - a) & 0xFFFFu;
    *angle = static_cast<int32_t>(a);
  }
  if (distance) *distance = static_cast<int32_t>(d);
}

void TrigReset() {
  std::memset(CosFxTbl, 0, sizeof CosFxTbl);
  std::memset(AngDistTbl, 0, sizeof AngDistTbl);
}
