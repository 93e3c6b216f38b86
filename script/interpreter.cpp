#include "script/interpreter.h"

#include <climits>
#include <cstddef>
#include <cstring>

#include "core/app.h"
#include "core/window.h"
#include "saves/skip.h"
#include "script/lexer.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "script/script_report.h"
#include "script/tasks.h"

VMOperandStack VMOpStack;
uint32_t VMStatus;
VMPos VMJumpPc;
VMPos VMNextPc;

namespace {

const char* CompilePool;  // while the compiler folds, string operands are its pool's
uint32_t CompilePoolSize;

// Truncation toward zero as the x86 conversion does it: NaN and values out of
// range give INT_MIN rather than undefined behaviour.
int32_t FloatBitsToInt(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT_MIN;
  return static_cast<int32_t>(f);
}

int32_t RegValue(int32_t n) { return (n >= 0 && n < kRegCount) ? Reg[n] : 0; }

int32_t LocalValue(int32_t n) {
  if (n < 0 || n >= kLocalVarCount || CurTask < 0 || CurTask >= kLocalVarRows) return 0;
  return LocalVar[CurTask][n];
}

// The next operand cell, or null past the last one; advances the cursor.
const VMInsn* NextOperand(ArgCursor* c) {
  auto next = static_cast<int8_t>(c->next);
  auto count = static_cast<int8_t>(c->count);
  if (next >= count) return nullptr;
  c->next = static_cast<uint8_t>(next + 1);
  int index = VMOpStack.count + next;
  if (index < 0 || index >= kVMOpStackSize) return nullptr;
  return &VMOpStack.cells[index];
}

// Copies at most limit bytes of text up to its NUL, then terminates: one
// bounded scan and one block copy.
void CopyBounded(char* buffer, const char* text, int limit) {
  size_t n = limit > 0 ? strnlen(text, static_cast<size_t>(limit)) : 0;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

void CopyStringRegister(int32_t n, char* buffer, int size) {
  if (n < 0 || n >= kRegCount) {
    buffer[0] = '\0';
    return;
  }
  const char* bytes = reinterpret_cast<const char*>(Reg) + 4 * n;
  int room = kRegCount * 4 - 4 * n;  // a string register ends at the file's end at the latest
  CopyBounded(buffer, bytes, size - 1 < room ? size - 1 : room);
}

ArgCursor* Push(ArgCursor* c, uint16_t opcode, int32_t value) {
  if (VMOpStack.count < kVMOpStackSize) {
    // Written as one word, as the next handler reads it.
    const uint64_t word = static_cast<uint64_t>(static_cast<uint32_t>(value)) << 32 | static_cast<uint64_t>(opcode) << 16;
    std::memcpy(&VMOpStack.cells[VMOpStack.count++], &word, sizeof word);
  }
  return c;
}

// Cell pos of a loaded script's code, read where it lies (cells need not be aligned).
inline VMInsn CellAt(const uint8_t* code, VMPos pos) {
  VMInsn cell;
  std::memcpy(&cell, code + static_cast<size_t>(VMPosCell(pos)) * 8u, sizeof cell);
  return cell;
}

// The task cannot go on: a character task leaves the run list.
uint32_t EndTask() {
  if (CurTask >= 0 && CurTask < kChrMain) ChrStopScript(CurTask);
  return kVMEnded;
}

}  // namespace

void VMSetStringPool(const char* pool, uint32_t size) {
  CompilePool = pool;
  CompilePoolSize = size;
}

const char* VMOperandText(const VMInsn& cell) {
  if (cell.opcode != kOperandString || cell.value == kScrNone) return nullptr;
  if (CompilePool) return cell.value < CompilePoolSize ? CompilePool + cell.value : nullptr;
  const ScrSlot* s = ScrSlotLoaded(CurScriptId);
  return s ? ScrImagePoolString(s->view, cell.value) : nullptr;
}

ArgCursor* VMgetIntOf(ArgCursor* c, const VMInsn& cell, int32_t* value) {
  int32_t v;
  switch (cell.opcode) {
    case kOperandInt: v = static_cast<int32_t>(cell.value); break;
    case kOperandFloat: v = FloatBitsToInt(cell.value); break;
    case kOperandReg: v = RegValue(static_cast<int32_t>(cell.value)); break;
    case kOperandRegFloat: v = FloatBitsToInt(static_cast<uint32_t>(RegValue(static_cast<int32_t>(cell.value)))); break;
    case kOperandLocal: v = LocalValue(static_cast<int32_t>(cell.value)); break;
    case kOperandLocalFloat: v = FloatBitsToInt(static_cast<uint32_t>(LocalValue(static_cast<int32_t>(cell.value)))); break;
    default: return c;  // strings and placeholders are consumed, nothing written
  }
  if (value) *value = v;
  return c;
}

ArgCursor* VMgetStr(ArgCursor* c, char* buffer, int size) {
  const VMInsn* cell = NextOperand(c);
  if (!cell || !buffer || size < 1) return c;
  auto n = static_cast<int32_t>(cell->value);
  switch (cell->opcode) {
    case kOperandString: {
      const char* text = VMOperandText(*cell);
      CopyBounded(buffer, text ? text : "", size - 1);
      break;
    }
    case kOperandInt: CopyStringRegister(n, buffer, size); break;
    case kOperandFloat: CopyStringRegister(FloatBitsToInt(cell->value), buffer, size); break;
    case kOperandReg: CopyStringRegister(RegValue(n), buffer, size); break;
    case kOperandRegFloat: CopyStringRegister(FloatBitsToInt(static_cast<uint32_t>(RegValue(n))), buffer, size); break;
    case kOperandLocal: CopyStringRegister(LocalValue(n), buffer, size); break;
    case kOperandLocalFloat: CopyStringRegister(FloatBitsToInt(static_cast<uint32_t>(LocalValue(n))), buffer, size); break;
    default: break;  // a placeholder: nothing
  }
  return c;
}

ArgCursor* VMgetRaw(ArgCursor* c, VMInsn* out) {
  const VMInsn* cell = NextOperand(c);
  if (cell && out) *out = *cell;
  return c;
}

ArgCursor* VMpushInt(ArgCursor* c, int32_t value) { return Push(c, kOperandInt, value); }
ArgCursor* VMpushRegRef(ArgCursor* c, int32_t n) { return Push(c, kOperandReg, n); }
ArgCursor* VMpushLocalRef(ArgCursor* c, int32_t n) { return Push(c, kOperandLocal, n); }

ArgCursor* VMStatementEnd(ArgCursor* c) {
  VMOpStack.count = 0;
  return c;
}

int VMSeekGuard() { return (SkipWord & 0x2) && CurChr && CurChr == SeekChr; }

int32_t* VMResultReg(int32_t n) { return VMSeekGuard() ? nullptr : RegSlot(n); }

void VMFault(const char* text, const char* name) {
  VMReportFault(text, name);
  SysMessageBox(MainWnd, text, "QEX", 0 /* OK only */);
}

void VMFaultBox(const char* text) { VMFault(text, nullptr); }

VMPos VMrun(VMPos pos, uint32_t* status) {
  VMStatus = 0;
  if (status) *status = 0;
  // A slot's place never moves: it is looked up again only when a handler
  // moves the task to another script. Whether it still has code is asked
  // every statement (a handler may have freed it).
  int slotId = CurScriptId;
  const ScrSlot* slot = ScrSlotGet(slotId);
  for (;;) {
    if (!EngineActive) {
      if (status) *status = kVMFatal;
      return pos;
    }
    if (CurScriptId != slotId) {
      slotId = CurScriptId;
      slot = ScrSlotGet(slotId);
    }
    const ScrSlot* s = (slot && slot->image) ? slot : nullptr;
    const int32_t cells = s ? s->view.codeCount : 0;
    const uint8_t* code = s ? s->view.code : nullptr;
    VMJumpPc = pos;
    const VMPos start = pos;
    // Operands up to the command; a script that ends first ends the task.
    // Cells move as whole 8-byte words: the handlers read them back as such.
    int32_t depth = VMOpStack.count;
    while (pos >= 1 && pos <= cells) {
      const uint8_t* at = code + static_cast<size_t>(VMPosCell(pos)) * 8u;
      uint16_t opcode;
      std::memcpy(&opcode, at + offsetof(VMInsn, opcode), sizeof opcode);
      if (!VMIsOperand(opcode)) break;
      if (depth < kVMOpStackSize) std::memcpy(&VMOpStack.cells[depth++], at, sizeof(VMInsn));
      ++pos;
    }
    VMOpStack.count = depth;
    if (pos < 1 || pos > cells) {
      VMStatus = EndTask();
      if (status) *status = VMStatus;
      return pos;
    }
    const VMInsn cmd = CellAt(code, pos);
    VMStatus = 0;
    VMNextPc = pos + 1;
    const CmdRec& rec = CmdTable[cmd.opcode];  // opcodes were checked when the image loaded
    if (rec.run) {
      int n = cmd.argCount + rec.leftOperands;
      // The stack never underflows: operands that are not there read as missing.
      if (n > VMOpStack.count) n = VMOpStack.count;
      VMOpStack.count -= n;
      ArgCursor cursor{0, static_cast<uint8_t>(n), cmd.opcode, cmd.value};
      const ChrRec* self = CurChr;
      if (rec.run == CmdEmptyRun) CmdCountUnhandled(cmd.opcode);
      rec.run(&cursor);
      // A task whose record the statement freed has nothing left to wait on:
      // going on would run it again and again inside this frame.
      if (self && !CurChr) VMStatus |= EndTask();
    }
    if (VMStatus & kVMJump) {
      pos = VMJumpPc;
    } else if (VMStatus & kVMRepeat) {
      pos = start;
    } else {
      pos = VMNextPc;
    }
    if (VMStatus & 0xFDu) {
      if (status) *status = VMStatus;
      return pos;
    }
  }
}

namespace {

// The last labels found, by their exact text: a loop's Call finds its label
// by a string compare rather than a folded hash. An entry holds for the one
// image it was found in.
struct LabelMemo {
  const ScrSlot* slot;
  uint32_t imageStamp;
  VMPos pos;
  char label[48];
};
constexpr int kLabelMemos = 8;
LabelMemo LabelMemos[kLabelMemos];
int NextLabelMemo;

LabelMemo* FindLabelMemo(const ScrSlot* s, const char* label) {
  for (LabelMemo& m : LabelMemos) {
    if (m.slot == s && m.imageStamp == s->imageStamp && std::strcmp(m.label, label) == 0) return &m;
  }
  return nullptr;
}

void RememberLabel(const ScrSlot* s, const char* label, VMPos pos) {
  const size_t n = std::strlen(label);
  if (n >= sizeof LabelMemos[0].label) return;
  LabelMemo& m = LabelMemos[NextLabelMemo];
  NextLabelMemo = (NextLabelMemo + 1) % kLabelMemos;
  m.slot = s;
  m.imageStamp = s->imageStamp;
  m.pos = pos;
  std::memcpy(m.label, label, n + 1);
}

}  // namespace

VMPos LabelFind(int id, const char* label, int report) {
  const ScrSlot* s = ScrSlotLoaded(id);
  if (!s) {
    if (report) VMFault("Label src_buf not found.\n", nullptr);
    return 0;
  }
  if (!label) {
    if (s->view.labelCount > 0) {
      VMPos first = VMPosFromOffset(ScrImageLabel(s->view, 0).codeOffset);
      if (first) return first;
    }
    return VMPosFromCell(0);
  }
  LabelMemo* memo = FindLabelMemo(s, label);
  if (memo) return memo->pos;
  int32_t pos = 0;
  if (!ScrHashFind(&s->labelHash, label, ScrIdentLen(label), &pos) || pos == 0) {
    if (report) VMFault("Label label not found.\n", label);
    return 0;
  }
  RememberLabel(s, label, pos);
  return pos;
}

VMPos ExtLabelFind(int* id, const char* file, const char* label, int report) {
  int k = ScrLoad(file);
  if (!k) {
    if (report) VMFault("ExtLabel file not found.\n", file);
    return 0;
  }
  VMPos p = LabelFind(k, label, report);
  if (!p) return 0;
  if (id) *id = k;
  return p;
}

void VMInterpreterReset() {
  std::memset(&VMOpStack, 0, sizeof VMOpStack);
  VMStatus = 0;
  VMJumpPc = 0;
  VMNextPc = 0;
  CompilePool = nullptr;
  CompilePoolSize = 0;
  std::memset(LabelMemos, 0, sizeof LabelMemos);
  NextLabelMemo = 0;
}
