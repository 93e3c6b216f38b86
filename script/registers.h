// The register file shared by every script and the engine, the local
// variables of the tasks, and the register commands.
#pragma once

#include <cstdint>

constexpr int kRegCount = 5000;
constexpr int kRegBytes = kRegCount * 4;
constexpr int kLocalVarCount = 64;    // words per task
constexpr int kLocalVarRows = 1501;   // one row per character record, 1500 = the main task

// 5,000 32-bit registers: integers, floats in the same slots, and string
// registers whose bytes run on from register n.
extern int32_t Reg[kRegCount];
// 64 work words per task, addressed by @@.
extern int32_t LocalVar[kLocalVarRows][kLocalVarCount];

void RegReset();       // every register to 0 (tests)
void LocalVarReset();  // every local variable to 0

uint8_t* RegBytes();                         // the register file as bytes; string register n at 4n
int32_t* RegSlot(int n);                     // register n, or null outside 0-4999
// The field arithmetic of the work-word commands: op 0 stores, 1-4 OR, AND
// NOT, AND, XOR, 16-18 and 34 add, subtract, multiply (wrapping), 19 and 20
// divide and take the remainder (signed), 35 divides unsigned; a divisor of 0
// leaves the field; any other op copies the field into register value.
void RegFieldOp(int32_t* field, int32_t value, int32_t op);
int32_t* LocalVarSlot(int task, int n);      // local n of a task row, or null outside the table
int RegStrLength(int n);                     // bytes of string register n up to its NUL or the file's end
void RegStrRead(int n, char* out, int size); // string register n into out, cut and NUL-terminated

// Store rule of every string-writing command: text from buf (bufSize bytes;
// what follows its NUL is copied too, zeros past the buffer) into string
// register n with c registers: at most 4c - 1 bytes, NUL-terminated, never
// ending in the first byte of a Shift-JIS pair, never past the file's end.
void RegStrStore(int n, int c, const char* buf, int bufSize);

// The commands' work on plain numbers; register numbers outside the file
// read 0 and store nothing.
void RegSetValues(int first, const int32_t* values, int count);
void RegCopyRange(int dest, int src, int count);  // lowest first: an overlap repeats
void RegFillRange(int dest, int count, int32_t value);
void RegStrLenInto(int result, int src);
void RegStrCutInto(int dest, int c, int src, int mode, int32_t start, int32_t length);
void RegStrEscapeIn(int n);  // doubles every backslash, in place (up to 4,095 bytes)

constexpr int kRegNumTextSize = 72;
// Text of RegSetNum into out (kRegNumTextSize bytes, zero-filled past the text).
void RegNumFormat(char* out, int fullWidth, int width, int radix, int isSigned, int32_t value);

// One argument of RegPrintf: a number (integers and floats, already
// truncated; text is the string register it names) or a string operand
// (text only); neither (usable is 0) for a missing or other operand.
struct RegPrintfArg {
  int usable;
  int isNumber;
  int32_t number;
  const char* text;
};
constexpr int kRegPrintfSize = 1024;
// Formats into out (kRegPrintfSize bytes, zero-filled past the text).
void RegPrintfFormat(char* out, const char* format, const RegPrintfArg* args, int count);

// RegCalc's arithmetic: a is the destination's value (float bits when
// destFloat), b the source's; returns the bits to store in the destination.
uint32_t RegCalcApply(int op, uint32_t a, int destFloat, uint32_t b, int srcFloat);
int32_t RegFloatToInt(double v);  // truncation; NaN, infinities and overflow give INT_MIN

struct ArgCursor;

// Run handlers of the register commands. None of them waits for a replay to
// end: they act while a page is replayed too.
ArgCursor* RegSet(ArgCursor* cursor);
ArgCursor* RegSetStr(ArgCursor* cursor);
ArgCursor* RegSetPath(ArgCursor* cursor);
ArgCursor* RegSetNum(ArgCursor* cursor);
ArgCursor* RegLoad(ArgCursor* cursor);
ArgCursor* RegPrintf(ArgCursor* cursor);
ArgCursor* RegCopy(ArgCursor* cursor);
ArgCursor* RegFill(ArgCursor* cursor);
ArgCursor* RegStrLen(ArgCursor* cursor);
ArgCursor* RegStrCut(ArgCursor* cursor);
ArgCursor* RegStrEsc(ArgCursor* cursor);
ArgCursor* RegCalc(ArgCursor* cursor);

// Copies a data file (file kind "Dat") from a byte offset into dest, at most
// count bytes (count <= 0: the whole file) and never more than capacity;
// returns the bytes copied, 0 on failure.
int RegDataLoad(uint8_t* dest, int32_t count, const char* name, int32_t offset, int32_t capacity);

void RegBindCommands();  // puts the handlers above into the command table
