// The global save data that outlives every game: page-read bits, global
// flags and values (the user settings among them) and the options ever
// chosen on each choice page, all mirrored in the one global file.
#pragma once

#include <cstdint>

constexpr int kReadBitWords = 1500;   // 48,000 page-read bits
constexpr int kPageCount = kReadBitWords * 32;
constexpr int kGblFlagWords = 100;    // 3,200 global flags
constexpr int kGblFlagCount = kGblFlagWords * 32;
constexpr int kGblValueCount = 400;
constexpr int kChoiceRecCount = 200;
constexpr uint32_t kGlobalFileSize = 9628;

// Options chosen on one choice page; page 0 marks a free record.
struct ChoiceRec {
  uint32_t page;
  uint32_t mask;  // bit n: option n was chosen there; bits 16-31 set only by IGblSelSet
};
static_assert(sizeof(ChoiceRec) == 8);

struct GlobalSaveData {
  uint32_t readBits[kReadBitWords];  // page p is bit p % 32 of word p / 32
  uint32_t flags[kGblFlagWords];     // flag n is bit n % 32 of word n / 32
  int32_t values[kGblValueCount];
  ChoiceRec choices[kChoiceRecCount];
};
static_assert(sizeof(GlobalSaveData) == 6000 + 400 + 1600 + 1600);

extern GlobalSaveData GlobalSave;
// 0 at start-up: changes stay in memory and the file is not touched until
// the scripts enable writing (ISaveGbl, ILoadGbl).
extern int32_t GblWriteEnable;

int IGblRead();   // reads the global file over the arrays; 1 on success, 0 leaves them as they were
int IGblWrite();  // writes the whole global file now; 0 when writing is disabled or the write failed

// A change is not written at once: rewriting the file costs two fsyncs, and a
// script may change many flags in one frame. Changes mark the arrays, and the
// end of each logic frame and shutdown write the file once.
void IGblChanged();  // marks the arrays changed (nothing while writing is disabled)
int IGblFlush();     // writes the file when marked; 1 when it wrote
int IGblPending();   // 1 while a change waits for the next flush

// Numbers outside the tables read 0 and store nothing.
int IReadBitTest(int page);
void IReadBitSet(int page);           // marks the arrays changed when the bit was clear
int IGblFlgTest(int flag);            // 1 when set (flag 11: use the Windows cursor, 21: full screen)
void IGblFlgOn(int flag);             // marks the arrays changed when the flag changed
void IGblFlgOff(int flag);
int IGblValRead(int n);               // (11, 12: window position + 0x10000; 27, 31, 32: settings)
void IGblValWrite(int n, int value);  // marks the arrays changed when the value changed

// The 9,628-byte file image of the arrays, header scrambled; 1, or 0 when the scrambler refuses.
int GlobalFileEncode(uint8_t* image);
// Checks an image (its header is unscrambled in place) and copies it into the arrays; 0 leaves them untouched.
int GlobalFileDecode(uint8_t* image, uint32_t size);

void IGblReset();  // every bit, flag, value and record to 0, writing disabled, nothing pending (tests)

struct ArgCursor;
ArgCursor* ISaveGbl(ArgCursor* cursor);
ArgCursor* ILoadGbl(ArgCursor* cursor);
ArgCursor* IGblFlgGet(ArgCursor* cursor);
ArgCursor* IGblFlgSet(ArgCursor* cursor);
ArgCursor* IGblFlgMsk(ArgCursor* cursor);
ArgCursor* IGblValGet(ArgCursor* cursor);
ArgCursor* IGblValSet(ArgCursor* cursor);
