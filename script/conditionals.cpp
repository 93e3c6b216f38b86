#include "script/conditionals.h"

#include <cstring>

#include "core/app.h"
#include "script/interpreter.h"
#include "script/script_cache.h"
#include "script/tasks.h"

int32_t SwitchValue;

namespace {

constexpr int kLabelOperandSize = 256;

// A jump within the running task's current script.
void JumpHere(VMPos pos) {
  if (CurChr) {
    const ScrSlot* s = ScrSlotGet(CurScriptId);
    size_t n = s ? strnlen(s->fileName, kChrScriptNameMax - 1) : 0;
    if (n) std::memcpy(CurChr->scriptName, s->fileName, n);
    CurChr->scriptName[n] = '\0';
    CurChr->scriptId = CurScriptId;
  }
  VMJumpPc = pos;
  VMStatus |= kVMJump;
}

// A missing label has shown its box; the task goes on with the next statement.
void JumpToLabel(const char* label) {
  VMPos pos = LabelFind(CurScriptId, label, 1);
  if (pos) JumpHere(pos);
}

// The block records of the current script.
struct Blocks {
  const ScrSlot* slot = nullptr;
  int32_t count = 0;
  ScrBlockRec At(int32_t i) const { return ScrImageBlock(slot->view, i); }
};

Blocks CurrentBlocks() {
  Blocks b;
  b.slot = ScrSlotLoaded(CurScriptId);
  if (b.slot) b.count = b.slot->view.blockCount;
  return b;
}

void JumpToRecord(const Blocks& b, int32_t i) {
  VMPos pos = VMPosFromOffset(b.At(i).codeOffset);
  if (pos) {
    VMJumpPc = pos;
    VMStatus |= kVMJump;
  }
}

// The first record from `from` on with one of `kinds` at `level`, or -1.
int32_t FindAfter(const Blocks& b, int32_t from, uint16_t level, uint16_t kinds) {
  for (int32_t j = from; j < b.count; ++j) {
    ScrBlockRec r = b.At(j);
    if ((r.kind & kinds) && r.level == level) return j;
  }
  return -1;
}

// Searches forward from the record after block i for a record of `kinds` on
// i's level and jumps there; nothing when there is none.
void JumpForward(int32_t i, uint16_t kinds, int32_t from) {
  Blocks b = CurrentBlocks();
  if (i < 0 || i >= b.count) return;
  int32_t j = FindAfter(b, from, b.At(i).level, kinds);
  if (j >= 0) JumpToRecord(b, j);
}

}  // namespace

ArgCursor* If(ArgCursor* c) {
  int32_t condition = 0;
  char label[kLabelOperandSize] = "";
  c = VMgetArgs(c, &condition, VMStrArg{label, sizeof label});
  if (condition) JumpToLabel(label);
  return c;
}

ArgCursor* On(ArgCursor* c) {
  int32_t n = -1;
  c = VMgetArgs(c, &n);
  const int32_t labels = static_cast<int8_t>(c->count) - static_cast<int8_t>(c->next);
  if (n < 0 || n >= labels) return c;
  for (int32_t k = 0; k < n; ++k) VMgetRaw(c, nullptr);
  char label[kLabelOperandSize] = "";
  c = VMgetArgs(c, VMStrArg{label, sizeof label});
  JumpToLabel(label);
  return c;
}

ArgCursor* If2(ArgCursor* c) {
  int32_t i = -1, condition = 0;
  c = VMgetArgs(c, &i, &condition);
  if (!condition) JumpForward(i, kBlockElse | kBlockEndIf, i + 1);
  return c;
}

ArgCursor* Else(ArgCursor* c) {
  int32_t i = -1;
  c = VMgetArgs(c, &i);
  JumpForward(i, kBlockEndIf, i + 1);
  return c;
}

ArgCursor* Switch(ArgCursor* c) {
  int32_t i = -1, value = 0;
  c = VMgetArgs(c, &i, &value);
  SwitchValue = value;
  JumpForward(i, kBlockCase | kBlockEndSwitch, i + 1);
  return c;
}

ArgCursor* Case(ArgCursor* c) {
  int32_t i = -1, value = 0;
  c = VMgetArgs(c, &i, &value);
  if (value != SwitchValue) JumpForward(i, kBlockCase | kBlockEndSwitch, i + 1);
  return c;
}

ArgCursor* Continue(ArgCursor* c) {
  int32_t i = -1;
  c = VMgetArgs(c, &i);
  Blocks b = CurrentBlocks();
  if (i < 0 || i >= b.count) return c;
  const uint16_t level = b.At(i).level;
  for (int32_t j = i - 1; j >= 0; --j) {
    ScrBlockRec r = b.At(j);
    if ((r.kind & (kBlockIf2 | kBlockSwitch)) && r.level == level) {
      JumpToRecord(b, j);
      return c;
    }
  }
  return c;
}

ArgCursor* Break(ArgCursor* c) {
  int32_t i = -1;
  c = VMgetArgs(c, &i);
  // Record i itself is searched too: a Break right before its own EndIf or
  // EndSwitch must leave that block, not a later one on the same level.
  JumpForward(i, kBlockEndIf | kBlockEndSwitch, i);
  return c;
}

ArgCursor* Loop(ArgCursor* c) {
  int32_t n = 0;
  char label[kLabelOperandSize] = "";
  c = VMgetArgs(c, &n, VMStrArg{label, sizeof label});
  if (!CurChr) return c;
  if (n < 0) {
    CurChr->loopCount = 0;
    return c;
  }
  VMPos pos = LabelFind(CurScriptId, label, 1);
  if (!pos) return c;  // the box was shown; go on after the Loop, count untouched
  const auto offset = static_cast<int32_t>(VMPosToOffset(pos));
  if (CurChr->loopTarget != offset) {
    CurChr->loopTarget = offset;
    CurChr->loopCount = n;
  }
  if (CurChr->loopCount > 0) --CurChr->loopCount;
  if (CurChr->loopCount > 0) {
    JumpHere(pos);
  } else {
    CurChr->loopTarget = 0;
  }
  return c;
}

void CondBindCommands() {
  CmdBindRun("If", If);
  CmdBindRun("On", On);
  CmdBindRun("If2", If2);
  CmdBindRun("Else", Else);
  CmdBindRun("Switch", Switch);
  CmdBindRun("Case", Case);
  CmdBindRun("Continue", Continue);
  CmdBindRun("Break", Break);
  CmdBindRun("Loop", Loop);
}

void CondReset() { SwitchValue = 0; }
