// The interpreter: runs one task's compiled code from a position until a run
// handler yields, ends the task or stops the machine. Run handlers read their
// operands strictly in order through the one reader, VMgetArgs (VMgetInts for
// arrays; VMgetRaw for a cell as it stands), all reads before any push
// (pushes overwrite the operands), and report through registers, the operand
// stack and VMStatus.
#pragma once

#include <cstdint>

#include "script/command_table.h"
#include "script/registers.h"
#include "script/script_image.h"

constexpr int kVMOpStackSize = 256;

// The one operand stack, shared by every task and by the compiler's emitter.
struct VMOperandStack {
  VMInsn cells[kVMOpStackSize];
  int32_t count;  // 0-256
};
extern VMOperandStack VMOpStack;

// VMStatus bits.
constexpr uint32_t kVMYield = 0x01;   // the task is done for this frame
constexpr uint32_t kVMEnded = 0x40;   // the task has ended (a character task left the run list)
constexpr uint32_t kVMFatal = 0x80;   // stop the program
constexpr uint32_t kVMJump = 0x100;   // go on at VMJumpPc
constexpr uint32_t kVMRepeat = 0x200; // run the same statement again, operands included
constexpr uint32_t kVMWait = kVMYield | kVMRepeat;

extern uint32_t VMStatus;
extern VMPos VMJumpPc;  // first cell of the running statement; a jumping handler's target
extern VMPos VMNextPc;  // the cell after the running command (the return position of calls)

// Runs the running task (CurTask, CurChr, CurScriptId) from pos; returns where
// it goes on and stores the final status. A position past the last cell ends
// the task (0x40; a character task leaves the run list).
VMPos VMrun(VMPos pos, uint32_t* status);

// The integer of an operand cell of any kind other than a plain number or a
// register (VMgetInt's slow path).
ArgCursor* VMgetIntOf(ArgCursor* cursor, const VMInsn& cell, int32_t* value);
// The next operand as an integer; a missing one leaves *value as it was.
// Plain numbers and registers, nearly every operand, are read here, inline
// in the handlers.
inline ArgCursor* VMgetInt(ArgCursor* cursor, int32_t* value) {
  const auto next = static_cast<int8_t>(cursor->next);
  if (next >= static_cast<int8_t>(cursor->count)) return cursor;
  cursor->next = static_cast<uint8_t>(next + 1);
  const int index = VMOpStack.count + next;
  if (index < 0 || index >= kVMOpStackSize) return cursor;
  const VMInsn& cell = VMOpStack.cells[index];
  if (cell.opcode == kOperandInt) {
    if (value) *value = static_cast<int32_t>(cell.value);
    return cursor;
  }
  if (cell.opcode == kOperandReg) {
    // A negative register number is out of range as well.
    if (value) *value = cell.value < static_cast<uint32_t>(kRegCount) ? Reg[cell.value] : 0;
    return cursor;
  }
  return VMgetIntOf(cursor, cell, value);
}
// A string operand's text, or string register n for a number n; cut to size - 1 bytes.
ArgCursor* VMgetStr(ArgCursor* cursor, char* buffer, int size);
ArgCursor* VMgetRaw(ArgCursor* cursor, VMInsn* cell);
// A label operand as the jump and call commands read it: its text (cut to
// 255 bytes), or for a text constant of the running script whose label was
// found before, the position found. Then VMLabelFind gives what LabelFind
// over the running script gives for that text.
struct VMLabelArg {
  char text[256];
  VMPos found;          // 0 while not known
  uint32_t poolOffset;  // kScrNone unless a text constant of the running script
};
ArgCursor* VMgetLabel(ArgCursor* cursor, VMLabelArg* label);
VMPos VMLabelFind(VMLabelArg* label, int report);

// The one operand reader of the run handlers: reads the next operands in
// order into the places given, an int32_t* taking an integer and a VMStrArg a
// string. A place's value before the call is its operand's default: an
// omitted operand leaves it as it was.
//   int32_t chr = -1, x = 0, y = 0;
//   cursor = VMgetArgs(cursor, &chr, &x, &y);
struct VMStrArg {
  char* buffer;
  int size;
};
inline ArgCursor* VMgetArg(ArgCursor* cursor, int32_t* value) { return VMgetInt(cursor, value); }
inline ArgCursor* VMgetArg(ArgCursor* cursor, VMStrArg text) { return VMgetStr(cursor, text.buffer, text.size); }
template <typename... Places>
ArgCursor* VMgetArgs(ArgCursor* cursor, Places... places) {
  ((cursor = VMgetArg(cursor, places)), ...);
  return cursor;
}
// n integer operands into v[0..n-1], each keeping its preset when omitted.
inline ArgCursor* VMgetInts(ArgCursor* cursor, int32_t* v, int n) {
  for (int i = 0; i < n; ++i) cursor = VMgetInt(cursor, &v[i]);
  return cursor;
}
// One integer operand per element of the array, in order, presets kept.
template <int N>
ArgCursor* VMgetInts(ArgCursor* cursor, int32_t (&v)[N]) {
  return VMgetInts(cursor, v, N);
}
ArgCursor* VMpushInt(ArgCursor* cursor, int32_t value);
ArgCursor* VMpushRegRef(ArgCursor* cursor, int32_t n);
ArgCursor* VMpushLocalRef(ArgCursor* cursor, int32_t n);
// The pool text of a string operand cell of the running script, or null.
const char* VMOperandText(const VMInsn& cell);
// While the compiler folds constants it points string operands at its own
// pool (null pool: back to the running script's).
void VMSetStringPool(const char* pool, uint32_t size);

// 1 while a page is replayed in seek mode and the running task is the seeking
// one: handlers with the guard return right after reading their operands.
int VMSeekGuard();
// The register a handler with the seek guard reports into: null while the
// guard holds or for a number outside 0-4999.
int32_t* VMResultReg(int32_t n);

// Code position of a label in a loaded script (null label: the first label,
// or the code start); 0 when missing ("Label label not found.\n" with report).
VMPos LabelFind(int id, const char* label, int report);
// Loads file and finds the label; the id goes to *id (may be null) on success.
VMPos ExtLabelFind(int* id, const char* file, const char* label, int report);
inline VMPos ExtLabelFind(int* id, int /*cache: -1*/, const char* file, const char* label, int report) {
  return ExtLabelFind(id, file, label, report);
}
// The run handler of ";": empties the operand stack.
ArgCursor* VMStatementEnd(ArgCursor* cursor);

// A script fault: modal box with the text, caption "QEX", OK only.
void VMFaultBox(const char* text);
// The same box, with the fault also on stderr at the running statement; name
// (a label or a file the fault is about) may be null.
void VMFault(const char* text, const char* name);

void VMInterpreterReset();  // empty stack, status and positions (tests)
