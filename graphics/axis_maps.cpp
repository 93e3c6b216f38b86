// Axis and parameter maps.
#include "graphics/axis_maps.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/tables.h"
#include "script/interpreter.h"
#include "script/trig.h"

namespace {

// Keeps the low 16 bits, little-endian, with no range check: 70000 is stored as 4464 and -1 as FF
// FF.
void Put16(uint8_t* p, int64_t v) {
  const auto u = static_cast<uint16_t>(static_cast<uint64_t>(v));
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
}
int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// A double truncated to 32 bits; out of range and NaN give INT32_MIN as the
// processor's conversion does.
int32_t Trunc32(double f) {
  // The negated test also catches NaN, and the lower bound is -2147483649 because -2147483648.5
  // still truncates to a value that fits.
  if (!(f > -2147483649.0 && f < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

bool FitsI16(int32_t v) { return v >= 0 && v <= 0x7FFF; }

// A view of a map with its sizes unpacked; the block belongs to the table slot, not to this
// struct.
struct AxisMap {
  uint8_t* block;
  int32_t w, h, lenA, lenB;
  uint8_t* Cell(int64_t i) const { return block + kAxisMapHeaderBytes + i * kAxisMapCellBytes; }
  // Ramp B follows ramp A, which follows the cells: with w = 4, h = 2 and lenA = 3, entry 0 of
  // ramp B is cell index 11, at byte 20 + 44 = 64.
  uint8_t* Ramp(int ramp, int64_t i) const {
    return Cell(int64_t{w} * h + (ramp ? lenA : 0) + i);
  }
  int32_t RampLength(int ramp) const { return ramp ? lenB : lenA; }
};

// A new zero-filled map with its header, or a map of w = 0 when refused.
AxisMap NewMap(const char* kind, int32_t table, int32_t w, int32_t h, int32_t lenA, int32_t lenB) {
  // The size checks come before TblSlotAlloc, so a refused map leaves the slot's present table in
  // place.
  if (!TblSlotGet(table) || !FitsI16(w) || !FitsI16(h) || !FitsI16(lenA) || !FitsI16(lenB)) {
    std::fprintf(stderr, "AxisMapCtrl: %s map %d x %d with ramps %d and %d in table %d refused (sizes 0-32767, tables 0-%d)\n",
                 kind, w, h, lenA, lenB, table, kGfxTableSlots - 1);
    return {nullptr, 0, 0, 0, 0};
  }
  const int64_t cells = int64_t{w} * h;
  const int64_t size = (cells + lenA + lenB) * kAxisMapCellBytes + kAxisMapHeaderBytes;
  if (size > int64_t{kTblMaxBytes}) {
    std::fprintf(stderr, "AxisMapCtrl: %s map %d x %d is larger than a table may be\n", kind, w, h);
    return {nullptr, 0, 0, 0, 0};
  }
  uint8_t* block = TblSlotAlloc(table, size);
  if (!block) {
    std::fprintf(stderr, "AxisMapCtrl: no memory for a %s map of %lld bytes\n", kind, static_cast<long long>(size));
    return {nullptr, 0, 0, 0, 0};
  }
  Put16(block, w);
  Put16(block + 2, h);
  Put16(block + 4, lenA);
  Put16(block + 6, lenB);
  Put32(block + 8, kAxisMapHeaderBytes);
  Put32(block + 12, static_cast<uint32_t>(kAxisMapHeaderBytes + cells * kAxisMapCellBytes));
  Put32(block + 16, static_cast<uint32_t>(kAxisMapHeaderBytes + (cells + lenA) * kAxisMapCellBytes));
  return {block, w, h, lenA, lenB};
}

// The map in a slot, when its header describes a block that fits the slot.
bool FindMap(int32_t table, AxisMap* out) {
  const TblSlot* s = TblSlotGet(table);
  // The slot may hold another kind of table, so the header is read only when its 20 bytes exist,
  // and its sizes must then fit the block, which bounds the writes in Fill. The stored offsets are
  // not consulted; Ramp works out the positions from the sizes.
  if (!s || !s->block || s->byteSize < kAxisMapHeaderBytes) return false;
  AxisMap m{s->block, Get16(s->block), Get16(s->block + 2), Get16(s->block + 4), Get16(s->block + 6)};
  if (m.w < 0 || m.h < 0 || m.lenA < 0 || m.lenB < 0) return false;
  const int64_t need = (int64_t{m.w} * m.h + m.lenA + m.lenB) * kAxisMapCellBytes + kAxisMapHeaderBytes;
  if (need > int64_t{s->byteSize}) return false;
  *out = m;
  return true;
}

// Centre-relative position, distance and angle of cell (x, y); the angle in
// 1/65536 turns (the factor is 1/pi as a 32-bit float, so a quarter turn is 16383).
struct Polar {
  int32_t r, ang;
};
Polar PolarOf(int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t cx = x - w / 2, cy = y - h / 2;
  const int32_t r = static_cast<int32_t>(std::sqrt(double(cx) * cx + double(cy) * cy));
  const int32_t a = Trunc32(std::atan2(double(cy), double(cx)) * 32768.0 * 0.31830987732601135);
  // A negative angle moves up by a whole turn: cx = 0 and cy = -1 gives -16383, stored as 49153.
  return {r, static_cast<int32_t>(static_cast<uint32_t>(a) & 0xFFFF)};
}

template <typename CellFn>
uint8_t* Build(const char* kind, int32_t table, int32_t w, int32_t h, int32_t lenA, int32_t lenB, CellFn cell) {
  const AxisMap m = NewMap(kind, table, w, h, lenA, lenB);
  if (!m.block) return nullptr;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int64_t first = 0, second = 0;
      cell(x, y, &first, &second);
      uint8_t* c = m.Cell(int64_t{y} * w + x);
      Put16(c, first);
      Put16(c + 2, second);
    }
  return m.block;
}

// Sets one 16-bit field in each entry of a ramp and leaves the other alone, so separate calls can
// fill both. A ramp of length 0 returns 1 without calling value, which may therefore divide by n.
template <typename ValueFn>
int Fill(int32_t table, int ramp, int field, ValueFn value) {
  AxisMap m;
  if (!FindMap(table, &m)) {
    std::fprintf(stderr, "AxisMapCtrl: table %d holds no axis map to fill\n", table);
    return 0;
  }
  const int32_t n = m.RampLength(ramp);
  for (int32_t i = 0; i < n; ++i) Put16(m.Ramp(ramp, i) + 2 * field, value(i, n));
  return 1;
}

}  // namespace

uint8_t* AxisMapAllocPolar(int32_t table, int32_t w, int32_t h, int32_t lenA, int32_t lenB) {
  // The distance stops at lenA - 1, while the angle is scaled onto 0 to lenB - 1: with lenB = 256
  // a quarter turn of 16383 gives 63.
  return Build("polar", table, w, h, lenA, lenB, [&](int32_t x, int32_t y, int64_t* first, int64_t* second) {
    const Polar p = PolarOf(x, y, w, h);
    *first = p.r < lenA - 1 ? p.r : lenA - 1;
    *second = (int64_t{p.ang} * lenB) >> 16;
  });
}

uint8_t* AxisMapAllocCircle(int32_t table, int32_t w, int32_t h, int32_t lenA, int32_t lenB) {
  if (h == 0) {
    std::fprintf(stderr, "AxisMapCtrl: a circle map needs at least one row\n");
    return nullptr;
  }
  return Build("circle", table, w, h, lenA, lenB, [&](int32_t x, int32_t y, int64_t* first, int64_t* second) {
    // The h rows share out one turn of 65536 steps: with h = 4, row 1 is at 16384. x is the radius
    // around the point (lenA / 2, lenB / 2).
    const int32_t angle = Wrap((int64_t{y} << 16) / h);
    *first = ((int64_t{CosFx(angle)} * x) >> 16) + lenA / 2;
    *second = ((int64_t{SinFx(angle)} * x) >> 16) + lenB / 2;
  });
}

uint8_t* AxisMapAllocTunnel(int32_t table, int32_t w, int32_t h, int32_t lenA, int32_t lenB) {
  return Build("tunnel", table, w, h, lenA, lenB, [&](int32_t x, int32_t y, int64_t* first, int64_t* second) {
    const Polar p = PolarOf(x, y, w, h);
    *first = (int64_t{p.ang} * lenA) >> 16;
    // Falls as the distance grows: lenB = 256 gives 256 at the centre and 20480000 / 105600 = 193
    // at r = 100. The added 80000 keeps the divisor above zero.
    const int64_t depth = (int64_t{lenB} * 80000) / (int64_t{p.r} * lenB + 80000);
    *second = depth < lenA - 1 ? depth : lenA - 1;
  });
}

int AxisMapFillConst(int32_t table, int ramp, int field, int32_t value) {
  return Fill(table, ramp, field, [&](int32_t, int32_t) { return int64_t{value}; });
}

int AxisMapFillLinear(int32_t table, int ramp, int field, int32_t a, int32_t b, int32_t c, int32_t d) {
  if (a == c) {
    std::fprintf(stderr, "AxisMapCtrl: a linear ramp needs two different ends (both are %d)\n", a);
    return 0;
  }
  // Holds b before index a and d after index c, with a straight line between: a = 10, b = 0, c =
  // 20, d = 100 gives 50 at i = 15. When a is above c, one of the two tests catches each i and the
  // ramp is a step from b to d at a, so the division only sees c - a above zero.
  return Fill(table, ramp, field, [&](int32_t i, int32_t) -> int64_t {
    if (i < a) return b;
    if (i > c) return d;
    // Both products may come near 2^63 for extreme operands; their sum is
    // worked wider.
    const __int128 sum = static_cast<__int128>(int64_t{c} - i) * b + static_cast<__int128>(int64_t{i} - a) * d;
    return static_cast<int64_t>(sum / (int64_t{c} - a));
  });
}

namespace {
// Entry i of n of a sine wave of the amplitude, periods over the ramp and
// phase; the angle is worked in 64 bits so that many periods do not wrap it.
int64_t SineAt(int32_t i, int32_t n, int64_t amplitude, int32_t periods, int32_t phase) {
  // Each period adds 65536 over the n entries: with n = 256 and periods = 2, entry 64 is at 32768,
  // half a turn, before the phase is added.
  const int32_t angle = Wrap(((int64_t{i} << 16) * periods) / n + phase);
  return (int64_t{SinFx(angle)} * amplitude) >> 16;
}
}  // namespace

int AxisMapFillSine(int32_t table, int ramp, int field, int32_t amplitude, int32_t periods, int32_t phase) {
  return Fill(table, ramp, field,
              [&](int32_t i, int32_t n) { return SineAt(i, n, amplitude, periods, phase); });
}

int AxisMapFillDecay(int32_t table, int ramp, int field, int32_t amplitude, int32_t periods, int32_t phase,
                     int32_t length) {
  return Fill(table, ramp, field, [&](int32_t i, int32_t n) -> int64_t {
    // This also catches a length of 0 or less, so the division below sees a positive length. Up to
    // there the amplitude shrinks linearly: 1000 with length 100 is 750 at i = 25.
    if (i >= length) return 0;
    return SineAt(i, n, ((int64_t{length} - i) * amplitude) / length, periods, phase);
  });
}

uint8_t* PrmMapAlloc(int32_t table, int32_t a, int32_t b, int32_t c, int32_t d) {
  // b and c of at least 1 keep nj - 1 and top, both divisors below, from being 0. The sum is taken
  // in 64 bits so that huge operands cannot wrap and pass the limit.
  if (!TblSlotGet(table) || a < 0 || b < 1 || c < 1 || d == 0 || int64_t{a} + b + c > kPrmMapMaxBits) {
    std::fprintf(stderr,
                 "PrmMapCtrl: map %d, %d, %d, %d in table %d refused (b and c 1 or more, a + b + c at most %d, d not 0)\n",
                 a, b, c, d, table, kPrmMapMaxBits);
    return nullptr;
  }
  const int64_t ni = int64_t{1} << a, nj = int64_t{1} << b, nk = int64_t{1} << c;
  uint8_t* block = TblSlotAlloc(table, int64_t{kPrmMapEntryBytes} << (a + b + c));
  if (!block) {
    std::fprintf(stderr, "PrmMapCtrl: no memory for a map of 2^%d entries\n", a + b + c);
    return nullptr;
  }
  const int64_t top = nk - 1;
  for (int64_t i = 0; i < ni; ++i)
    for (int64_t j = 0; j < nj; ++j) {
      // j reaches nj - 1, so the first and last directions coincide: b = 2 gives 0, 1/3, 2/3 and 1
      // turn.
      const double t = double(j) * 6.2831855 / double(nj - 1);
      const double cs = std::cos(t), sn = std::sin(t);
      for (int64_t k = 0; k < nk; ++k) {
        uint8_t* e = block + ((i * nj + j) * nk + k) * kPrmMapEntryBytes;
        // Falls with the square of k: for c = 2, top is 3 and the weights are 255, 226, 141 and 0.
        e[3] = static_cast<uint8_t>((255 * top * top - 255 * k * k) / top / top);
        const double along = double(i) * double(k);
        // The displacement grows with both i and k; a negative d points it the other way.
        Put16(e + 4, Trunc32(along * cs / d));
        Put16(e + 6, Trunc32(along * sn / d));
      }
    }
  return block;
}

ArgCursor* AxisMapCtrl(ArgCursor* cursor) {
  int32_t sub = 0, table = 0, a = 0, b = 0, c = 0, d = 0;
  cursor = VMgetArgs(cursor, &sub, &table, &a, &b, &c, &d);
  // Subs 256-307: bit 1 picks ramp B, bit 0 the second field, bits 4-5 the fill.
  const int ramp = (sub >> 1) & 1, field = sub & 1;
  // For example, 290 is 256 + 32 + 2: a sine fill of ramp B, first field. The results are dropped,
  // so the script goes on after a refused command, and an unknown sub does nothing.
  switch (sub) {
    case 0: AxisMapAllocPolar(table, a, b, c, d); break;
    case 1: AxisMapAllocCircle(table, a, b, c, d); break;
    case 16: AxisMapAllocTunnel(table, a, b, c, d); break;
    case 256: case 257: case 258: case 259: AxisMapFillConst(table, ramp, field, a); break;
    case 272: case 273: case 274: case 275: AxisMapFillLinear(table, ramp, field, a, b, c, d); break;
    case 288: case 289: case 290: case 291: AxisMapFillSine(table, ramp, field, a, b, c); break;
    case 304: case 305: case 306: case 307: AxisMapFillDecay(table, ramp, field, a, b, c, d); break;
    default: break;
  }
  return cursor;
}

ArgCursor* PrmMapCtrl(ArgCursor* cursor) {
  int32_t sub = 0, table = 0, a = 0, b = 0, c = 0, d = 0;
  cursor = VMgetArgs(cursor, &sub, &table, &a, &b, &c, &d);
  if (sub == 0) PrmMapAlloc(table, a, b, c, d);
  else if (sub == 255) TblSlotFree(table);
  return cursor;
}

void AxisMapsBindCommands() {
  CmdBindRun("AxisMapCtrl", AxisMapCtrl);
  CmdBindRun("PrmMapCtrl", PrmMapCtrl);
}
