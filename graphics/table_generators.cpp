// The division-map and raster-table generators.
#include "graphics/table_generators.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/tables.h"
#include "script/interpreter.h"
#include "script/random.h"
#include "script/trig.h"

namespace {

// 32-bit arithmetic as the patterns are written: products wrap, shifts move
// the bits of the 32-bit word, quotients truncate toward zero.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
// Multiplying as unsigned gives a defined wrap where signed overflow would not: 65536 * 40000
// becomes -1673527296.
int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Shl(int32_t a, int n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << n); }
// The divisor is never 0; INT32_MIN / -1 wraps to INT32_MIN.
int32_t Div(int64_t a, int64_t b) { return Wrap(a / b); }
// INT32_MIN % -1 overflows, and any remainder by -1 is 0, so that divisor is answered directly.
// Otherwise b must not be 0, and the result takes the sign of a.
int32_t Rem(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }

// Reads a signed little-endian value byte by byte, so alignment and host byte order do not matter.
int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
// Keeps the low 16 bits only: 40000 reads back through Get16 as -25536.
void Put16(uint8_t* p, int64_t v) {
  const auto u = static_cast<uint16_t>(static_cast<uint64_t>(v));
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
}

// The perspective plane's results: clamped to +-16384, else truncated (NaN gives 0).
int32_t PlaneValue(double v) {
  if (v > 16384.0) return 16384;
  if (v < -16384.0) return -16384;
  // NaN passes both comparisons above, and it is the one value unequal to itself.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(v);
}

// Covers the modes that divide by an operand directly; p[3] and p[4] are p4 and p5 in the core.
// Mode 19 is absent because its own branches rule out zero divisors.
bool ModeDividesByZero(int32_t mode, const int32_t* p) {
  switch (mode) {
    case 16: return p[4] == 0;
    case 17: case 18: return p[3] == 0;
    case 20: return p[3] == 0;
    default: return false;
  }
}

}  // namespace

void AngleDist(int32_t* angle, int32_t* distance, int32_t x, int32_t y) { AngDistFx(angle, distance, x, y); }

// Writes a pair of 16-bit offsets, dx and dy, into each node. All refusals come before the first
// write, so a result of 0 means the map is unchanged.
int PDiv16AutoCore(int32_t table, int32_t mode, const int32_t p[12]) {
  const TblSlot* slot = TblSlotGet(table);
  if (!slot || !slot->block || slot->byteSize < kPDiv16HeaderBytes) {
    std::fprintf(stderr, "PDiv16Auto: table %d holds no division map\n", table);
    return 0;
  }
  uint8_t* block = slot->block;
  // The unsigned cast keeps sizes above 32767 positive, and 64-bit values keep the size product
  // below from overflowing.
  const int64_t W = static_cast<uint16_t>(Get16(block)), H = static_cast<uint16_t>(Get16(block + 2));
  if (kPDiv16HeaderBytes + W * H * kPDiv16NodeBytes > int64_t{slot->byteSize}) {
    std::fprintf(stderr, "PDiv16Auto: table %d is smaller than its %lld x %lld nodes\n", table,
                 static_cast<long long>(W), static_cast<long long>(H));
    return 0;
  }
  if (ModeDividesByZero(mode, p)) {
    std::fprintf(stderr, "PDiv16Auto: mode %d with these operands would divide by zero; the map is left as it was\n",
                 mode);
    return 0;
  }
  // These names count from one and the array from zero, so p7 is p[6]. Mode 128 uses both forms.
  const int32_t p1 = p[0], p2 = p[1], p3 = p[2], p4 = p[3], p5 = p[4], p6 = p[5], p7 = p[6], p8 = p[7];

  // Mode 128's plane, worked out once.
  const double F = p4;
  // The trigonometric results use 65536 for 1.0, and a full turn is 65536 angle units.
  auto unit = [](int32_t a, bool sine) { return (sine ? SinFx(a) : CosFx(a)) / 65536.0; };
  const double cA = unit(p[11], false), sA = unit(p[11], true), cB = unit(p[9], false), sB = unit(p[9], true);
  const double cC = unit(p[10], false), sC = unit(p[10], true), gx = p[7] / 65536.0, gy = p[8] / 65536.0;
  const double U0 = (cC * cA + sC * sB * sA) * gx * F, V0 = (sC * sB * cA - cC * sA) * gy * F;
  const double U1 = gx * cB * sA * F, V1 = gy * cB * cA * F;
  const double W0 = (cC * sB * sA - sC * cA) * gx, W1 = (sC * sA + cC * sB * cA) * gy;
  // Mode 20's amplitude.
  const int32_t pulse = Sub(0, Mul(SinFx(p3), p5) >> 8);

  for (int64_t j = 0; j < H; ++j) {
    // Nodes are 16 units apart and measured from the centre (p1, p2): row 10 with p2 100 gives y
    // 60.
    const int32_t y = Sub(Wrap(16 * j), p2);
    const double Bu = U1 - W0 * y, Bv = V1 - W1 * y, RY = (p7 + F) * y - p[5] * F;
    for (int64_t i = 0; i < W; ++i) {
      const int32_t x = Sub(Wrap(16 * i), p1);
      int32_t ang = 0, d = 0;
      if (mode >= 16 && mode <= 20) {
        AngleDist(&ang, &d, x, y);
        // Brings the distance to the units of x and y, which turned needs when it subtracts them.
        d >>= 8;
      }
      int32_t dx = 0, dy = 0;
      // An offset of length r in direction a. The shift removes the fixed-point scale: a cosine of
      // 65536, r 100 and shift 16 give dx 100.
      auto polar = [&](int32_t a, int32_t r, int shift) {
        dx = Mul(CosFx(a), r) >> shift;
        dy = Mul(SinFx(a), r) >> shift;
      };
      // The offset from the node to the point at angle a and distance r; with the node's own angle
      // and distance it is about zero.
      auto turned = [&](int32_t a, int32_t r) {
        dx = Sub(Mul(CosFx(a), r) >> 16, x);
        dy = Sub(Mul(SinFx(a), r) >> 16, y);
      };
      switch (mode) {
        case 0: {
          const int32_t A = Add(Add(p3, Mul(Wrap(j), p6)), Mul(Wrap(i), p5));
          // The cosine plus 65536 runs from 0 to 131072, so R swings between 0 and p4. The product
          // wraps, so at the peak a p4 above 16383 no longer fits.
          const int32_t R = Div(Mul(Add(CosFx(Add(p7, Mul(Wrap(j), p8))), 65536), p4), 131072);
          polar(A, R, 16);
          break;
        }
        case 1: {
          // Two draws per node, angle first; changing their order or number changes the pattern
          // for a given random sequence. The quarter-turn cosine favours lengths near p4.
          const int32_t A = static_cast<int32_t>(RndNext(65536));
          const int32_t R = Mul(CosFx(static_cast<int32_t>(RndNext(16384))), p4) >> 16;
          polar(A, R, 16);
          break;
        }
        case 16: {
          // M is the wave height: full up to p6, then fading along a quarter cosine to 0 at p7.
          // With p6 100, p7 200 and d 150 the angle is 8192, about 71 percent. If p7 is not above
          // p6 the wave stops at p7, and p6 of 0 or less means no fading.
          int32_t M = p4;
          if (p6 > 0) {
            if (p7 > p6) {
              if (d > p7) M = 0;
              else if (d > p6) M = Mul(CosFx(Div(Shl(Sub(d, p6), 14), Sub(p7, p6))), M) >> 16;
            } else if (d > p7) {
              M = 0;
            }
          }
          // The remainder keeps the phase within one wavelength: d 250 and p5 100 give (50 << 16)
          // / 100 = 32768, half a turn.
          const int32_t V = Mul(CosFx(Add(Div(Shl(Rem(d, p5), 16), p5), p3)), M) >> 16;
          polar(p8 >= 0 ? p8 : ang, V, 16);
          break;
        }
        case 17:
        case 18: {
          // The twist grows from 0 at the centre to p5 at radius p4 and stays there beyond it; p3
          // turns every node equally.
          const int32_t T = d > p4 ? p5 : Mul(CosFx(Div(Shl(Sub(p4, d), 14), p4)), p5) >> 16;
          turned(Add(Add(ang, T), p3), d);
          break;
        }
        case 19: {
          // Leaving the switch early still writes the node, with zero offsets.
          if (p4 < 1) break;
          if (p4 < p5) {
            if (d >= p4) break;
            // The twist falls evenly from p3 at the centre to 0 at p4: p4 200, d 50 and p3 16384
            // give 12288. The 64-bit product keeps large angles from wrapping before the division.
            const int32_t t = Wrap((int64_t{Sub(p4, d)} * p3) / p4);
            turned(Sub(ang, t) & 0xFFFF, d);
            break;
          }
          const int32_t k = Sub(Mul(2, p5), p4);
          if (k <= 0) {
            dx = dy = -4096;
            break;
          }
          if (d >= p4) break;
          // Distances are stretched by p5 / k and stop growing at 2 * k: p4 200 and p5 150 give k
          // 100, so d 80 becomes 120.
          const int32_t d2 = Div(Mul(d < Mul(2, k) ? d : Mul(2, k), p5), k);
          const int32_t t = Wrap((int64_t{Sub(p4, d2)} * p3) / p4);
          turned(Sub(ang, t) & 0xFFFF, d2 < 2048 ? d2 : 2048);
          break;
        }
        case 20: {
          // Half a sine turn spans p4, so the push is zero at the centre and at p4 and strongest
          // midway. The pulse carries 8 extra fraction bits, hence the shift of 24.
          const int32_t V = Mul(SinFx(Div(Shl(d, 15), p4)), pulse) >> 16;
          polar(ang, V, 24);
          break;
        }
        case 128: {
          const double Au = U0 - W0 * x, Av = V0 - W1 * x, RX = (p7 + F) * x - p[4] * F;
          // Solves Au*s + Av*t = RX and Bu*s + Bv*t = RY by determinants. When D is 0 there is no
          // single solution and both keep 16384.
          const double D = Au * Bv - Av * Bu;
          double s = 16384.0, t = 16384.0;
          if (D != 0.0) {
            s = (Bv * RX - Av * RY) / D;
            t = (Au * RY - Bu * RX) / D;
          }
          if (s * W0 + t * W1 + p7 + F < 0) {  // behind the viewer
            s = s < 0 ? 16384.0 : -16384.0;
            t = t < 0 ? 16384.0 : -16384.0;
          }
          dx = PlaneValue(s - x);
          dy = PlaneValue(t - y);
          break;
        }
        default:
          return 1;  // no pattern: nothing changes
      }
      uint8_t* node = block + kPDiv16HeaderBytes + (j * W + i) * kPDiv16NodeBytes;
      Put16(node, dx);
      Put16(node + 2, dy);
    }
  }
  return 1;
}

int RstExAutoCore(int32_t table, uint32_t ops, int32_t first, int32_t end, int32_t a, int32_t b, int32_t c, int32_t d,
                  int32_t e) {
  // An empty range succeeds before the table is even looked up.
  if (first >= end) return 1;
  const TblSlot* slot = TblSlotGet(table);
  // A missing table counts as 0 lines, so the range check below refuses it too.
  const int64_t lines = slot && slot->block ? slot->byteSize / kRstExLineBytes : 0;
  if (first < 0 || end > lines) {
    std::fprintf(stderr, "RstExAuto: lines %d-%d are outside table %d (%lld lines)\n", first, end - 1, table,
                 static_cast<long long>(lines));
    return 0;
  }
  // Checked for all three fields before anything is written, so a refusal cannot leave earlier
  // fields changed.
  for (int f = 0; f < 3; ++f) {
    if (((ops >> (8 * f)) & 0xFF) == 49 && e > kRstExMaxBumps) {
      std::fprintf(stderr, "RstExAuto: %d bumps refused (at most %d)\n", e, kRstExMaxBumps);
      return 0;
    }
  }
  uint8_t* block = slot->block;
  const int64_t run = int64_t{end} - first;
  auto field = [&](int64_t line, int f) { return block + line * kRstExLineBytes + 2 * f; };
  auto add = [&](int64_t line, int f, int64_t delta) { Put16(field(line, f), Get16(field(line, f)) + delta); };
  for (int f = 0; f < 3; ++f) {
    // Each field has its own operation byte, lowest first: ops 0x2210 runs 16 on field 0, 34 on
    // field 1 and nothing on field 2.
    const uint32_t op = (ops >> (8 * f)) & 0xFF;
    if (op == 49) {
      for (int32_t n = 0; n < e; ++n) {
        const int64_t P = int64_t{static_cast<int32_t>(RndNext(static_cast<uint32_t>(run)))} + first;
        const int32_t M = Add(static_cast<int32_t>(RndNext(static_cast<uint32_t>(b) - static_cast<uint32_t>(a))), a);
        const int32_t Wd = Add(static_cast<int32_t>(RndNext(static_cast<uint32_t>(d) - static_cast<uint32_t>(c))), c);
        const int64_t h = Wd / 2;
        // The bump is cut to the range. A width below 2 makes h 0 or less, so the loop is empty
        // and never divides by a zero width.
        const int64_t lo = P - h > first ? P - h : first, hi = P + h < end ? P + h : end;
        // One full sine turn across the width: with Wd 100 the peak is at P - 25, zero at P and
        // the trough at P + 25.
        for (int64_t l = lo; l < hi; ++l) add(l, f, (int64_t{SinFx(Wrap(((l - P + h) << 16) / Wd))} * M) / 65536);
      }
      continue;
    }
    // For the waves b is the starting phase and c the step per line; a step of 4096 repeats every
    // 16 lines.
    uint32_t ph = static_cast<uint32_t>(b) & 0xFFFF;
    for (int64_t l = first; l < end; ++l, ph = (ph + static_cast<uint32_t>(c)) & 0xFFFF) {
      switch (op) {
        // Runs from a towards b, which end itself would reach: 4 lines from 0 to 100 add 0, 25, 50
        // and 75.
        case 16: add(l, f, ((l - first) * b + (end - l) * a) / run); break;
        case 32: add(l, f, ph < 32768 ? int64_t{a} : -int64_t{a}); break;
        case 33: {
          // A triangle wave peaking at 16384 and lowest at 49152: phase 24576 gives 8192, so half
          // of a.
          const int64_t t = ph < 16384 ? ph : ph < 49152 ? 32768 - int64_t{ph} : int64_t{ph} - 65536;
          add(l, f, (t * a) / 16384);
          break;
        }
        case 34: add(l, f, (int64_t{SinFx(static_cast<int32_t>(ph))} * a) / 65536); break;
        // With a 3 the draw is 0 to 6, which becomes -3 to 3.
        case 35: add(l, f, Sub(static_cast<int32_t>(RndNext(2u * static_cast<uint32_t>(a) + 1u)), a)); break;
        case 48: {
          // Shuffles this field alone by swapping with a random line of the range, possibly the
          // same one.
          const int64_t other = int64_t{static_cast<int32_t>(RndNext(static_cast<uint32_t>(run)))} + first;
          uint8_t tmp[2];
          std::memcpy(tmp, field(l, f), 2);
          std::memcpy(field(l, f), field(other, f), 2);
          std::memcpy(field(other, f), tmp, 2);
          break;
        }
        // Scales by a / 65536, so 32768 halves the value, truncating toward zero.
        case 50: Put16(field(l, f), (int64_t{Get16(field(l, f))} * a) / 65536); break;
        case 255: Put16(field(l, f), 0); break;
        default: break;
      }
    }
  }
  return 1;
}

ArgCursor* PDiv16Auto(ArgCursor* cursor) {
  int32_t table = 0, mode = 0, p[12] = {};
  cursor = VMgetArgs(cursor, &table, &mode);
  cursor = VMgetInts(cursor, p, 12);
  // The result is not passed to the script; a refusal shows only as the message on stderr.
  PDiv16AutoCore(table, mode, p);
  return cursor;
}

ArgCursor* RstExAuto(ArgCursor* cursor) {
  int32_t table = 0, ops = 0, first = 0, end = 0, a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  cursor = VMgetArgs(cursor, &table, &ops, &first, &end, &a, &b, &c, &d, &e, &f);  // f is not used
  RstExAutoCore(table, static_cast<uint32_t>(ops), first, end, a, b, c, d, e);
  return cursor;
}

void TableGeneratorsBindCommands() {
  CmdBindRun("PDiv16Auto", PDiv16Auto);
  CmdBindRun("RstExAuto", RstExAuto);
}
