// The interpreter: runs one task's compiled code from a position until a run
// handler yields, ends the task or stops the machine.
#pragma once

#include <cstdint>

#include "script/command_table.h"
#include "script/script_image.h"

constexpr int kVMOpStackSize = 256;

// The one operand stack, shared by every task and by the compiler's emitter.
struct VMOperandStack {
  VMInsn cells[kVMOpStackSize];
  int32_t count;  // 0-256
};
extern VMOperandStack VMOpStack;
