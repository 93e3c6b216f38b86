// The simulation parameter records of SLGPrmCtrl: up to 1024 records, each a
// name and three texts, conditions under which it is available, a weighted
// chance of success and sixteen signed changes to game values. Every game
// value the conditions read and the changes write is a register; the scripts
// say once, by register numbers, where each one lives.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kSLGPrmMax = 1024;

struct SLGPrmRec {
  int32_t key1, key2;
  char name[64];
  char text1[256];
  char text2[1024];
  char text3[1024];
  uint32_t mask;      // needs a bit in common with the mode register
  uint32_t flags;
  uint32_t needBits;  // state bits that must be present
  uint32_t banBits;   // state bits that must be absent
  uint32_t argMask;   // bit a - 1 for argument a
  int32_t typeCode;
  int32_t placeValue;
  int32_t aux[8];
  int32_t needRecs[8];   // prerequisite records by key1
  int32_t needFlags[8];  // prerequisite flags, from 1
  int32_t weights[8];    // in ten-thousandths
  int32_t range[4];      // sum low, chance low, sum high, chance high
  int32_t dateFrom;
  int32_t statMin[16];
  int32_t dateTo;
  int32_t statMax[16];
  int32_t deltaA[8];
  int32_t deltaB[8];  // deltaB[7] is money, negative a cost
};

// The record table and the three register tables, in one place.
struct SLGPrmState {
  int32_t count;
  SLGPrmRec records[kSLGPrmMax];
  int32_t setRegs[8];    // result, state bits, used bits, excluded bits, mode, pick, slots 32, slots 6
  int32_t worldRegs[8];  // date base, money, flag bits, 3-7 kept
  int32_t rows[8][8];    // column 0 choice block, column 1 type block; row 2 columns 2, 3 more stats
};
extern SLGPrmState SLGPrm;

void SLGPrmReset();  // no records, every register number absent (tests, start-up)

// The record with both keys (first match), or -1.
int32_t SLGPrmFind(int32_t key1, int32_t key2);
// The record a set or get addresses: by keys for key1 > 0 (appended when
// create is 1 and the pair is new), else by index key2; -1 when refused.
int32_t SLGPrmAddress(int32_t key1, int32_t key2, int create);

// Field groups: set sub-command 0x10-0x1f or 0x92 (get = set + 0x10). The
// number of values a group takes (1 for a text group), or 0 for another sub.
int SLGPrmGroupSize(int32_t setSub);
// The group's values of a record as the set sub-command takes them (dates as
// year, month, day), so that omitted operands leave fields unchanged.
void SLGPrmGroupValues(int32_t index, int32_t setSub, int32_t* values);
// Sets a group: values[0..count-1] (missing ones leave fields unchanged) or the text.
int32_t SLGPrmSetGroup(int32_t setSub, int32_t key1, int32_t key2, const int32_t* values, int count,
                       const char* text);
// Copies a group into registers from reg on (get sub-command 0x20-0x2f or 0xa2).
int32_t SLGPrmGetGroup(int32_t getSub, int32_t reg, int32_t key1, int32_t key2);

// Bit mask of the record's unmet conditions (0: available); the record's type into kind.
uint32_t SLGPrmEval(int32_t index, int32_t argument, int32_t* kind);
// Writes the row's choice block and, when roll is not 0, rolls; 0 when refused.
int SLGPrmApply(int32_t row, int32_t index, int32_t type, uint32_t result, int32_t roll);
int32_t SLGPrmList(int32_t first, int32_t maximum, int32_t argument, int32_t kind, uint32_t mask);  // 0x41
int32_t SLGPrmPick(int32_t row, int32_t argument, int32_t kind, uint32_t mask, int32_t roll);         // 0x40
int32_t SLGPrmCost(int32_t slot, int32_t replaced, int32_t key1, int32_t key2);                       // 0x42
int32_t SLGPrmChanges(int32_t row, uint32_t changeBits);                                             // 0x50

// One sub-command with its int operands already read (text: the string
// operand of 0x10-0x12 and 0x92); stores the result into the result register
// and returns it.
int32_t SLGPrmRun(int32_t sub, const int32_t* args, int count, const char* text);

// The record table and register tables as a stored block: little-endian
// 32-bit words field by field (texts as their fixed byte fields).
size_t SLGPrmEncodedSize();                        // bytes SLGPrmEncode writes now
size_t SLGPrmEncode(uint8_t* out, size_t size);    // bytes written, 0 when size is short
int SLGPrmDecode(const uint8_t* in, size_t size);  // 1 and the tables replaced, or 0 and nothing changed

struct ArgCursor;
ArgCursor* SLGPrmCtrl(ArgCursor* cursor);
void SLGPrmBindCommands();
