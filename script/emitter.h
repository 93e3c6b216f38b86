// The compiler object and its emitter: cells arrive one at a time in source
// order and leave as postfix code, reduced by precedence, operand counts
// checked, constant sub-expressions folded by running their run handlers.
#pragma once

#include <cstdint>

#include "script/line_reader.h"
#include "script/script_image.h"

constexpr int kScrStackSize = 256;
constexpr int kScrStructCount = 21;

// Compiler states (ScrCompileState); each is also the lookup mask.
constexpr uint32_t kStateStatement = 0x1;
constexpr uint32_t kStateAfterValue = 0x100;
constexpr uint32_t kStateOperand = 0x1000;
constexpr uint32_t kStateText = 0x10000;
constexpr uint32_t kStateTextRun = 0x100000;
constexpr uint32_t kStateEscapeAfterValue = 0x1000000;
constexpr uint32_t kStateEscapeOperand = 0x10000000;

// Where compiling stood at a point it may have to return to after an error.
struct ScrCompileMark {
  int32_t codeCount;
  int32_t blockCount;
  int32_t level;
  int32_t operatorCount;
  int32_t operandCount;
  int32_t flushedCount;
};

struct ScrCompilerObject {
  const char* source;        // the text being compiled; source offsets count from here
  const char* position;      // next byte of the source to read
  char line[kScrLineSize];   // the current line, NUL-terminated
  uint32_t lineKind;
  const char* lineStart;     // where the current line begins in the source
  uint32_t state;            // ScrCompileState, also the lookup mask

  // Output arrays; they grow as needed. Pool and label names are offsets.
  char* pool;
  uint32_t poolCapacity;
  uint32_t poolUsed;         // also the write position
  ScrLabelRec* labels;
  int32_t labelCapacity;
  int32_t labelCount;
  ScrBlockRec* blocks;
  int32_t blockCapacity;
  int32_t blockCount;
  int32_t level;             // block nesting
  VMInsn* code;
  int32_t codeCapacity;
  int32_t codeCount;

  uint32_t headerOpen;       // 1 while the argument list of a text block's "{" is open
  VMInsn operators[kScrStackSize];
  int32_t operatorCount;
  int32_t flushedCount;      // operand cells at the stack bottom already in the code
  uint32_t hash;             // CmdTableHash
  uint32_t structIndex[kScrStructCount];

  // Error bookkeeping: the compiler never stops, it reports and goes on.
  int32_t errorCount;
  bool errorRaised;          // set by every report, cleared by the main loop
  char lastError[kScrLineSize + 128];
  ScrCompileMark statementMark;  // after the last statement end
  ScrCompileMark textMark;       // before the text escape (or "{") being compiled
};

extern ScrCompilerObject ScrCompiler;

void ScrCompilerInit();    // clears everything, fills the structural index and hash word
void ScrCompilerReset();   // frees the output arrays, clears counts, stacks and state
// Hands one cell to the emitter; 1, or 0 after an operand-count error or for no cell.
int ScrEmit(const VMInsn* cell);
// Reports a compile message (printf format) and raises the error flag.
void ScrCompileMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Output helpers of the main loop.
int ScrCompilerAllocate(int32_t sourceLength);   // sizes the output arrays from the source; 1 or 0
uint32_t ScrPoolPut(const char* bytes, uint32_t count);  // appends bytes; returns their offset
void ScrPoolEnd();                                // rounds the used pool size up to 8 bytes
void ScrLabelAdd(uint32_t nameOffset);            // a label at the next code cell
void ScrBlockAdd(uint16_t kind, uint32_t codeIndex);
ScrCompileMark ScrMarkNow();
void ScrMarkRestore(const ScrCompileMark& mark);  // output, stacks and level back to a mark
// The source offset of the current line start (command cells carry it).
uint32_t ScrLineStartOffset();
