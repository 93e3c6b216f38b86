/*
 * Moves script tasks between code positions, within one script or across files, and keeps the
 * return stacks that calls and returns work on. A handler reads its operands, resolves the target
 * to a script id and a position, pushes a return entry if it is a call, and then hands over to
 * VMEnterScript, which sets the running script, the jump target and the jump status. Entries hold
 * a script name and a byte offset, so returning means finding or loading that script again. A
 * target that can't be found leaves the task on its current path and the stack as it was.
 */
#include "script/jumps.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "files/text_copy.h"
#include "script/interpreter.h"
#include "script/path_separator.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "script/tasks.h"

char CurScriptName[kCurScriptNameSize];

namespace {

constexpr int kFileOperandSize = 260;
constexpr int kLabelOperandSize = 256;
// First register that receives call arguments when the base operand is omitted.
constexpr int32_t kCallSubBase = 2100;


// Byte offset from the code start as stacks keep it; none for no position.
uint32_t PosOffset(VMPos pos) { return pos > 0 ? VMPosToOffset(pos) : kScrNone; }

// What a name field holds for no script: a whole field, so that it is read
// like the others.
const char kNoName[kChrScriptNameMax] = "";

// A script name into a name field as TextCopyCut(out, kChrScriptNameMax, in)
// writes it: at most 31 bytes up to the NUL, then a NUL, the bytes after it
// left as they were. Both sides are read as whole 32-byte fields (or longer
// arrays), so this takes a few vector steps instead of two library calls.
void CopyName(char* out, const char* in) {
  // The masks below cover exactly two 16-byte halves, so another field size would need different
  // code.
  static_assert(kChrScriptNameMax == 32);
  const __m128i zero = _mm_setzero_si128();
  const __m128i in0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i in1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
  // One bit per input byte that is NUL. Bit 31 is forced on, so a name with no NUL in its first 31
  // bytes is cut there, and the bit scan never gets zero, for which its result is undefined.
  const uint32_t nul = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(in0, zero))) |
                       static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(in1, zero))) << 16 | 1u << 31;
  // For "abc" the lowest set bit is 3: bytes 0-2 come from the name, byte 3 matches neither
  // comparison and so becomes 0, and bytes 4-31 keep their old content.
  const __m128i end = _mm_set1_epi8(static_cast<char>(__builtin_ctz(nul)));
  const __m128i at0 = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i at1 = _mm_add_epi8(at0, _mm_set1_epi8(16));
  const __m128i out0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
  const __m128i out1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + 16));
  // Bytes before the end from the name, the end 0, those after it kept.
  const __m128i r0 = _mm_or_si128(_mm_and_si128(_mm_cmplt_epi8(at0, end), in0),
                                  _mm_and_si128(_mm_cmpgt_epi8(at0, end), out0));
  const __m128i r1 = _mm_or_si128(_mm_and_si128(_mm_cmplt_epi8(at1, end), in1),
                                  _mm_and_si128(_mm_cmpgt_epi8(at1, end), out1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), r1);
}

// An unknown id gives kNoName rather than a short literal, because CopyName reads 32 bytes from
// whatever it is handed.
const char* LoadedName(int id) {
  const ScrSlot* s = ScrSlotGet(id);
  return s ? s->loadedName : kNoName;
}

int RunningStack() { return TaskStackIndex(CurTask); }

// The slot each return entry's script was in when it was pushed: a return
// to a script still loaded by that name needs no lookup. Only a hint; the
// entry's name decides.
int8_t ReturnSlotHint[kCallStackCount][kCallStackDepth];

// On a full stack this does nothing and reports nothing; handlers that must tell the script about
// it test StackFull first.
void Push(int stack, int id, const char* name, uint32_t offset) {
  uint32_t& depth = CallStackDepth[stack];
  if (depth >= static_cast<uint32_t>(kCallStackDepth)) return;
  CopyName(CallStack[stack][depth].scriptName, name);
  ReturnSlotHint[stack][depth] = static_cast<int8_t>(id);
  CallStack[stack][depth].offset = offset;
  ++depth;
}

// The running task's return: the cell after the call command in its script.
void PushReturn() { Push(RunningStack(), CurScriptId, LoadedName(CurScriptId), PosOffset(VMNextPc)); }

void Enter(int id, VMPos pos) { VMEnterScript(id, pos); }

// Cross-file names: ':' and '/' become '\', then ".qvs".
void ScriptFileName(char* out, const char* operand) {
  // The cut leaves at most 255 bytes and a NUL, so the four bytes of ".qvs" still fit into 260.
  TextCopyCut(out, kFileOperandSize - 4, operand);
  PathFixSep(out);
  std::strcat(out, ".qvs");
}

bool StackFull(int stack) { return CallStackDepth[stack] >= static_cast<uint32_t>(kCallStackDepth); }

// Only raises the status, so the calling handler must still return without pushing or entering
// anything.
void CallStackOver() {
  VMFaultBox("Call stack over.\n");
  VMStatus |= kVMFatal;
}

// Reads the operands after the base and copies them into base, base + 1, ...
ArgCursor* CopyArguments(ArgCursor* c) {
  int32_t base = kCallSubBase;
  c = VMgetArgs(c, &base);
  // Values are collected first and stored afterwards, because an argument may itself name a
  // register in the target range. With base 2100 and the arguments register 2101, register 2100,
  // the two are swapped; storing at once would give both the same value.
  int32_t values[256];
  int count = 0;
  // The same signed comparison as in VMgetInt, so the loop ends where the reader stops advancing.
  while (static_cast<int8_t>(c->next) < static_cast<int8_t>(c->count) && count < 256) {
    int32_t v = 0;
    c = VMgetArgs(c, &v);
    values[count++] = v;
  }
  for (int i = 0; i < count; ++i) {
    // The sum is 64-bit so that a base near the int32_t limit can't overflow. Registers out of
    // range are skipped one by one: base -1 with three values stores the second in register 0 and
    // the third in register 1.
    int64_t n = static_cast<int64_t>(base) + i;
    if (n >= 0 && n < kRegCount) Reg[n] = values[i];
  }
  return c;
}

void StoreStringReg(int n, const char* text) {
  // The size is the text plus its NUL, rounded up to units of four bytes: length 3 gives 1, length
  // 4 gives 2.
  int length = static_cast<int>(std::strlen(text));
  RegStrStore(n, (length + 4) / 4, text, length + 1);
}

}  // namespace

void VMEnterScript(int id, VMPos pos) {
  const ScrSlot* s = ScrSlotGet(id);
  // Without a character record only the globals below carry the move.
  if (CurChr) {
    CopyName(CurChr->scriptName, s ? s->fileName : kNoName);
    CurChr->scriptId = id;
  }
  CurScriptId = id;
  VMJumpPc = pos;
  VMStatus |= kVMJump;
}

VMPos TaskSetLabel(int task, const char* file, const char* label) {
  if (task < 0 || task >= kChrCount || !ChrTable[task]) return 0;
  // Script and label are both resolved before the record is touched, since the memset below can't
  // be undone.
  int id = ScrLoad(file);
  if (!id) return 0;
  VMPos pos = LabelFind(id, label, 1);
  if (!pos) return 0;
  ChrRec* c = ChrTable[task];
  std::memset(c, 0, sizeof *c);
  TextCopyCut(c->scriptName, kChrScriptNameMax, file);
  c->scriptId = id;
  c->codePos = pos;
  // For the running task the globals must follow the record. The jump status is not raised here;
  // ExtJump does that itself after success.
  if (task == CurTask) {
    TextCopyCut(CurScriptName, kCurScriptNameSize, file);
    CurScriptId = id;
    VMJumpPc = pos;
  }
  return pos;
}

VMPos TaskCallExt(int task, const char* file, const char* label) {
  if (task < 0 || task >= kChrCount || !ChrTable[task]) return 0;
  const int stack = TaskStackIndex(task);
  if (StackFull(stack)) return 0;
  const bool running = task == CurTask;
  ChrRec* c = ChrTable[task];
  // The caller's name and position are copied before ExtLabelFind loads the target, so the entry
  // pushed later doesn't depend on what the load does to the script slots.
  char caller[kChrScriptNameMax];
  const int callerId = running ? CurScriptId : c->scriptId;
  TextCopyCut(caller, sizeof caller, LoadedName(callerId));
  // The running task resumes after its current command; another task resumes where its record says
  // it stands.
  const VMPos back = running ? VMNextPc : c->codePos;

  char name[kFileOperandSize];
  TextCopyCut(name, kFileOperandSize - 4, file);
  PathCutExt(name);  // only a '.' after the last separator is an extension
  PathFixSep(name);
  std::strcat(name, ".qvs");
  if (running) TextCopyCut(CurScriptName, kCurScriptNameSize, name);
  int id = 0;
  VMPos pos = ExtLabelFind(&id, name, label, 1);
  if (!pos) return 0;
  Push(stack, callerId, caller, PosOffset(back));
  TextCopyCut(c->scriptName, kChrScriptNameMax, ScrSlotGet(id)->fileName);
  c->scriptId = id;
  if (running) {
    VMJumpPc = pos;
    CurScriptId = id;
  } else {
    c->codePos = pos;
  }
  return pos;
}

ArgCursor* Connect(ArgCursor* c) {
  char file[kFileOperandSize] = "";
  c = VMgetArgs(c, VMStrArg{file, sizeof file});
  char name[kFileOperandSize];
  TextCopyCut(name, kFileOperandSize - 4, file);
  PathFixSep(name);
  // Copied before the extension is added, so here CurScriptName holds the name without ".qvs",
  // unlike after ExtCall.
  TextCopyCut(CurScriptName, kCurScriptNameSize, name);
  std::strcat(name, ".qvs");
  int id = ScrLoad(name);
  if (!id) return c;
  // A null label selects the script's first label, or its code start.
  VMPos pos = LabelFind(id, nullptr, 0);
  if (CurTask == kChrMain) {
    Enter(id, pos);
    return c;
  }
  // A character moves the main task and goes on itself.
  ChrRec* m = ChrTable[kChrMain];
  if (!m) return c;
  // Written straight into the main task's record, because Enter would move the running task
  // instead. The position takes effect when the main task next runs from its record.
  m->codePos = pos;
  TextCopyCut(m->scriptName, kChrScriptNameMax, ScrSlotGet(id)->fileName);
  m->scriptId = id;
  m->textPos = 0;
  return c;
}

ArgCursor* Jump(ArgCursor* c) {
  VMLabelArg label;
  c = VMgetLabel(c, &label);
  VMPos pos = VMLabelFind(&label, 1);
  // With no position found, no jump is raised and the task goes on with the following code.
  if (pos) Enter(CurScriptId, pos);
  return c;
}

ArgCursor* ExtJump(ArgCursor* c) {
  char file[kFileOperandSize] = "", label[kLabelOperandSize] = "";
  c = VMgetArgs(c, VMStrArg{file, sizeof file}, VMStrArg{label, sizeof label});
  if (TaskSetLabel(CurTask, file, label)) VMStatus |= kVMJump;
  return c;
}

// Mode 0 raises the event's mask bits in VMPendingWord, mode 1 defines the event, and any other
// value, including an omitted one, clears it. The further operands exist only in mode 1 and are
// read before the event number is checked, which keeps the reading order intact.
ArgCursor* ForceJump(ArgCursor* c) {
  int32_t mode = -1, event = -1;
  c = VMgetArgs(c, &mode, &event);
  int32_t task = 0;
  char file[kFileOperandSize] = "", label[kLabelOperandSize] = "";
  int32_t mask = 0;
  int32_t more[9] = {};
  if (mode == 1) {
    c = VMgetArgs(c, &task, VMStrArg{file, sizeof file}, VMStrArg{label, sizeof label}, &mask);
    c = VMgetInts(c, more);
  }
  if (event < 0 || event >= kForceJumpCount) return c;
  ForceJumpEvent& e = ForceJumpEvt[event];
  if (mode == 0) {
    VMPendingWord |= e.mask;
  } else if (mode == 1) {
    e.task = kChrMain;  // events move the main task, whatever was named
    e.mask = static_cast<uint32_t>(mask);
    std::memcpy(e.unread, more, sizeof e.unread);
    TextCopyCut(e.file, sizeof e.file, file);
    TextCopyCut(e.label, sizeof e.label, label);
  } else {
    std::memset(&e, 0, sizeof e);
  }
  return c;
}

ArgCursor* Call(ArgCursor* c) {
  VMLabelArg label;
  c = VMgetLabel(c, &label);
  const int stack = RunningStack();
  // Tested before the label lookup, so a full stack stops the program even if the label is missing
  // too.
  if (StackFull(stack)) {
    CallStackOver();
    return c;
  }
  // Looked up before the push, so a missing label leaves no stray return entry.
  VMPos pos = VMLabelFind(&label, 1);
  if (!pos) return c;
  Push(stack, CurScriptId, LoadedName(CurScriptId), PosOffset(VMNextPc));
  Enter(CurScriptId, pos);
  return c;
}

namespace {

void ExtCallTo(const char* file, const char* label) {
  char name[kFileOperandSize];
  ScriptFileName(name, file);
  TextCopyCut(CurScriptName, kCurScriptNameSize, name);
  int id = 0;
  VMPos pos = ExtLabelFind(&id, name, label, 1);
  if (!pos) return;
  // Must come before Enter, which replaces the CurScriptId that the return entry is built from.
  PushReturn();
  Enter(id, pos);
}

}  // namespace

ArgCursor* ExtCall(ArgCursor* c) {
  char file[kFileOperandSize] = "", label[kLabelOperandSize] = "";
  c = VMgetArgs(c, VMStrArg{file, sizeof file}, VMStrArg{label, sizeof label});
  if (StackFull(RunningStack())) {
    CallStackOver();
    return c;
  }
  ExtCallTo(file, label);
  return c;
}

ArgCursor* Return(ArgCursor* c) {
  const int stack = RunningStack();
  if (CallStackDepth[stack] == 0) {
    VMFaultBox("Call stack under.\n");
    VMStatus |= kVMFatal;
    return c;
  }
  // The entry is given up here, so it stays popped even if its script can't be found below.
  const uint32_t depth = --CallStackDepth[stack];
  const CallStackEntry& e = CallStack[stack][depth];
  // Zeroed because CopyName also reads the destination and keeps its bytes after the NUL.
  char name[kChrScriptNameMax] = {};
  CopyName(name, e.scriptName);
  const uint32_t offset = e.offset;
  const int hint = ReturnSlotHint[stack][depth];
  const char* resumed = name;
  // Cheapest way first: the hinted slot, then for a possibly cut name a loaded script beginning
  // with it, and last a load from file. Id 0 means not found at each step.
  int id = ScrSlotTouch(hint, name);
  // A name filling all 31 bytes may have been cut on the push, so it can't be relied on as a file
  // name.
  const bool full = std::strlen(name) == kChrScriptNameMax - 1;
  if (!id && full) {
    // The entry may hold only the start of a longer name: the loaded script
    // that name began.
    id = ScrSlotFindCut(hint, name, kChrScriptNameMax - 1);
    if (id) resumed = LoadedName(id);
  }
  if (!id) id = ScrLoad(name);
  if (!id && full) {
    char text[kChrScriptNameMax + 96];
    std::snprintf(text, sizeof text, "Return: the calling script %s... is no longer loaded and its name is too long.\n",
                  name);
    VMFaultBox(text);
  }
  if (!id) return c;
  TextCopyCut(CurScriptName, kCurScriptNameSize, resumed);
  Enter(id, VMPosFromOffset(offset));
  return c;
}

ArgCursor* ClrRet(ArgCursor* c) {
  // Empties the stacks of all tasks, not just the running one's. The entries stay in memory, but a
  // depth of 0 makes them unreachable for Return.
  std::memset(CallStackDepth, 0, sizeof CallStackDepth);
  return c;
}

ArgCursor* GetLabel(ArgCursor* c) {
  char label[kLabelOperandSize] = "";
  int32_t nameReg = -1, posReg = -1;
  c = VMgetArgs(c, VMStrArg{label, sizeof label}, &nameReg, &posReg);
  // Looked up without a report: a missing label is an ordinary answer here, given as -1 in the
  // position register, with the name register left alone.
  VMPos pos = LabelFind(CurScriptId, label, 0);
  if (pos) {
    if (nameReg >= 0) StoreStringReg(nameReg, LoadedName(CurScriptId));
    if (posReg >= 0 && posReg < kRegCount) Reg[posReg] = static_cast<int32_t>(VMPosToOffset(pos));
  } else if (posReg >= 0 && posReg < kRegCount) {
    Reg[posReg] = -1;
  }
  return c;
}

ArgCursor* GetExtLabel(ArgCursor* c) {
  char file[kFileOperandSize] = "", label[kLabelOperandSize] = "";
  int32_t posReg = -1;
  c = VMgetArgs(c, VMStrArg{file, sizeof file}, VMStrArg{label, sizeof label}, &posReg);
  char name[kFileOperandSize];
  ScriptFileName(name, file);
  // May load the file, but the running task, its stack and CurScriptName stay as they are. The
  // offset stored has the form CallPush takes.
  VMPos pos = ExtLabelFind(nullptr, name, label, 0);
  if (posReg >= 0 && posReg < kRegCount) Reg[posReg] = pos ? static_cast<int32_t>(VMPosToOffset(pos)) : -1;
  return c;
}

ArgCursor* CallSub(ArgCursor* c) {
  VMLabelArg label;
  // The label is read into its own buffer first, then the arguments are stored. They stay in the
  // registers even if the call below doesn't take place.
  CopyArguments(VMgetLabel(c, &label));
  // Unlike in Call, a full stack is only logged and the task goes on without the call.
  if (StackFull(RunningStack())) {
    DebugPrintf(-1, 0, "CallSub stack overflow in [%s].\n", CurScriptName);
    return c;
  }
  VMPos pos = VMLabelFind(&label, 1);
  if (!pos) return c;
  PushReturn();
  Enter(CurScriptId, pos);
  return c;
}

ArgCursor* ExtCallSub(ArgCursor* c) {
  char file[kFileOperandSize] = "", label[kLabelOperandSize] = "";
  CopyArguments(VMgetArgs(c, VMStrArg{file, sizeof file}, VMStrArg{label, sizeof label}));
  if (StackFull(RunningStack())) {
    DebugPrintf(-1, 0, "ExtCallSub stack overflow in [%s].\n", CurScriptName);
    return c;
  }
  ExtCallTo(file, label);
  return c;
}

// A positive count drops that many entries and reports the last one dropped; a negative count
// reports the same entry without dropping any; 0 reports the depth alone. At depth 5, count 2
// leaves depth 3 and reports entry 3, while count -2 keeps depth 5 and also reports entry 3. Both
// stop at the bottom of the stack.
ArgCursor* CallPop(ArgCursor* c) {
  int32_t count = 1, depthReg = -1, nameReg = -1, offsetReg = -1;
  c = VMgetArgs(c, &count, &depthReg, &nameReg, &offsetReg);
  const int stack = RunningStack();
  int64_t depth = CallStackDepth[stack];
  int64_t index = 0;
  if (count > 0) {
    depth = std::max<int64_t>(depth - count, 0);
    CallStackDepth[stack] = static_cast<uint32_t>(depth);
    index = depth;
  } else if (count < 0) {
    index = std::max<int64_t>(depth + count, 0);
  }
  if (depthReg >= 0 && depthReg < kRegCount) Reg[depthReg] = static_cast<int32_t>(depth);
  if (count == 0 || index >= kCallStackDepth) return c;
  // Still readable after the pop, which lowers the depth but doesn't clear the entry.
  const CallStackEntry& e = CallStack[stack][index];
  if (nameReg >= 0) {
    char name[kChrScriptNameMax];
    TextCopyCut(name, sizeof name, e.scriptName);
    StoreStringReg(nameReg, name);
  }
  if (offsetReg >= 0 && offsetReg < kRegCount) Reg[offsetReg] = static_cast<int32_t>(e.offset);
  return c;
}

ArgCursor* CallPush(ArgCursor* c) {
  char file[kFileOperandSize] = "";
  int32_t offset = 0;
  c = VMgetArgs(c, VMStrArg{file, sizeof file}, &offset);
  char name[kFileOperandSize];
  ScriptFileName(name, file);
  int id = ScrLoad(name);
  if (!id) return c;
  // Pushes the name the script was loaded under, as calls do, rather than the operand, so Return
  // can match it to the slot. The offset goes in unconverted.
  Push(RunningStack(), id, LoadedName(id), static_cast<uint32_t>(offset));
  return c;
}

void JumpsBindCommands() {
  CmdBindRun("Connect", Connect);
  CmdBindRun("Jump", Jump);
  CmdBindRun("ExtJump", ExtJump);
  CmdBindRun("ForceJump", ForceJump);
  CmdBindRun("Call", Call);
  CmdBindRun("ExtCall", ExtCall);
  CmdBindRun("Return", Return);
  CmdBindRun("ClrRet", ClrRet);
  CmdBindRun("GetLabel", GetLabel);
  CmdBindRun("GetExtLabel", GetExtLabel);
  CmdBindRun("CallSub", CallSub);
  CmdBindRun("ExtCallSub", ExtCallSub);
  CmdBindRun("CallPop", CallPop);
  CmdBindRun("CallPush", CallPush);
}

void JumpsReset() {
  CurScriptName[0] = '\0';
  // Hints may be reset freely, as they only shorten the search in Return.
  std::memset(ReturnSlotHint, 0, sizeof ReturnSlotHint);
}
