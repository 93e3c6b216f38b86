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

void JumpToLabel(VMLabelArg* label) {
  VMPos pos = VMLabelFind(label, 1);
  if (pos) JumpHere(pos);
}

// Jumps to the record that a search from block record i of the running
// script finds; nothing when it finds none or the record has no code.
void JumpToFound(int32_t i, ScrBlockSearch search) {
  ScrSlot* s = ScrSlotLoaded(CurScriptId);
  if (!s) return;
  const VMPos pos = ScrBlockJump(&s->index, s->view, i, search);
  if (pos) {
    VMJumpPc = pos;
    VMStatus |= kVMJump;
  }
}

}  // namespace

ArgCursor* If(ArgCursor* c) {
  int32_t condition = 0;
  VMLabelArg label;
  c = VMgetLabel(VMgetArgs(c, &condition), &label);
  if (condition) JumpToLabel(&label);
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
  if (!condition) JumpToFound(i, kBlockSearchElseOrEnd);
  return c;
}

ArgCursor* Else(ArgCursor* c) {
  int32_t i = -1;
  c = VMgetArgs(c, &i);
  JumpToFound(i, kBlockSearchEnd);
  return c;
}

ArgCursor* Switch(ArgCursor* c) {
  int32_t i = -1, value = 0;
  c = VMgetArgs(c, &i, &value);
  SwitchValue = value;
  JumpToFound(i, kBlockSearchCase);
  return c;
}

ArgCursor* Case(ArgCursor* c) {
  int32_t i = -1, value = 0;
  c = VMgetArgs(c, &i, &value);
  if (value != SwitchValue) JumpToFound(i, kBlockSearchCase);
  return c;
}

ArgCursor* Continue(ArgCursor* c) {
  int32_t i = -1;
  c = VMgetArgs(c, &i);
  JumpToFound(i, kBlockSearchHead);
  return c;
}

ArgCursor* Break(ArgCursor* c) {
  int32_t i = -1;
  c = VMgetArgs(c, &i);
  // Record i itself is searched too: a Break right before its own EndIf or
  // EndSwitch must leave that block, not a later one on the same level.
  JumpToFound(i, kBlockSearchBreak);
  return c;
}

ArgCursor* Loop(ArgCursor* c) {
  int32_t n = 0;
  VMLabelArg label;
  c = VMgetLabel(VMgetArgs(c, &n), &label);
  if (!CurChr) return c;
  if (n < 0) {
    CurChr->loopCount = 0;
    return c;
  }
  VMPos pos = VMLabelFind(&label, 1);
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
