#include "script/interpreter.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

#include "core/app.h"
#include "core/window.h"
#include "saves/skip.h"
#include "script/conditionals.h"
#include "script/lexer.h"
#include "script/operators.h"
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

namespace {

// The text of an operand cell as VMgetStr gives it; nothing for a placeholder.
void CopyOperandText(const VMInsn& cell, char* buffer, int size) {
  auto n = static_cast<int32_t>(cell.value);
  switch (cell.opcode) {
    case kOperandString: {
      const char* text = VMOperandText(cell);
      CopyBounded(buffer, text ? text : "", size - 1);
      break;
    }
    case kOperandInt: CopyStringRegister(n, buffer, size); break;
    case kOperandFloat: CopyStringRegister(FloatBitsToInt(cell.value), buffer, size); break;
    case kOperandReg: CopyStringRegister(RegValue(n), buffer, size); break;
    case kOperandRegFloat: CopyStringRegister(FloatBitsToInt(static_cast<uint32_t>(RegValue(n))), buffer, size); break;
    case kOperandLocal: CopyStringRegister(LocalValue(n), buffer, size); break;
    case kOperandLocalFloat: CopyStringRegister(FloatBitsToInt(static_cast<uint32_t>(LocalValue(n))), buffer, size); break;
    default: break;  // a placeholder: nothing
  }
}

// Where the index keeps what the label operand of the running command came
// to: the command's cell in the running script.
int32_t RunningCommandCell() { return VMPosCell(VMNextPc) - 1; }

}  // namespace

ArgCursor* VMgetStr(ArgCursor* c, char* buffer, int size) {
  const VMInsn* cell = NextOperand(c);
  if (!cell || !buffer || size < 1) return c;
  CopyOperandText(*cell, buffer, size);
  return c;
}

ArgCursor* VMgetLabel(ArgCursor* c, VMLabelArg* label) {
  label->text[0] = '\0';
  label->found = 0;
  label->poolOffset = kScrNone;
  const VMInsn* cell = NextOperand(c);
  if (!cell) return c;
  // A text constant of the running script names the same label every time.
  if (cell->opcode == kOperandString && !CompilePool && cell->value != kScrNone) {
    if (const ScrSlot* s = ScrSlotLoaded(CurScriptId)) {
      label->poolOffset = cell->value;
      label->found = ScrLabelTargetGet(&s->index, RunningCommandCell(), cell->value);
      if (label->found) return c;
    }
  }
  CopyOperandText(*cell, label->text, sizeof label->text);
  return c;
}

VMPos VMLabelFind(VMLabelArg* label, int report) {
  if (label->found) return label->found;
  const VMPos pos = LabelFind(CurScriptId, label->text, report);
  if (pos && label->poolOffset != kScrNone) {
    if (ScrSlot* s = ScrSlotLoaded(CurScriptId)) ScrLabelTargetPut(&s->index, RunningCommandCell(), label->poolOffset, pos);
  }
  return pos;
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

namespace {

// Commands whose handlers the interpreter carries out itself, the same way,
// while their records still have those handlers and their cells the operand
// count the handler reads: operators, the statement end, the block markers
// and the block jumps. None of them can end the task, move it to another
// script, free its record or stop the engine, so the checks between
// statements are not needed after them.
enum CellOp : uint8_t {
  kCellOpNone,  // an operand, or a command whose handler is called
  // One operand.
  kCellOpPos, kCellOpBitNot, kCellOpNot, kCellOpNeg, kCellOpLocalRef, kCellOpRegRef,
  kCellOpBlockEnd,  // EndIf and EndSwitch: nothing
  kCellOpElse, kCellOpContinue, kCellOpBreak,
  // Two operands.
  kCellOpMul, kCellOpDiv, kCellOpMod, kCellOpAdd, kCellOpSub, kCellOpShl, kCellOpShr,
  kCellOpShrU, kCellOpLe, kCellOpLt, kCellOpGe, kCellOpGt, kCellOpEq, kCellOpNe,
  kCellOpAnd, kCellOpXor, kCellOpOr, kCellOpLAnd, kCellOpLOr, kCellOpBitMask,
  kCellOpAssign, kCellOpIf2,
  // Any number.
  kCellOpStatementEnd,
};

CellOp CellOpOfHandler(CmdRunFn run) {
  static const struct {
    CmdRunFn run;
    CellOp op;
  } kHandlers[] = {
      {OpPos, kCellOpPos},       {OpBitNot, kCellOpBitNot},     {OpNot, kCellOpNot},
      {OpNeg, kCellOpNeg},       {OpLocalRef, kCellOpLocalRef}, {OpRegRef, kCellOpRegRef},
      {Else, kCellOpElse},       {Continue, kCellOpContinue},   {Break, kCellOpBreak},
      {OpMul, kCellOpMul},       {OpDiv, kCellOpDiv},           {OpMod, kCellOpMod},
      {OpAdd, kCellOpAdd},       {OpSub, kCellOpSub},           {FnBitSHL, kCellOpShl},
      {OpShr, kCellOpShr},       {FnBitSHR, kCellOpShrU},       {OpLe, kCellOpLe},
      {OpLt, kCellOpLt},         {OpGe, kCellOpGe},             {OpGt, kCellOpGt},
      {OpEq, kCellOpEq},         {OpNe, kCellOpNe},             {OpAnd, kCellOpAnd},
      {OpXor, kCellOpXor},       {OpOr, kCellOpOr},             {OpLAnd, kCellOpLAnd},
      {OpLOr, kCellOpLOr},       {FnBitMask, kCellOpBitMask},   {OpAssign, kCellOpAssign},
      {If2, kCellOpIf2},         {VMStatementEnd, kCellOpStatementEnd},
  };
  for (const auto& h : kHandlers) {
    if (h.run == run) return h.op;
  }
  return kCellOpNone;
}

// The operands a cell code's handler reads: one below kCellOpMul, two from
// there, none for the statement end (it reads nothing and empties the stack).
constexpr int CellOpOperandsOf(int op) { return op == kCellOpStatementEnd ? 0 : op >= kCellOpMul ? 2 : 1; }
template <size_t... Op>
constexpr std::array<int8_t, sizeof...(Op)> CellOpOperandTable(std::index_sequence<Op...>) {
  return {static_cast<int8_t>(CellOpOperandsOf(static_cast<int>(Op)))...};
}
constexpr auto kCellOpOperands = CellOpOperandTable(std::make_index_sequence<kCellOpStatementEnd + 1>());
inline int CellOpOperands(uint8_t op) { return kCellOpOperands[op]; }

// What the interpreter does with command cell i under the handlers bound now.
uint8_t CellOpOf(const VMInsn& cell) {
  const CmdRec& rec = CmdTable[cell.opcode];
  uint8_t op = kCellOpNone;
  if (rec.run == CmdEmptyRun) {
    // The block markers do nothing by design; the other records without a
    // handler are counted when they run.
    if (cell.opcode == kOpEndIf || cell.opcode == kOpEndSwitch) op = kCellOpBlockEnd;
  } else if (rec.run) {
    op = CellOpOfHandler(rec.run);
  }
  if (op == kCellOpNone) return op;
  const int need = CellOpOperands(op);
  return op == kCellOpStatementEnd || cell.argCount + rec.leftOperands == need ? op
                                                                               : static_cast<uint8_t>(kCellOpNone);
}

// The cell codes of a slot's index, worked out again when handlers were bound
// since; null when the slot has no index.
const uint8_t* CellOps(ScrSlot* s) {
  ScrCodeIndex& index = s->index;
  if (!index.cellOps) return nullptr;
  const uint32_t bindings = CmdRunBindings();
  if (index.cellOpsBindings != bindings) {
    for (int32_t i = 0; i < index.cellCount; ++i) {
      const VMInsn cell = ScrImageCell(s->view, i);
      index.cellOps[i] = VMIsOperand(cell.opcode) ? static_cast<uint8_t>(kCellOpNone) : CellOpOf(cell);
    }
    index.cellOpsBindings = bindings;
  }
  return index.cellOps;
}

// An operand's integer as VMgetInt reads it.
inline int32_t IntOperand(const VMInsn& cell) {
  if (cell.opcode == kOperandInt) return static_cast<int32_t>(cell.value);
  if (cell.opcode == kOperandReg) return cell.value < static_cast<uint32_t>(kRegCount) ? Reg[cell.value] : 0;
  int32_t v = 0;
  ArgCursor unused{};
  VMgetIntOf(&unused, cell, &v);
  return v;
}

// Stack entry `at` becomes a result as the handler's push writes it.
inline void PutResult(int32_t at, uint16_t opcode, int32_t value) {
  const uint64_t word = static_cast<uint64_t>(static_cast<uint32_t>(value)) << 32 | static_cast<uint64_t>(opcode) << 16;
  std::memcpy(&VMOpStack.cells[at], &word, sizeof word);
}

void StoreAssigned(const VMInsn& target, int32_t value) {
  int32_t* slot = nullptr;
  switch (target.opcode) {
    case kOperandReg:
    case kOperandRegFloat: slot = RegSlot(static_cast<int32_t>(target.value)); break;
    case kOperandLocal:
    case kOperandLocalFloat: slot = LocalVarSlot(CurTask, static_cast<int32_t>(target.value)); break;
    default: return;  // a plain value is no place to store
  }
  if (!slot) return;
  if (target.opcode == kOperandRegFloat || target.opcode == kOperandLocalFloat) {
    const float f = static_cast<float>(value);
    std::memcpy(slot, &f, sizeof f);
  } else {
    *slot = value;
  }
}

// The position a block jump from record i goes to, or 0 where the handler
// would not jump.
inline VMPos BlockTarget(ScrSlot* s, int32_t i, ScrBlockSearch search) {
  return ScrBlockJump(&s->index, s->view, i, search);
}

// The operand cells [first, end) of the code onto a stack of `depth`
// entries, whole 8-byte words as the handlers read them back; those past 256
// entries are dropped. Returns the new depth.
inline int32_t PushOperands(const uint8_t* code, int32_t first, int32_t end, int32_t depth) {
  int32_t n = end - first;
  const int32_t room = kVMOpStackSize - depth;
  if (n > room) n = room > 0 ? room : 0;
  uint8_t* to = reinterpret_cast<uint8_t*>(&VMOpStack.cells[depth]);
  const uint8_t* from = code + static_cast<size_t>(first) * 8u;
  for (int32_t k = 0; k < n; ++k) {
    uint64_t word;
    std::memcpy(&word, from + static_cast<size_t>(k) * 8u, sizeof word);
    std::memcpy(to + static_cast<size_t>(k) * 8u, &word, sizeof word);
  }
  return depth + n;
}

}  // namespace

VMPos VMrun(VMPos pos, uint32_t* status) {
  VMStatus = 0;
  if (status) *status = 0;
  // A slot's place never moves: it is looked up again only when a handler
  // moves the task to another script. Whether it still has code is asked
  // after every handler call (a handler may have freed it).
  int slotId = CurScriptId;
  ScrSlot* slot = ScrSlotGet(slotId);
  // What the running image's code and index are, worked out again when the
  // task moves to another script, the slot gets another image or loses it,
  // or handlers are bound.
  ScrSlot* s = nullptr;
  uint32_t stamp = 0, bindings = 0;
  int32_t cells = 0;
  const uint8_t* code = nullptr;
  const int32_t* commandAt = nullptr;
  const uint8_t* ops = nullptr;
  for (;;) {
    if (!EngineActive) {
      if (status) *status = kVMFatal;
      return pos;
    }
    if (CurScriptId != slotId) {
      slotId = CurScriptId;
      slot = ScrSlotGet(slotId);
      s = nullptr;
    }
    if (!slot || !slot->image) {
      s = nullptr;
      cells = 0;
    } else if (s != slot || slot->imageStamp != stamp || CmdRunBindings() != bindings) {
      s = slot;
      stamp = s->imageStamp;
      bindings = CmdRunBindings();
      cells = s->view.codeCount;
      code = s->view.code;
      commandAt = s->index.commandAt;
      ops = CellOps(s);
    }
    VMPos start;
    int32_t at;
    // The stack count is kept here and written back at every change: the
    // handlers called and whoever looks after VMrun see it as it is.
    int32_t depth = VMOpStack.count;
    for (;;) {
      start = pos;
      VMJumpPc = pos;
      // Operands up to the command; a script that ends first ends the task.
      if (static_cast<uint32_t>(pos - 1) >= static_cast<uint32_t>(cells)) {
        VMStatus = EndTask();
        if (status) *status = VMStatus;
        return pos;
      }
      const int32_t first = VMPosCell(pos);
      at = commandAt[first];
      if (at != first) {
        depth = PushOperands(code, first, at, depth);
        VMOpStack.count = depth;
      }
      if (at >= cells) {
        VMStatus = EndTask();
        if (status) *status = VMStatus;
        return VMPosFromCell(at);
      }
      const uint8_t op = ops[at];
      if (op == kCellOpNone) break;
      const int32_t need = CellOpOperands(op);
      if (depth < need) break;  // the handler reads what there is
      VMStatus = 0;
      pos = VMPosFromCell(at) + 1;
      VMNextPc = pos;
      const int32_t base = depth - need;
      const VMInsn* operand = &VMOpStack.cells[base];
      if (op == kCellOpStatementEnd) {
        depth = 0;
        VMOpStack.count = 0;
        continue;
      }
      if (op < kCellOpMul) {
        const int32_t a = IntOperand(operand[0]);
        VMPos target = 0;
        depth = base + 1;
        switch (op) {
          case kCellOpPos: PutResult(base, kOperandInt, a); break;
          case kCellOpBitNot: PutResult(base, kOperandInt, ~a); break;
          case kCellOpNot: PutResult(base, kOperandInt, a == 0); break;
          case kCellOpNeg: PutResult(base, kOperandInt, IntNeg(a)); break;
          case kCellOpLocalRef: PutResult(base, kOperandLocal, a); break;
          case kCellOpRegRef: PutResult(base, kOperandReg, a); break;
          case kCellOpBlockEnd: depth = base; break;
          case kCellOpElse: depth = base; target = BlockTarget(s, a, kBlockSearchEnd); break;
          case kCellOpContinue: depth = base; target = BlockTarget(s, a, kBlockSearchHead); break;
          default: depth = base; target = BlockTarget(s, a, kBlockSearchBreak); break;
        }
        VMOpStack.count = depth;
        if (target) {
          VMJumpPc = target;
          VMStatus = kVMJump;
          pos = target;
        }
        continue;
      }
      if (op == kCellOpAssign) {
        const VMInsn where = operand[0];
        const int32_t b = IntOperand(operand[1]);
        StoreAssigned(where, b);
        PutResult(base, kOperandInt, b);
        depth = base + 1;
        VMOpStack.count = depth;
        continue;
      }
      const int32_t a = IntOperand(operand[0]);
      const int32_t b = IntOperand(operand[1]);
      int32_t r;
      switch (op) {
        case kCellOpIf2: {
          depth = base;
          VMOpStack.count = depth;
          const VMPos target = b ? 0 : BlockTarget(s, a, kBlockSearchElseOrEnd);
          if (target) {
            VMJumpPc = target;
            VMStatus = kVMJump;
            pos = target;
          }
          continue;
        }
        case kCellOpMul: r = IntMul(a, b); break;
        case kCellOpDiv: r = IntDiv(a, b); break;
        case kCellOpMod: r = IntMod(a, b); break;
        case kCellOpAdd: r = IntAdd(a, b); break;
        case kCellOpSub: r = IntSub(a, b); break;
        case kCellOpShl: r = IntShl(a, b); break;
        case kCellOpShr: r = IntShr(a, b); break;
        case kCellOpShrU: r = IntShrU(a, b); break;
        case kCellOpLe: r = a <= b; break;
        case kCellOpLt: r = a < b; break;
        case kCellOpGe: r = a >= b; break;
        case kCellOpGt: r = a > b; break;
        case kCellOpEq: r = a == b; break;
        case kCellOpNe: r = a != b; break;
        case kCellOpAnd: r = a & b; break;
        case kCellOpXor: r = a ^ b; break;
        case kCellOpOr: r = a | b; break;
        case kCellOpLAnd: r = a != 0 && b != 0; break;
        case kCellOpLOr: r = a != 0 || b != 0; break;
        default: r = static_cast<int32_t>(static_cast<uint32_t>(a) & ~static_cast<uint32_t>(b)); break;
      }
      PutResult(base, kOperandInt, r);
      depth = base + 1;
      VMOpStack.count = depth;
    }
    // A command whose handler is called.
    pos = VMPosFromCell(at);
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
