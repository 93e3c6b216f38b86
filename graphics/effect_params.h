// Effect parameter records: 19 signed parameters per character that draws
// through an effect kernel, in a fixed table of 1,501 records numbered 1-1501
// (0 = no record), found again by the owning character's slot number.
#pragma once

#include <cstdint>

constexpr int kExtPrmRecords = 1501;
constexpr int kExtPrmParams = 19;

struct ExtPrmRec {
  int32_t owner;                 // slot of the owning character; 0 = free
  int32_t params[kExtPrmParams];  // meaning per effect kernel
};
static_assert(sizeof(ExtPrmRec) == 80, "an ExtPrmRec is 20 32-bit words");

// Record n (1-1501) is ExtPrmTable[n - 1].
extern ExtPrmRec ExtPrmTable[kExtPrmRecords];

// The record the character owns, else the lowest free one claimed for it;
// 0 when every record is taken. Slot 0 cannot own a record (owner 0 is free).
int32_t ExtPrmAlloc(int32_t chr);
// Marks the record free, keeping its parameters; returns 0 (the caller's new
// record number). Numbers outside 1-1501 do nothing.
int32_t ExtPrmFree(uint32_t record);
// Frees every owned record whose owner no longer exists in ChrTable.
void ExtPrmPurge();
// Applies op to parameter k with value v and returns the parameter after it.
// Record 0, a record or parameter index outside the table, a division by 0
// and the quotient of INT32_MIN by -1 change nothing.
int32_t ExtPrmOp(uint32_t record, int32_t k, int32_t v, uint32_t op);

// The 19 parameters of a record; a shared block of zeros for record 0 or a
// number outside the table (what the kernels receive for "no record").
const int32_t* ExtPrmParamsOf(uint32_t record);
// The record itself, or null for 0 or a number outside the table (snapshots).
ExtPrmRec* ExtPrmRecord(uint32_t record);

void ExtPrmReset();  // every record free with all parameters 0 (tests)
