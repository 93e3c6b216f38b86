/*
 * Keeps a fixed pool of parameter records, each tied to its character by the owner field alone: a
 * zero owner is what makes a record free. Callers get a one-based number from ExtPrmAlloc, and the
 * functions that take one check it with InTable before indexing. Freeing and purging clear only
 * the owner, so parameters stay until overwritten or reset.
 */
#include "graphics/effect_params.h"

#include <climits>
#include <cstring>

#include "script/tasks.h"

ExtPrmRec ExtPrmTable[kExtPrmRecords];

namespace {

const int32_t kNoParams[kExtPrmParams] = {};

bool InTable(uint32_t record) { return record >= 1 && record <= static_cast<uint32_t>(kExtPrmRecords); }

}  // namespace

// Two passes, so that a character's existing record is found even when a lower one is free. A
// newly claimed record still holds its last user's parameters.
int32_t ExtPrmAlloc(int32_t chr) {
  for (int i = 0; i < kExtPrmRecords; ++i) {
    if (ExtPrmTable[i].owner != 0 && ExtPrmTable[i].owner == chr) return i + 1;
  }
  for (int i = 0; i < kExtPrmRecords; ++i) {
    if (ExtPrmTable[i].owner == 0) {
      ExtPrmTable[i].owner = chr;
      return i + 1;
    }
  }
  return 0;
}

int32_t ExtPrmFree(uint32_t record) {
  if (InTable(record)) ExtPrmTable[record - 1].owner = 0;
  return 0;
}

int32_t ExtPrmOp(uint32_t record, int32_t k, int32_t v, uint32_t op) {
  if (!InTable(record) || k < 0 || k >= kExtPrmParams) return 0;
  int32_t& p = ExtPrmTable[record - 1].params[k];
  // Sums and products wrap at 32 bits, worked in unsigned form.
  const uint32_t up = static_cast<uint32_t>(p), uv = static_cast<uint32_t>(v);
  // INT32_MIN / -1 would be 2147483648, which int32_t cannot hold, so both / and % are undefined
  // for that pair.
  const bool divisible = v != 0 && !(p == INT32_MIN && v == -1);
  switch (op) {
    case 0: p = v; break;
    case 1: p = static_cast<int32_t>(up | uv); break;
    case 2: p = static_cast<int32_t>(up & ~uv); break;
    case 3: p = static_cast<int32_t>(up & uv); break;
    case 4: p = static_cast<int32_t>(up ^ uv); break;
    case 16: p = static_cast<int32_t>(up + uv); break;
    case 17: p = static_cast<int32_t>(up - uv); break;
    case 18:
    case 34: p = static_cast<int32_t>(up * uv); break;
    case 19:
    case 35:
      if (divisible) p /= v;
      break;
    case 20:
      if (divisible) p %= v;
      break;
    default: break;  // a read
  }
  return p;
}

// The range tests run before the ChrTable lookup, so a negative or too large owner never indexes
// it.
void ExtPrmPurge() {
  for (ExtPrmRec& rec : ExtPrmTable) {
    // An owner outside the character table can never exist again either.
    const bool exists = rec.owner > 0 && rec.owner < kChrCount && ChrTable[rec.owner];
    if (rec.owner != 0 && !exists) rec.owner = 0;
  }
}

const int32_t* ExtPrmParamsOf(uint32_t record) {
  return InTable(record) ? ExtPrmTable[record - 1].params : kNoParams;
}

ExtPrmRec* ExtPrmRecord(uint32_t record) { return InTable(record) ? &ExtPrmTable[record - 1] : nullptr; }

void ExtPrmReset() { std::memset(ExtPrmTable, 0, sizeof ExtPrmTable); }
