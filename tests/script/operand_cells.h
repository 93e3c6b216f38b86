// Hand-built operand cells for calling run handlers the way the interpreter does.
#pragma once

#include <cstring>
#include <vector>

#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/script_image.h"

inline VMInsn IntCell(int32_t v) { return {kRelocPlain, 0, kOperandInt, uint32_t(v)}; }
inline VMInsn FloatCell(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return {kRelocPlain, 0, kOperandFloat, bits};
}
inline VMInsn RegCell(int32_t n) { return {kRelocPlain, 0, kOperandReg, uint32_t(n)}; }
inline VMInsn RegFloatCell(int32_t n) { return {kRelocPlain, 0, kOperandRegFloat, uint32_t(n)}; }
inline VMInsn LocalCell(int32_t n) { return {kRelocPlain, 0, kOperandLocal, uint32_t(n)}; }
inline VMInsn LocalFloatCell(int32_t n) { return {kRelocPlain, 0, kOperandLocalFloat, uint32_t(n)}; }
inline VMInsn StrCell(uint32_t poolOffset) { return {kRelocPool, 0, kOperandString, poolOffset}; }

// Puts the operands on the stack as VMrun does (the count lowered to the
// first operand), calls the handler and returns the stack depth after it.
inline int CallHandler(CmdRunFn run, const std::vector<VMInsn>& operands) {
  VMOpStack.count = 0;
  for (const VMInsn& cell : operands) VMOpStack.cells[VMOpStack.count++] = cell;
  ArgCursor cursor{0, uint8_t(operands.size()), 0, 0};
  VMOpStack.count -= int32_t(operands.size());
  run(&cursor);
  return VMOpStack.count;
}

// The value a handler pushed (the one result at the bottom of the stack).
inline int32_t Pushed() { return int32_t(VMOpStack.cells[0].value); }
