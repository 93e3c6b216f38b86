/*
 * Keeps a table of records found by key pair or by position, tests them against script registers
 * and turns a chosen record into register changes. The setRegs, worldRegs and rows arrays hold the
 * register numbers where the data lives, so sub-commands 1 to 3 have to set them before the tests
 * mean anything. SLGPrmEval gives a mask of failed conditions, SLGPrmApply writes the record, its
 * chance and its draws into a row's register block, and SLGPrmChanges later reads that block back,
 * so it must run after the other two. SLGPrmCtrl reads the script's operands and SLGPrmRun
 * dispatches them. The state can also be written to and read from a byte block.
 */
#include "sim/slg_params.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "files/byte_order.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/random.h"
#include "script/registers.h"

// One shared state for all functions here. Its setRegs, worldRegs and rows entries are register
// numbers, not values, and for block bases 0 or less means absent.
SLGPrmState SLGPrm;

namespace {

// Register arithmetic is done in 64 bits: register numbers come from the
// scripts and sums of them must never wrap into a valid register.
int32_t R(int64_t n) { return n > 0 && n < kRegCount ? Reg[n] : 0; }
// A register at an offset from a configured base; nothing when the base is absent.
int32_t RB(int64_t base, int64_t offset) { return base > 0 ? R(base + offset) : 0; }
void W(int64_t n, int64_t v) {
  // Register 0 is refused here because 0 stands for "no register"; W0 is the variant that accepts
  // it. The value keeps its low 32 bits.
  if (n > 0 && n < kRegCount) Reg[n] = static_cast<int32_t>(static_cast<uint32_t>(v));
}
void WB(int64_t base, int64_t offset, int64_t v) {
  if (base > 0) W(base + offset, v);
}
// Registers from 0 upward: the get family and the list of 0x41.
void W0(int64_t n, int64_t v) {
  if (n >= 0 && n < kRegCount) Reg[n] = static_cast<int32_t>(static_cast<uint32_t>(v));
}

// Bits run on through consecutive registers, 32 to each: bit 37 is bit 5 of register base + 1. An
// absent base or a negative bit number reads as 0.
int GetBit(int64_t base, int64_t i) {
  if (base <= 0 || i < 0) return 0;
  return (static_cast<uint32_t>(R(base + i / 32)) >> (i % 32)) & 1;
}
void SetBit(int64_t base, int64_t i) {
  if (base <= 0 || i < 0) return;
  int64_t n = base + i / 32;
  W(n, static_cast<uint32_t>(R(n)) | (1u << (i % 32)));
}

// When the limits cross (hi < lo), lo wins: Clamp(5, 0, -3) gives 0.
int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v > hi ? (hi < lo ? lo : hi) : v < lo ? lo : v; }
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

bool Defined(int64_t index) { return index >= 0 && index < SLGPrm.count; }

// Several records may share key1; the first in table order is taken. The key is 64 bits wide so
// that callers can pass the negation of any 32-bit value.
int32_t FindKey1(int64_t key1) {
  for (int32_t i = 0; i < SLGPrm.count; ++i)
    if (SLGPrm.records[i].key1 == key1) return i;
  return -1;
}

// The date in registers: (year x 12 + month) x 30 + day, 0 without a base.
int64_t WorldDate() {
  int64_t w0 = SLGPrm.worldRegs[0];
  // Months have 30 days here: year 2, month 3, day 4 gives (24 + 3) * 30 + 4 = 814.
  return w0 > 0 ? (int64_t{R(w0)} * 12 + R(w0 + 1)) * 30 + R(w0 + 2) : 0;
}

int64_t WeightedSum(const SLGPrmRec& r, int64_t bt) {
  int64_t sum = 0;
  // Each product is truncated on its own before it is added: two stats of 3 with weight 5000 give
  // 1 + 1 = 2, not 3. A weight of 10000 counts the stat in full.
  for (int j = 0; j < 8; ++j) sum += int64_t{RB(bt, j)} * r.weights[j] / 10000;
  return sum;
}

int64_t BlockBase(int64_t type, int column) { return type >= 0 && type < 8 ? SLGPrm.rows[type][column] : 0; }

// Isolates the lowest set bit, so when a record carries several flags of one set the lowest
// decides: 0x30000 gives 0x10000.
uint32_t LowestOf(uint32_t flags, uint32_t set) {
  uint32_t f = flags & set;
  return f & (~f + 1);
}

// The text fields by group.
char* TextField(SLGPrmRec& r, int32_t setSub, int* size) {
  switch (setSub) {
    case 0x10: *size = sizeof r.name; return r.name;
    case 0x11: *size = sizeof r.text1; return r.text1;
    case 0x12: *size = sizeof r.text2; return r.text2;
    case 0x92: *size = sizeof r.text3; return r.text3;
    default: return nullptr;
  }
}

// The int fields of a group, in the order the set sub-command reads them.
int32_t* IntFields(SLGPrmRec& r, int32_t setSub, int* size) {
  static_assert(sizeof(uint32_t) == sizeof(int32_t));
  switch (setSub) {
    case 0x13: *size = 7; return reinterpret_cast<int32_t*>(&r.mask);  // mask .. placeValue are consecutive
    case 0x14: *size = 8; return r.aux;
    case 0x15: *size = 8; return r.needRecs;
    case 0x16: *size = 8; return r.needFlags;
    case 0x18: *size = 8; return r.weights;
    case 0x19: *size = 4; return r.range;
    case 0x1a: *size = 8; return r.statMin;
    case 0x1b: *size = 8; return r.statMin + 8;
    case 0x1c: *size = 8; return r.statMax;
    case 0x1d: *size = 8; return r.statMax + 8;
    case 0x1e: *size = 8; return r.deltaA;
    case 0x1f: *size = 8; return r.deltaB;
    default: return nullptr;
  }
}
// IntFields hands out seven consecutive ints starting at mask; this stops the build if a field is
// inserted among them.
static_assert(offsetof(SLGPrmRec, placeValue) - offsetof(SLGPrmRec, mask) == 6 * 4);

// Rounds down rather than toward zero: -1 / 360 gives -1, which keeps the remainder in 0-359.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

void SLGPrmReset() { std::memset(&SLGPrm, 0, sizeof SLGPrm); }

int32_t SLGPrmFind(int32_t key1, int32_t key2) {
  for (int32_t i = 0; i < SLGPrm.count; ++i)
    if (SLGPrm.records[i].key1 == key1 && SLGPrm.records[i].key2 == key2) return i;
  return -1;
}

// Two ways of addressing: with key1 above 0 the pair is looked up, and added if create is set;
// otherwise key2 is itself the position of an existing record and create has no effect. Returns -1
// when there is no such record.
int32_t SLGPrmAddress(int32_t key1, int32_t key2, int create) {
  if (key2 < 0) return -1;
  if (key1 > 0) {
    int32_t i = SLGPrmFind(key1, key2);
    if (i >= 0 || !create) return i;
    if (SLGPrm.count >= kSLGPrmMax) {
      std::fprintf(stderr, "SLGPrmCtrl: the record table is full (%d records): keys %d, %d not added\n", kSLGPrmMax,
                   key1, key2);
      return -1;
    }
    i = SLGPrm.count++;
    SLGPrm.records[i].key1 = key1;  // the slot's other fields stay as it last held them
    SLGPrm.records[i].key2 = key2;
    return i;
  }
  return key2 < SLGPrm.count ? key2 : -1;
}

// The first record serves just to reach the field sizes; its contents don't matter. A text group
// counts as 1 value, the dates as 6, and an unknown group gives 0, which callers take as a
// refusal.
int SLGPrmGroupSize(int32_t setSub) {
  SLGPrmRec& r = SLGPrm.records[0];
  int size = 0;
  if (TextField(r, setSub, &size)) return 1;
  if (setSub == 0x17) return 6;
  if (IntFields(r, setSub, &size)) return size;
  return 0;
}

void SLGPrmGroupValues(int32_t index, int32_t setSub, int32_t* values) {
  // The limit is the table's capacity, not the count, because SLGPrmCtrl also asks for the slot
  // that a new pair is about to take.
  if (index < 0 || index >= kSLGPrmMax) return;
  SLGPrmRec& r = SLGPrm.records[index];
  int size = 0;
  if (setSub == 0x17) {
    const int32_t dates[2] = {r.dateFrom, r.dateTo};
    for (int k = 0; k < 2; ++k) {
      // Split so that (year x 12 + month) x 30 + day gives the date back exactly.
      int64_t y = FloorDiv(dates[k], 360), rest = dates[k] - y * 360;
      // 814 splits into 2, 3, 4; -1 splits into -1, 11, 29, and (-12 + 11) * 30 + 29 is -1 again.
      values[3 * k] = Wrap(y);
      values[3 * k + 1] = Wrap(rest / 30);
      values[3 * k + 2] = Wrap(rest % 30);
    }
  } else if (int32_t* f = IntFields(r, setSub, &size)) {
    std::memcpy(values, f, sizeof(int32_t) * size);
  }
}

int32_t SLGPrmSetGroup(int32_t setSub, int32_t key1, int32_t key2, const int32_t* values, int count,
                       const char* text) {
  // Checked before the address is resolved, so an unknown group can't add an empty record.
  if (SLGPrmGroupSize(setSub) == 0) return 0;
  int32_t index = SLGPrmAddress(key1, key2, 1);
  if (index < 0) return 0;
  SLGPrmRec& r = SLGPrm.records[index];
  int size = 0;
  if (char* field = TextField(r, setSub, &size)) {
    // A null text leaves the field alone, yet the call succeeds and a new pair has been added by
    // now.
    if (text) {
      std::strncpy(field, text, size - 1);
      field[size - 1] = 0;
    }
    return 1;
  }
  if (setSub == 0x17) {
    int32_t v[6];
    // Starts from the present dates, so a call with fewer than six values replaces just the
    // leading parts.
    SLGPrmGroupValues(index, setSub, v);
    for (int i = 0; i < count && i < 6; ++i) v[i] = values[i];
    r.dateFrom = Wrap((int64_t{v[0]} * 12 + v[1]) * 30 + v[2]);
    r.dateTo = Wrap((int64_t{v[3]} * 12 + v[4]) * 30 + v[5]);
    return 1;
  }
  int32_t* f = IntFields(r, setSub, &size);
  for (int i = 0; i < count && i < size; ++i) f[i] = values[i];
  return 1;
}

int32_t SLGPrmGetGroup(int32_t getSub, int32_t reg, int32_t key1, int32_t key2) {
  // Get sub-commands lie 0x10 above their set counterparts: 0x20 reads what 0x10 wrote, and 0xa2
  // reads what 0x92 wrote.
  int32_t setSub = getSub == 0xa2 ? 0x92 : getSub - 0x10;
  if (getSub != 0xa2 && (getSub < 0x20 || getSub > 0x2f)) return 0;
  if (reg < 0 || key2 < 0) return 0;
  int32_t index = SLGPrmAddress(key1, key2, 0);
  if (index < 0) return 0;
  SLGPrmRec& r = SLGPrm.records[index];
  int size = 0;
  if (const char* field = TextField(r, setSub, &size)) {
    // The length includes the terminator and is rounded up to whole registers of four bytes: a
    // name of 5 bytes needs 6, hence 2 registers.
    int length = static_cast<int>(strnlen(field, size - 1)) + 1;
    int registers = (length + 3) / 4;
    RegStrStore(reg, registers, field, length);
    return 1;
  }
  int64_t at = reg;
  if (setSub == 0x17) {
    for (int32_t date : {r.dateFrom, r.dateTo}) {
      // Division truncates toward zero here, so a negative date gives parts of zero or below: -1
      // becomes 0, 0, -1, where SLGPrmGroupValues gives -1, 11, 29. Both recombine to the same
      // date.
      W0(at++, date / 360);
      W0(at++, (date / 30) % 12);
      W0(at++, date % 30);
    }
    return 1;
  }
  // This group reports the two keys ahead of its fields, so it fills nine registers although the
  // matching set takes seven values.
  if (setSub == 0x13) {
    W0(at++, r.key1);
    W0(at++, r.key2);
  }
  const int32_t* f = IntFields(r, setSub, &size);
  for (int i = 0; i < size; ++i) W0(at++, f[i]);
  return 1;
}

// Each failed condition adds its bit to m; an undefined index returns 0x10000000 alone. The kind
// is read as the caller's wish and overwritten with the row actually used, so callers that loop
// must pass a fresh copy each time.
uint32_t SLGPrmEval(int32_t index, int32_t argument, int32_t* kind) {
  if (!Defined(index)) return 0x10000000;
  const SLGPrmRec& r = SLGPrm.records[index];
  const int32_t* set = SLGPrm.setRegs;
  const int32_t* world = SLGPrm.worldRegs;
  int64_t c1 = SLGPrm.rows[1][0], c2 = SLGPrm.rows[2][0];
  uint32_t s = static_cast<uint32_t>(R(set[1]));
  uint32_t m = 0;

  // One shared bit is enough, so a record whose mask is 0 fails, as does everything when the
  // register reads 0.
  if ((r.mask & static_cast<uint32_t>(R(set[4]))) == 0) m |= 0x1;
  // With flag 0x10000000 any one of needBits suffices, without it all are required. The two differ
  // for needBits 0: the first form fails, the second passes.
  if (r.flags & 0x10000000) {
    if ((r.needBits & s) == 0) m |= 0x2;
  } else if ((r.needBits & s) != r.needBits) {
    m |= 0x2;
  }
  if (r.banBits & s) m |= 0x4;
  // SLGPrmChanges sets this bit through 0x10000 of its flags; flag 0x400 lets a record pass again
  // after that.
  if (!(r.flags & 0x400) && set[2] > 0 && GetBit(set[2], index)) m |= 0x8;
  // The bit of an argument below 1 wraps as a 32-bit mod would.
  if (*kind > 0 && !((r.argMask >> ((static_cast<uint32_t>(argument) - 1) & 31)) & 1)) m |= 0x10;

  int32_t type;
  // A single-bit code fixes the row; any other value, combinations included, falls back to the
  // caller's kind, or to 0 if that can't index rows. This comes after the argument test above,
  // which needs the kind as the caller gave it.
  switch (r.typeCode) {
    case 1: type = 1; break;
    case 2: type = 2; break;
    case 4: type = 3; break;
    case 8: type = 4; break;
    case 0x10: type = 5; break;
    case 0x20: type = 6; break;
    case 0x40: type = 7; break;
    default: type = *kind >= 0 && *kind <= 7 ? *kind : 0;
  }
  *kind = type;
  int64_t bt = SLGPrm.rows[type][1];

  // Word 6 is where SLGPrmApply puts a record's placeValue, so these are the places last written
  // for rows 1 and 2.
  int32_t p1 = RB(c1, 6), p2 = RB(c2, 6);
  // The three cases ask for both places to be set and equal, for row 2's to be set and different,
  // or for row 1's to be set and different. A positive placeValue must match as well; 0 or less
  // accepts any place.
  switch (LowestOf(r.flags, 0x70000)) {
    case 0x10000:
      if (!(p1 > 0 && p2 > 0 && p1 == p2) || (r.placeValue > 0 && r.placeValue != p1)) m |= 0x20;
      break;
    case 0x20000:
      if (!(p2 > 0 && p2 != p1) || (r.placeValue > 0 && r.placeValue != p2)) m |= 0x20;
      break;
    case 0x40000:
      if (!(p1 > 0 && p1 != p2) || (r.placeValue > 0 && r.placeValue != p1)) m |= 0x20;
      break;
    default: break;
  }

  // The sign of the first entry picks the rule: positive means every listed record must have its
  // bit set, negative means one is enough. The list ends at the first 0 or after eight entries.
  // Entries are key1 values, and FindKey1 turns them into the bit number.
  if (r.needRecs[0] > 0) {
    for (int i = 0; i < 8 && r.needRecs[i] != 0; ++i) {
      int32_t k = FindKey1(r.needRecs[i]);
      if (k < 0 || set[2] <= 0 || !GetBit(set[2], k)) {
        m |= 0x40;
        break;
      }
    }
  } else if (r.needRecs[0] < 0) {
    bool any = false;
    for (int i = 0; i < 8 && r.needRecs[i] != 0 && !any; ++i) {
      int32_t k = FindKey1(-int64_t{r.needRecs[i]});
      any = k >= 0 && GetBit(set[2], k);
    }
    if (!any) m |= 0x40;
  }

  // Same sign rule as for needRecs, but the entries are flag numbers counted from 1: flag 33 is
  // bit 32, the lowest bit of the second register.
  if (r.needFlags[0] > 0) {
    for (int i = 0; i < 8 && r.needFlags[i] != 0; ++i) {
      if (world[2] <= 0 || !GetBit(world[2], int64_t{r.needFlags[i]} - 1)) {
        m |= 0x80;
        break;
      }
    }
  } else if (r.needFlags[0] < 0) {
    bool any = false;
    for (int i = 0; i < 8 && r.needFlags[i] != 0 && !any; ++i) any = GetBit(world[2], -int64_t{r.needFlags[i]} - 1);
    if (!any) m |= 0x80;
  }

  int64_t date = WorldDate();
  // The start date is included and the end date is not, so equal limits leave no date that passes.
  if (date < r.dateFrom || date >= r.dateTo) m |= 0x100;

  // Takes the points out of word 9 as SLGPrmApply packs it: bits 4-11, above the hit count.
  auto points = [](int64_t cb) { return (static_cast<uint32_t>(RB(cb, 9)) >> 4) & 0xff; };
  switch (LowestOf(r.flags, 0xf00000)) {
    case 0x100000:
      if (!(RB(c2, 2) != 0 && RB(c2, 7) >= 0 && points(c2) >= 40)) m |= 0x1000;
      break;
    case 0x200000:
      if (!(RB(c2, 2) != 0 && RB(c2, 7) >= 0 && points(c2) <= 10)) m |= 0x1000;
      break;
    case 0x400000:
      if (!(RB(c1, 2) != 0 && RB(c1, 7) >= 0 && points(c2) >= 40)) m |= 0x1000;
      break;
    case 0x800000:
      if (!(RB(c1, 2) != 0 && RB(c1, 7) >= 0 && points(c2) <= 10)) m |= 0x1000;
      break;
    default: break;
  }

  int64_t b2 = SLGPrm.rows[2][1];
  // Gathers sixteen values in turn and holds each against its own minimum and maximum. Values 0-12
  // come from row 2's blocks, 13 and 14 from the row of the chosen type, and 15 from the money
  // register.
  for (int st = 0; st < 16; ++st) {
    int64_t v;
    if (st < 8) {
      v = RB(b2, st);
    } else if (st == 8) {
      v = RB(SLGPrm.rows[2][2], (r.flags & 0x8) ? 4 : 0);
    } else if (st <= 12) {
      v = RB(SLGPrm.rows[2][3], st - 9);
    } else if (st <= 14) {
      int64_t maxOff = st == 13 ? 1 : 3, curOff = st == 13 ? 8 : 9;
      uint32_t flag = st == 13 ? 0x1 : 0x2;
      if (!(r.flags & flag)) {
        v = RB(bt, curOff);
      } else {
        int64_t a = RB(bt, maxOff);
        // With the flag set, the used-up share of the maximum is tested, in ten-thousandths:
        // maximum 200 and current 150 give 50 * 10000 / 200 = 2500. A maximum of 0 or less counts
        // as fully used up, which also avoids the division.
        v = a <= 0 ? 10000 : (a - RB(bt, curOff)) * 10000 / a;
      }
    } else {
      int64_t money = R(world[1]);
      if (!(r.flags & 0x4)) {
        v = money;
      } else {
        v = 0;
        for (int j = 0; j < 32; ++j) {
          int32_t k = RB(set[6], j);
          if (!Defined(k)) continue;
          int32_t cost = SLGPrm.records[k].deltaB[7];
          // Counts the listed records that the money can't pay for: with 300 in hand, a deltaB[7]
          // of -40 costs 400 and is counted.
          if (cost < 0 && money + int64_t{cost} * 10 < 0) ++v;
        }
      }
    }
    // A limit of 0 means no limit, so 0 itself can't be demanded as a bound. The failure bits run
    // from 0x8000 for value 0 to 0x40000000 for value 15, which leaves bit 31 free for the verdict
    // below.
    if ((r.statMin[st] != 0 && v < r.statMin[st]) || (r.statMax[st] != 0 && v > r.statMax[st])) m |= 0x8000u << st;
  }

  // Equal sum limits mean that the record has no range; SLGPrmApply uses the same test.
  if (r.range[0] != r.range[2]) {
    int64_t sum = WeightedSum(r, bt);
    if (sum < r.range[0] || sum > r.range[2]) m |= 0x200;
  }

  // Bit 31 normally marks a failure, and flag 0x80000000 inverts it: m = 0x4 returns 0x80000004
  // without the flag and 0x4 with it, while a full pass returns 0 or 0x80000000.
  if (r.flags & 0x80000000) return m ? m : 0x80000000;
  return m ? m | 0x80000000 : 0;
}

// Fills words 0-9 of the row's block with the outcome of an evaluation; type and result should
// come from SLGPrmEval for the same record. An absent block swallows the writes, but the random
// draws below are still taken.
int SLGPrmApply(int32_t row, int32_t index, int32_t type, uint32_t result, int32_t roll) {
  if (row < 0 || row > 7 || !Defined(index)) return 0;
  const SLGPrmRec& r = SLGPrm.records[index];
  int64_t cb = SLGPrm.rows[row][0];
  WB(cb, 0, index);
  WB(cb, 1, result);
  // The sign carries flag 0x100: positive key1 with it, negative without. Readers test this word
  // for nonzero to see whether the block is filled.
  WB(cb, 2, (r.flags & 0x100) ? int64_t{r.key1} : -int64_t{r.key1});
  WB(cb, 3, r.key2);
  WB(cb, 4, r.flags);
  WB(cb, 5, type);
  WB(cb, 6, r.placeValue);
  // Without a range there is no chance to compute and the division below would be by zero. The -1
  // in word 7 tells later readers that there is no roll.
  if (r.range[0] == r.range[2]) {
    for (int i = 7; i <= 9; ++i) WB(cb, i, -1);
    return 1;
  }
  int64_t sum = WeightedSum(r, BlockBase(type, 1));
  WB(cb, 7, sum);
  // Draws a straight line from (range[0], range[1]) to (range[2], range[3]), in whole numbers.
  // With range 1000, 2000, 3000, 8000 a sum of 2000 gives 2000 + 6000 * 1000 / 2000 = 5000. A sum
  // outside the limits continues the line.
  double p = static_cast<double>(r.range[1] + (int64_t{r.range[3]} - r.range[1]) * (sum - r.range[0]) /
                                                  (int64_t{r.range[2]} - r.range[0]));
  if (type == 1 || type == 2) {
    int64_t bt = BlockBase(type, 1);
    // Type 1 weighs the first current/maximum pair, type 2 both, the second starting from the
    // chance the first left.
    for (int pair = 0; pair < (type == 2 ? 2 : 1); ++pair) {
      double a = RB(bt, pair ? 3 : 1), h = RB(bt, pair ? 9 : 8);
      if (a == 0) continue;
      // Three quarters of the maximum is neutral. Below it the chance falls by up to 6000, above
      // it rises by up to 1500, both cubically: maximum 1000 and current 375 give x = 0.5 and a
      // loss of 750.
      double q = 0.75 * a;
      if (h < q) {
        double x = (q - h) / q;
        p = std::trunc(p - 6000.0 * x * x * x);
      } else {
        double x = (h - q) / (0.25 * a);
        p = std::trunc(p + 1500.0 * x * x * x);
      }
      // A pair far out of its range must not carry the chance past 32 bits.
      p = Clamp(static_cast<int64_t>(std::fmax(std::fmin(p, 4e9), -4e9)), INT32_MIN, INT32_MAX);
    }
  }
  int64_t chance = static_cast<int64_t>(p);
  int64_t world2 = SLGPrm.worldRegs[2];
  if (type == 2 && world2 > 0) {
    uint32_t w = static_cast<uint32_t>(R(world2));
    bool hasDate = SLGPrm.worldRegs[0] > 0;
    int64_t date = WorldDate();
    int32_t p1 = RB(SLGPrm.rows[1][0], 6), p2 = RB(SLGPrm.rows[2][0], 6);
    // The raised chance is capped at range[3], and one already above that is pulled down to it.
    auto raise = [&](int64_t x) { chance = chance + x < r.range[3] ? chance + x : r.range[3]; };
    // Without a date base the first case applies and the second can't, so at most one of the two
    // date raises happens; the two place raises exclude each other as well.
    if ((w & 0x10000) && (!hasDate || date < 360)) raise(1000);
    if ((w & 0x20000) && hasDate && date >= 360) raise(1000);
    if ((w & 0x40000) && p1 != p2) raise(2500);
    if ((w & 0x80000) && p1 == p2) raise(4000);
  }
  WB(cb, 8, chance);
  // With roll 0 word 9 keeps what it last held.
  if (roll != 0) {
    static const int kPoints[4] = {0, 1, 4, 5};
    uint32_t draws = 0, points = 0, hits = 0;
    for (int j = 0; j < 10; ++j) {
      uint32_t v;
      // A hit takes v from the upper half of kPoints (4 or 5 points), a miss from the lower half
      // (0 or 1), so ten draws give 50 points at most.
      if (int64_t{RndNext(10000)} < chance) {
        ++hits;
        v = RndNext(2) + 2;
      } else {
        v = RndNext(2);
      }
      points += kPoints[v];
      draws |= v << (2 * j);
    }
    // Packs hits into bits 0-3, points into bits 4-11 and the ten two-bit draws into bits 12-31.
    // SLGPrmEval and SLGPrmChanges unpack this layout, so it can't change in one place alone.
    WB(cb, 9, int64_t{draws} * 4096 + points * 16 + hits);
  }
  return 1;
}

// Returns how many records pass the mask, which may exceed maximum; the surplus is counted but not
// stored, and unused registers get -1.
int32_t SLGPrmList(int32_t first, int32_t maximum, int32_t argument, int32_t kind, uint32_t mask) {
  int32_t n = 0;
  for (int32_t i = 0; i < SLGPrm.count; ++i) {
    int32_t k = kind;
    if (SLGPrmEval(i, argument, &k) & mask) continue;
    if (n < maximum) W0(int64_t{first} + n, i);
    ++n;
  }
  for (int64_t j = n; j < maximum; ++j) W0(first + j, -1);
  return n;
}

int32_t SLGPrmPick(int32_t row, int32_t argument, int32_t kind, uint32_t mask, int32_t roll) {
  // The wanted number counts from 0 among the passing records, in the order SLGPrmList gives. To
  // pick the entry a list showed, pass the same argument, kind and mask.
  int32_t wanted = R(SLGPrm.setRegs[5]);
  int32_t n = 0;
  for (int32_t i = 0; i < SLGPrm.count; ++i) {
    int32_t k = kind;
    uint32_t result = SLGPrmEval(i, argument, &k);
    if (result & mask) continue;
    if (n++ != wanted) continue;
    // A record with this bit set ends the search with 0 instead of moving on to the next one.
    if (SLGPrm.setRegs[3] > 0 && GetBit(SLGPrm.setRegs[3], i)) return 0;
    SLGPrmApply(row, i, k, result, roll);
    return 1;
  }
  return 0;
}

// Gives the cost of one slot, or of slots 0-5 together when slot is negative, as if slot replaced
// already held the candidate record. Costs are zero or negative: a deltaB[7] of -40 gives -400, a
// positive one gives 0.
int32_t SLGPrmCost(int32_t slot, int32_t replaced, int32_t key1, int32_t key2) {
  int64_t candidate = key1 > 0 ? SLGPrmFind(key1, key2) : key2;
  auto cost = [&](int64_t j) -> int64_t {
    int64_t k = j == replaced ? candidate : R(int64_t{SLGPrm.setRegs[7]} + j);
    if (SLGPrm.setRegs[7] <= 0 && j != replaced) k = 0;
    if (!Defined(k)) return 0;
    int32_t d = SLGPrm.records[k].deltaB[7];
    return d < 0 ? int64_t{d} * 10 : 0;
  };
  if (slot >= 0) return Wrap(cost(slot));
  int64_t sum = 0;
  for (int j = 0; j < 6; ++j) sum += cost(j);
  return Wrap(sum);
}

// Applies the record that SLGPrmApply left in the row's block; each bit of f releases one kind of
// change. The return value is -1 in every case.
int32_t SLGPrmChanges(int32_t row, uint32_t f) {
  if (row < 0 || row > 7) return -1;
  int64_t cb = SLGPrm.rows[row][0];
  int32_t index = RB(cb, 0);
  if (!Defined(index)) return -1;
  const SLGPrmRec& r = SLGPrm.records[index];
  int64_t t = RB(cb, 5);
  int64_t b2 = SLGPrm.rows[2][1];
  int64_t bt = BlockBase(t, 1);
  // Without bit 31 the rolled word is ignored and a full success of ten hits and 50 points is
  // assumed.
  int64_t q = 10, points = 50;
  if (f & 0x80000000) {
    uint32_t word = static_cast<uint32_t>(RB(cb, 9));
    q = word & 0xf;
    points = (word >> 4) & 0xff;
  }
  int64_t c2 = SLGPrm.rows[2][0];
  bool partner = (r.aux[2] & 3) != 0 && c2 > 0 && RB(c2, 2) != 0 && RB(c2, 7) >= 0;
  int64_t world2 = SLGPrm.worldRegs[2];
  uint32_t protect = world2 > 0 ? static_cast<uint32_t>(R(world2)) : 0;

  auto general = [&](int64_t d) -> int64_t {
    // A loss counts tenfold whatever the hits. A gain counts in full per hit and at a quarter,
    // rounded up, per miss: d = 8 with 6 hits gives 2 * 4 + 8 * 6 = 56. With a partner and at most
    // 10 points a miss brings half.
    if (d < 0) return d * 10;
    int64_t part = partner && points <= 10 ? (d + 1) / 2 : (d + 3) / 4;
    return part * (10 - q) + d * q;
  };
  // Adds a scaled delta to register n (absent: nothing), clamped; returns the
  // unclamped sum, the clamped one and the old value through the pointers.
  auto add = [&](int64_t n, int64_t scaled, uint32_t protectBit, int64_t lo, int64_t hi, int64_t* unclamped,
                 int64_t* clamped, int64_t* old) {
    // A protected stat loses nothing but can still gain.
    if (protectBit && (protect & protectBit) && scaled < 0) scaled = 0;
    *old = R(n);
    *unclamped = *old + scaled;
    *clamped = Clamp(*unclamped, lo, hi);
    W(n, *clamped);
  };
  int64_t nv, mv, ov;
  static const uint32_t kProtect[8] = {0x100, 0x100, 0x200, 0x200, 0x400, 0x800, 0x200, 0x800};
  for (int i = 0; i < 8; ++i) {
    if (!(f & (1u << i)) || r.deltaA[i] == 0 || b2 <= 0) continue;
    add(b2 + i, general(r.deltaA[i]), kProtect[i], 1, 10000, &nv, &mv, &ov);
    // Stat 1 and 3 are maxima: their current values follow them.
    uint32_t follow = i == 1 ? 0x2000 : i == 3 ? 0x4000 : 0;
    // The current value keeps its proportion to the maximum: when the maximum goes from 200 to
    // 300, a current value of 100 becomes 150. The ratio uses the unclamped sum, while the result
    // is capped by the clamped one. An old maximum of 0 gives no ratio and is skipped.
    if (follow && (f & follow) && ov != 0) {
      int64_t cur = b2 + (i == 1 ? 8 : 9);
      W(cur, Clamp(nv * R(cur) / ov, 0, mv));
    }
  }
  int32_t d = r.deltaB[0];
  // Unlike general, a gain here counts the hits alone; misses bring nothing.
  if ((f & 0x100) && d != 0 && SLGPrm.rows[2][2] > 0)
    add(SLGPrm.rows[2][2], d > 0 ? int64_t{d} * q : general(d), 0, 0, 10000, &nv, &mv, &ov);
  for (int i = 1; i <= 4; ++i) {
    if (!(f & (0x100u << i)) || r.deltaB[i] == 0 || SLGPrm.rows[2][3] <= 0) continue;
    add(int64_t{SLGPrm.rows[2][3]} + i - 1, general(r.deltaB[i]), 0, 0, 10000, &nv, &mv, &ov);
  }
  for (int pair = 0; pair < 2; ++pair) {
    uint32_t bit = pair ? 0x4000 : 0x2000, flag = pair ? 0x2 : 0x1;
    int64_t dd = r.deltaB[5 + pair];
    if (!(f & bit) || dd == 0 || bt <= 0) continue;
    // Read after the stat loop above, so a maximum raised in this call is the cap when both use
    // the same block.
    int64_t a = RB(bt, pair ? 3 : 1);
    int64_t scaled;
    if (r.flags & flag) {
      // The delta applies to the used-up share, so its sign turns round: with maximum 200, -50
      // raises the current value by 10 and 50 lowers it by 10. Rises round up, falls truncate.
      scaled = dd < 0 ? (dd * a * -10 + 9999) / 10000 : (dd * a * -10) / 10000;
    } else if (dd > 0) {
      scaled = general(dd);
    } else {
      // With a partner, 40 points or more halve a loss and 10 or fewer double it: dd = -5 gives
      // -20, -100, or -50 otherwise.
      scaled = partner && points >= 40 ? (dd / 2) * 10 : partner && points <= 10 ? dd * 20 : dd * 10;
    }
    add(bt + (pair ? 9 : 8), scaled, 0, 0, a, &nv, &mv, &ov);
  }
  d = r.deltaB[7];
  if ((f & 0x8000) && d != 0 && !(r.flags & 0x4) && SLGPrm.worldRegs[1] > 0)
    add(SLGPrm.worldRegs[1], d > 0 ? int64_t{d} * q : general(d), 0, 0, 999999, &nv, &mv, &ov);
  // These two bit sets feed back into selection: the first is what SLGPrmEval tests for repeats
  // and required records, the second makes SLGPrmPick refuse the record.
  if ((f & 0x10000) && SLGPrm.setRegs[2] > 0) SetBit(SLGPrm.setRegs[2], index);
  if ((f & 0x20000) && SLGPrm.setRegs[3] > 0) SetBit(SLGPrm.setRegs[3], index);
  int64_t s1 = SLGPrm.setRegs[1];
  if ((f & 0x40000) && s1 > 0) W(s1, static_cast<uint32_t>(R(s1)) | static_cast<uint32_t>(R(SLGPrm.setRegs[4])));
  // Bits 24-30 of f are themselves the bits to set; bit 31 is left out because it selects the
  // rolled outcome.
  if ((f & 0x80000) && s1 > 0) W(s1, static_cast<uint32_t>(R(s1)) | (f & 0x7f000000));
  return -1;
}

int32_t SLGPrmRun(int32_t sub, const int32_t* args, int count, const char* text) {
  int32_t a[10];
  // Missing operands read as -1 here. The set groups below get args and count unpadded, so that
  // their missing values leave fields alone.
  for (int i = 0; i < 10; ++i) a[i] = i < count ? args[i] : -1;
  int32_t result = -1;
  if (sub == 0) {
    // Dropping the count empties the table, while register numbers and old slot contents stay.
    SLGPrm.count = 0;
    result = 1;
  } else if (sub == 1 || sub == 2) {
    std::memcpy(sub == 1 ? SLGPrm.setRegs : SLGPrm.worldRegs, a, sizeof(int32_t) * 8);
    result = 1;
  } else if (sub == 3) {
    result = 0;
    if (a[0] >= 0 && a[0] <= 7) {
      std::memcpy(SLGPrm.rows[a[0]], a + 1, sizeof(int32_t) * 8);
      result = 1;
    }
  } else if ((sub >= 0x10 && sub <= 0x1f) || sub == 0x92) {
    result = SLGPrmSetGroup(sub, count > 0 ? args[0] : 0, count > 1 ? args[1] : -1, args + 2,
                            count > 2 ? count - 2 : 0, text);
  } else if ((sub >= 0x20 && sub <= 0x2f) || sub == 0xa2) {
    result = SLGPrmGetGroup(sub, a[0], a[1], a[2]);
  } else if (sub == 0x30 || sub == 0x31) {
    int32_t index = a[1];
    const int32_t* rest = a + 2;
    if (sub == 0x31) {
      index = SLGPrmFind(a[1], a[2]);
      rest = a + 3;
    }
    if (sub == 0x31 && index < 0) {
      // An unknown pair gets its own code and leaves the row's block untouched.
      result = static_cast<int32_t>(0x82000000u);
    } else {
      int32_t kind = rest[1];
      uint32_t r = SLGPrmEval(index, rest[0], &kind);
      // Must follow SLGPrmEval, which has replaced kind with the row actually used.
      SLGPrmApply(a[0], index, kind, r, rest[2]);
      result = static_cast<int32_t>(r);
    }
  } else if (sub == 0x32 || sub == 0x33) {
    int32_t index = sub == 0x32 ? a[0] : SLGPrmFind(a[0], a[1]);
    result = index >= 0 && SLGPrm.setRegs[2] > 0 && GetBit(SLGPrm.setRegs[2], index) ? 1 : 0;
  } else if (sub == 0x40) {
    result = SLGPrmPick(a[0], a[1], a[2], static_cast<uint32_t>(a[3]), a[4]);
  } else if (sub == 0x41) {
    result = SLGPrmList(a[0], a[1], a[2], a[3], static_cast<uint32_t>(a[4]));
  } else if (sub == 0x42) {
    result = SLGPrmCost(a[0], a[1], a[2], a[3]);
  } else if (sub == 0x50) {
    result = SLGPrmChanges(a[0], static_cast<uint32_t>(a[1]));
  }
  // Read after the dispatch, so sub-command 1 already reports through the result register it has
  // just set.
  if (SLGPrm.setRegs[0] > 0) W(SLGPrm.setRegs[0], result);
  return result;
}

// ---------------------------------------------------------------------------
// Stored block

namespace {

constexpr uint32_t kRecordWords = 2 + 7 + 8 * 5 + 4 + 1 + 16 + 1 + 16 + 8 * 2;
constexpr uint32_t kTextBytes = 64 + 256 + 1024 + 1024;
constexpr size_t kRecordBytes = size_t{kRecordWords} * 4 + kTextBytes;
constexpr size_t kHeaderBytes = 4 + 4 * (8 + 8 + 64);

// Visits a record's fields in their order: words as 32-bit, texts as bytes.
template <typename Words, typename Text>
void EachField(SLGPrmRec& r, Words words, Text text) {
  // Writing and reading both walk this order, so moving a line changes the layout of stored
  // blocks.
  words(&r.key1, 2);
  text(r.name, sizeof r.name);
  text(r.text1, sizeof r.text1);
  text(r.text2, sizeof r.text2);
  text(r.text3, sizeof r.text3);
  words(reinterpret_cast<int32_t*>(&r.mask), 7);
  words(r.aux, 8);
  words(r.needRecs, 8);
  words(r.needFlags, 8);
  words(r.weights, 8);
  words(r.range, 4);
  words(&r.dateFrom, 1);
  words(r.statMin, 16);
  words(&r.dateTo, 1);
  words(r.statMax, 16);
  words(r.deltaA, 8);
  words(r.deltaB, 8);
}

}  // namespace

size_t SLGPrmEncodedSize() { return kHeaderBytes + kRecordBytes * SLGPrm.count; }

size_t SLGPrmEncode(uint8_t* out, size_t size) {
  size_t need = SLGPrmEncodedSize();
  if (size < need) return 0;
  uint8_t* p = out;
  auto put = [&p](const int32_t* v, int n) {
    for (int i = 0; i < n; ++i, p += 4) StoreLe32(p, static_cast<uint32_t>(v[i]));
  };
  put(&SLGPrm.count, 1);
  put(SLGPrm.setRegs, 8);
  put(SLGPrm.worldRegs, 8);
  put(&SLGPrm.rows[0][0], 64);
  for (int32_t i = 0; i < SLGPrm.count; ++i) {
    EachField(SLGPrm.records[i], put, [&p](char* t, size_t n) {
      std::memcpy(p, t, n);
      p += n;
    });
  }
  return need;
}

int SLGPrmDecode(const uint8_t* in, size_t size) {
  if (size < kHeaderBytes) return 0;
  int32_t count = static_cast<int32_t>(LoadLe32(in));
  // The count is checked before it enters the size product, so a negative one can't turn into a
  // huge unsigned number.
  if (count < 0 || count > kSLGPrmMax || size != kHeaderBytes + kRecordBytes * size_t(count)) return 0;
  // Everything is read into this copy and taken over at the end, so a rejected block leaves the
  // live state as it was. Being static, the copy is shared by all calls, and two must not overlap.
  static SLGPrmState staging;
  staging = SLGPrm;  // the slots past the count keep what they held
  const uint8_t* p = in;
  bool ok = true;
  auto get = [&p](int32_t* v, int n) {
    for (int i = 0; i < n; ++i, p += 4) v[i] = static_cast<int32_t>(LoadLe32(p));
  };
  get(&staging.count, 1);
  get(staging.setRegs, 8);
  get(staging.worldRegs, 8);
  get(&staging.rows[0][0], 64);
  for (int32_t i = 0; i < count; ++i) {
    EachField(staging.records[i], get, [&p, &ok](char* t, size_t n) {
      std::memcpy(t, p, n);
      if (!std::memchr(t, 0, n)) ok = false;  // every text ends inside its field
      p += n;
    });
  }
  if (!ok) return 0;
  SLGPrm = staging;
  return 1;
}

// ---------------------------------------------------------------------------
// The command

ArgCursor* SLGPrmCtrl(ArgCursor* cursor) {
  int32_t sub = -1;
  cursor = VMgetArgs(cursor, &sub);
  int32_t args[10];
  for (int32_t& v : args) v = -1;
  static char text[1024];
  text[0] = 0;
  int count = 0;
  int group = ((sub >= 0x10 && sub <= 0x1f) || sub == 0x92) ? SLGPrmGroupSize(sub) : 0;
  if (group) {
    int32_t key1 = 0, key2 = -1;
    cursor = VMgetArgs(cursor, &key1, &key2);
    args[0] = key1;
    args[1] = key2;
    // Omitted values keep the fields as they are: the presets are the fields.
    int32_t index = SLGPrmAddress(key1, key2, 0);
    if (index < 0 && key1 > 0 && key2 >= 0) index = SLGPrm.count;  // the slot a new pair takes
    int size = 0;
    if (group == 1 && (sub == 0x10 || sub == 0x11 || sub == 0x12 || sub == 0x92)) {
      if (index >= 0 && index < kSLGPrmMax) {
        const SLGPrmRec& r = SLGPrm.records[index];
        const char* field = sub == 0x10 ? r.name : sub == 0x11 ? r.text1 : sub == 0x12 ? r.text2 : r.text3;
        size = sub == 0x10 ? 64 : sub == 0x11 ? 256 : 1024;
        std::memcpy(text, field, size);
        text[size - 1] = 0;
      }
      cursor = VMgetArgs(cursor, VMStrArg{text, size ? size : static_cast<int>(sizeof text)});
      count = 2;
    } else {
      // Zeros stand in when the address resolves to no slot, since SLGPrmGroupValues then writes
      // nothing.
      for (int i = 0; i < 8; ++i) args[2 + i] = 0;
      SLGPrmGroupValues(index, sub, args + 2);
      cursor = VMgetInts(cursor, args + 2, group);
      count = 2 + group;
    }
  } else {
    int n = sub == 3 ? 9 : (sub == 1 || sub == 2) ? 8 : 6;
    // Other sub-commands default to 0, and as count covers all six operands, the -1 padding in
    // SLGPrmRun doesn't replace them. For 1 to 3 an omitted register number stays -1, meaning
    // absent.
    if (sub != 1 && sub != 2 && sub != 3)
      for (int32_t& v : args) v = 0;
    if (sub == 3) args[0] = -1;
    cursor = VMgetInts(cursor, args, n);
    count = n;
  }
  SLGPrmRun(sub, args, count, text);
  return cursor;
}

void SLGPrmBindCommands() { CmdBindRun("SLGPrmCtrl", SLGPrmCtrl); }
