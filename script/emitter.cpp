/*
 * Holds operands on VMOpStack and operators on a stack of their own until precedence decides that
 * an operator has all its operands. That operator is then reduced: with constant operands its run
 * handler computes the value now, otherwise the waiting operands and the operator go to the code
 * array. Folding works on the same operand stack the interpreter runs on, so compiling and running
 * share that state. ScrCompilerInit has to fill the structural index before ScrEmit can check
 * groups. Growing may move an output array, so positions in it are kept as offsets or counts.
 */
#include "script/emitter.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/lexer.h"
#include "script/script_report.h"

ScrCompilerObject ScrCompiler;

namespace {

ScrCompilerObject& C = ScrCompiler;

// The compiler object is built before the program starts and its arrays are
// released at exit.
void ScrCompilerAtexitFn() { ScrCompilerReset(); }
void ScrCompilerStaticInit() {
  ScrCompilerInit();
  std::atexit(ScrCompilerAtexitFn);
}
const bool g_built = (ScrCompilerStaticInit(), true);

// Grows an output array to hold at least `need` entries. Entries are always
// written before they count, so the new room is not cleared.
template <typename T, typename N>
bool Grow(T*& base, N& capacity, int64_t need) {
  if (need <= capacity) return true;
  int64_t cap = capacity > 0 ? capacity : 64;
  while (cap < need) cap *= 2;
  // Bounds the size in bytes, not entries. A failed growth leaves base and capacity as they were,
  // so the old array stays usable.
  if (cap > 0x7FFFFFF0 / static_cast<int64_t>(sizeof(T))) return false;
  T* grown = static_cast<T*>(std::realloc(base, static_cast<size_t>(cap) * sizeof(T)));
  if (!grown) return false;
  base = grown;
  capacity = static_cast<N>(cap);
  return true;
}

void CodePut(const VMInsn& cell) {
  if (!Grow(C.code, C.codeCapacity, static_cast<int64_t>(C.codeCount) + 1)) return;
  C.code[C.codeCount++] = cell;
}

void OperandPush(const VMInsn& cell) {
  if (VMOpStack.count < kScrStackSize) VMOpStack.cells[VMOpStack.count++] = cell;
}

bool IsReference(const VMInsn& cell) { return (cell.opcode & 0x30) != 0; }

}  // namespace

void ScrCompilerInit() {
  // Frees the arrays before the memset below wipes their pointers. On the first call the static
  // object is still zero, and freeing null does nothing.
  ScrCompilerReset();
  std::memset(static_cast<void*>(&C), 0, sizeof(C));
  // A null name ends the table. If two records share a structId, the later one wins.
  for (int i = 0; CmdTable[i].name; ++i)
    if (CmdTable[i].structId >= 0 && CmdTable[i].structId < kScrStructCount)
      C.structIndex[CmdTable[i].structId] = static_cast<uint32_t>(i);
  C.hash = CmdTableHash();
  ScrCommandIndexBuild();
}

void ScrCompilerReset() {
  std::free(C.pool);
  std::free(C.labels);
  std::free(C.blocks);
  std::free(C.code);
  // Null pointers let a second reset, such as the one at exit, run without freeing twice. The hash
  // and structIndex are kept.
  C.pool = nullptr;
  C.labels = nullptr;
  C.blocks = nullptr;
  C.code = nullptr;
  C.source = C.position = C.lineStart = nullptr;
  C.state = 0;
  C.poolCapacity = C.poolUsed = 0;
  C.labelCapacity = C.labelCount = 0;
  C.blockCapacity = C.blockCount = 0;
  C.codeCapacity = C.codeCount = 0;
  C.level = 0;
  C.headerOpen = 0;
  C.operatorCount = 0;
  VMOpStack.count = 0;
  C.flushedCount = 0;
  C.errorCount = 0;
  C.errorRaised = false;
  C.lastError[0] = 0;
  C.statementMark = C.textMark = ScrCompileMark{};
}

void ScrCompileMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(C.lastError, sizeof C.lastError, format, args);
  va_end(args);
  ++C.errorCount;
  C.errorRaised = true;
  DebugPrintf(-1, 0x10, "%s", C.lastError);
  ScrReportCompileError(C.lastError);
}

int ScrCompilerAllocate(int32_t length) {
  // A first guess from the source length; the arrays grow when it is short.
  const int64_t len = length > 0 ? length : 0;
  // From empty arrays, 6400 source bytes ask for 1664 pool bytes and code cells and 116 labels and
  // blocks; doubling from 64 gives 2048 and 128.
  return Grow(C.pool, C.poolCapacity, len / 4 + 64) && Grow(C.labels, C.labelCapacity, len / 64 + 16) &&
         Grow(C.blocks, C.blockCapacity, len / 64 + 16) && Grow(C.code, C.codeCapacity, len / 4 + 64);
}

uint32_t ScrPoolPut(const char* bytes, uint32_t count) {
  const uint32_t at = C.poolUsed;
  // The bytes must not lie in the pool itself, since growing may move it. The 8 spare bytes leave
  // room for ScrPoolEnd to round up.
  if (!Grow(C.pool, C.poolCapacity, static_cast<int64_t>(C.poolUsed) + count + 8)) return at;
  std::memcpy(C.pool + C.poolUsed, bytes, count);
  C.poolUsed += count;
  return at;
}

void ScrPoolEnd() {
  // 13 used bytes become 16, and 16 stay 16.
  const uint32_t rounded = (C.poolUsed + 7u) & ~7u;
  if (!Grow(C.pool, C.poolCapacity, static_cast<int64_t>(rounded))) return;
  std::memset(C.pool + C.poolUsed, 0, rounded - C.poolUsed);
  C.poolUsed = rounded;
}

void ScrLabelAdd(uint32_t nameOffset) {
  if (!Grow(C.labels, C.labelCapacity, static_cast<int64_t>(C.labelCount) + 1)) return;
  // Code cells are 8 bytes, so with 5 cells written the label points at byte 40, where the next
  // cell will go.
  C.labels[C.labelCount++] = ScrLabelRec{0, nameOffset, 0, static_cast<uint32_t>(C.codeCount) * 8u};
}

void ScrBlockAdd(uint16_t kind, uint32_t codeIndex) {
  if (!Grow(C.blocks, C.blockCapacity, static_cast<int64_t>(C.blockCount) + 1)) return;
  C.blocks[C.blockCount++] = ScrBlockRec{static_cast<uint16_t>(C.level), kind, codeIndex * 8u};
}

ScrCompileMark ScrMarkNow() {
  return ScrCompileMark{C.codeCount, C.blockCount, C.level, C.operatorCount, VMOpStack.count, C.flushedCount};
}

// Output counts only go down; a mark beyond the present end leaves them alone. Pool bytes and
// labels are not part of a mark and stay.
void ScrMarkRestore(const ScrCompileMark& m) {
  if (m.codeCount <= C.codeCount) C.codeCount = m.codeCount;
  if (m.blockCount <= C.blockCount) C.blockCount = m.blockCount;
  C.level = m.level;
  if (m.operatorCount <= C.operatorCount) C.operatorCount = m.operatorCount;
  VMOpStack.count = m.operandCount;
  C.flushedCount = m.flushedCount;
}

uint32_t ScrLineStartOffset() {
  if (!C.source || !C.lineStart) return kScrNone;
  return static_cast<uint32_t>(C.lineStart - C.source);
}

int ScrEmit(const VMInsn* cell) {
  if (!cell) return 0;
  if (VMIsOperand(cell->opcode)) {
    OperandPush(*cell);
    return 1;
  }
  if (cell->opcode >= kCmdCount) return 0;
  const CmdRec& R = CmdTable[cell->opcode];
  const bool opener = R.precedence == kPrecOpener;
  const bool closer = R.precedence == kPrecCloser;
  while (C.operatorCount > 0 && !opener) {
    const VMInsn top = C.operators[C.operatorCount - 1];
    const CmdRec& T = CmdTable[top.opcode];
    // Equal precedence reduces, so operators group from the left unless kCmdRightAssoc stops them
    // on the next line. A closer ignores precedence and reduces back to its opener.
    if (!closer && T.precedence < R.precedence) break;
    if ((R.flags & kCmdRightAssoc) && T.precedence == R.precedence) break;

    // The count saved at the push is read back as a signed byte.
    const int right = VMOpStack.count - static_cast<int8_t>(top.argCount);
    // With 1 operand at the push and 2 now, right is 1; one left operand makes take 2.
    const int take = right + T.leftOperands;
    // A group holds exactly one operand: anything else would leave the stack
    // out of step with what the code pushes at run time.
    const bool badGroup = top.opcode == C.structIndex[4] && right != 1;
    // A run handler counts its operands in a signed byte: 127 at most.
    const bool tooMany = take > 127;
    if (right < T.minRight || right > T.maxRight || take > VMOpStack.count || badGroup || tooMany) {
      ScrReportSetSubject(T.name, static_cast<int32_t>(std::strlen(T.name)));
      ScrCompileMessage("Script Compile Error:Invalid right param num.\n");
      return 0;
    }
    bool constant = (T.flags & kCmdNoFold) == 0;
    for (int i = VMOpStack.count - take; constant && i < VMOpStack.count; ++i) constant = !IsReference(VMOpStack.cells[i]);
    if (constant) {
      ArgCursor cursor{0, static_cast<uint8_t>(take), top.opcode, top.value};
      // The count drops before the handler runs because its cursor reads upward from
      // VMOpStack.count. With two operands it reads cells 0 and 1, and a pushed result lands in
      // cell 0.
      VMOpStack.count -= take;
      // The folded value must reach the code even where its operands did.
      if (C.flushedCount > VMOpStack.count) C.flushedCount = VMOpStack.count;
      --C.operatorCount;
      if (T.run) T.run(&cursor);
    } else {
      // Placeholders are skipped because earlier code leaves their values on the stack at run
      // time. For x + y * z with no constants, reducing * writes x y z * and leaves x, already
      // flushed, below a placeholder; reducing + then adds only the + cell.
      for (int i = C.flushedCount; i < VMOpStack.count; ++i)
        if (VMOpStack.cells[i].opcode != kOperandResult) CodePut(VMOpStack.cells[i]);
      VMOpStack.count -= take;
      C.flushedCount = VMOpStack.count;
      if (!(T.flags & kCmdNotEmitted)) {
        VMInsn emitted = top;
        emitted.argCount = static_cast<uint8_t>(right);
        CodePut(emitted);
      }
      --C.operatorCount;
      // One placeholder per yielded value keeps the operand counts here equal to the run-time
      // depth.
      for (int y = 0; y < T.yields; ++y) OperandPush(VMInsn{kRelocPlain, 0, kOperandResult, 0});
    }
    if (closer && T.precedence == kPrecOpener) break;
  }
  if (!(R.flags & kCmdOperator)) return 1;
  // Checked after the reductions, when the left side has shrunk to its final operands.
  if (VMOpStack.count < R.leftOperands) {
    ScrReportSetSubject(R.name, static_cast<int32_t>(std::strlen(R.name)));
    ScrCompileMessage("Script Compile Error:Invalid left param num.\n");
    return 0;
  }
  if (R.precedence == kPrecStatementEnd) {
    // An end before any code, or right after another end, writes nothing and leaves the stacks and
    // statementMark unchanged.
    if (C.codeCount >= 1 && C.code[C.codeCount - 1].opcode != cell->opcode) {
      VMInsn end = *cell;
      end.argCount = 0;
      CodePut(end);
      C.operatorCount = 0;
      VMOpStack.count = 0;
      C.flushedCount = 0;
      C.statementMark = ScrMarkNow();
    }
    return 1;
  }
  if (C.operatorCount < kScrStackSize) {
    VMInsn pushed = *cell;
    // While the operator waits, argCount holds the operand depth at its push; on emission the
    // number of right operands replaces it.
    pushed.argCount = static_cast<uint8_t>(VMOpStack.count);
    C.operators[C.operatorCount++] = pushed;
  }
  return 1;
}
