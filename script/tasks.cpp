/*
 * Keeps the character records and the run list, and runs one frame of all tasks. Call stacks are
 * indexed by run-list position, so starting or stopping a script must keep the list and the stacks
 * in step. VMframe first handles a pending load and forced jumps, then runs the main task, then
 * the listed ones, setting CurTask, CurChr and CurScriptId before each VMrun. VMInit must come
 * before VMstartMain, which needs the main task's record.
 */
#include "script/tasks.h"

#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "files/text_copy.h"
#include "saves/load.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/jumps.h"
#include "script/path_separator.h"
#include "script/script_cache.h"
#include "text/fonts.h"

ChrRec* ChrTable[kChrCount];
int32_t RunList[kRunListMax];
int32_t RunListCount;
CallStackEntry CallStack[kCallStackCount][kCallStackDepth];
uint32_t CallStackDepth[kCallStackCount];
int32_t CurTask;
ChrRec* CurChr;
int32_t CurScriptId;
uint32_t VMPendingWord;
ForceJumpEvent ForceJumpEvt[kForceJumpCount];
ScrHashTbl ScrSymbolTable;

namespace {

// Task records keep at most 31 bytes of a script name.
void CopyScriptName(char* out, const char* name) { TextCopyCut(out, kChrScriptNameMax, name); }

int RunListIndex(int n) {
  for (int i = 0; i < RunListCount; ++i) {
    if (RunList[i] == n) return i;
  }
  return -1;
}

void EmptyStack(int index) {
  std::memset(CallStack[index], 0, sizeof CallStack[index]);
  CallStackDepth[index] = 0;
}

// Closes the gap so that start order is kept, and moves each later call stack along with its task.
// Removing index 0 from {5, 9, 12} gives {9, 12}, and the stack of 9 moves from 1 to 0. An index
// obtained before a removal may therefore name another task afterwards.
void RunListRemove(int index) {
  for (int i = index; i + 1 < RunListCount; ++i) {
    RunList[i] = RunList[i + 1];
    std::memcpy(CallStack[i], CallStack[i + 1], sizeof CallStack[i]);
    CallStackDepth[i] = CallStackDepth[i + 1];
  }
  --RunListCount;
  RunList[RunListCount] = 0;
  // Clears the copy that the shift left behind in the vacated last position.
  EmptyStack(RunListCount);
}

}  // namespace

int TaskStackIndex(int task) {
  int i = RunListIndex(task);
  // kRunListMax is one past the last list position, which makes it the index of the main task's
  // stack.
  return i >= 0 ? i : kRunListMax;
}

ChrRec* ChrAlloc(int n) {
  if (n < 0 || n >= kChrCount) return nullptr;
  // The old record goes first, so a failed allocation leaves the entry null. calloc zeroes the
  // rest, so the new record has no script and no position.
  ChrFree(n);
  auto* c = static_cast<ChrRec*>(std::calloc(1, sizeof(ChrRec)));
  if (!c) return nullptr;
  c->dstSurf = 1001;
  c->outMask = 0xFFFFFFFFu;
  c->inMask = 0xFFFFFFFFu;
  c->drawBits = 0x10003;
  c->zoom = 1.0f;
  c->scaleX = c->scaleY = c->scaleZ = 1.0f;
  c->brightness = 255;
  c->level = 255;
  c->colourKey = 0xFFFFFF;
  ChrTable[n] = c;
  return c;
}

void ChrFree(int n) {
  if (n < 0 || n >= kChrCount || !ChrTable[n]) return;
  // Must run while the record is still in ChrTable: ChrStopScript skips null entries and would
  // leave n on the run list.
  ChrStopScript(n);
  if (CurChr == ChrTable[n]) CurChr = nullptr;  // a task freeing itself must not be written to later
  std::free(ChrTable[n]);
  ChrTable[n] = nullptr;
}

void ChrStartScript(int n, const char* scriptName, VMPos pos) {
  if (n < 0 || n >= kChrMain || !ChrTable[n] || pos == 0) return;
  int index = RunListIndex(n);
  if (index < 0) {
    // A full list refuses the start before the record is touched.
    if (RunListCount >= kRunListMax) return;
    index = RunListCount++;
    RunList[index] = n;
  }
  ChrRec* c = ChrTable[n];
  CopyScriptName(c->scriptName, scriptName);
  // The id comes from CurScriptId, not from the name, so a caller must set it to the script that
  // pos belongs to.
  c->scriptId = CurScriptId;
  c->codePos = pos;
  // A restarted task keeps its place in the list but loses its pending returns.
  EmptyStack(index);
}

VMPos ChrStartScriptExt(int n, const char* file, const char* label, int report) {
  char name[kScrNameMax];
  // At most 255 bytes are kept, which leaves room for ".qvs" and the NUL in the 260. strncpy does
  // not terminate a name that long, hence the next line.
  std::strncpy(name, file ? file : "", kScrNameMax - 5);
  name[kScrNameMax - 5] = '\0';
  PathCutExt(name);
  PathFixSep(name);
  std::strcat(name, ".qvs");
  int id = 0;
  VMPos pos = ExtLabelFind(&id, name, label, report);
  if (!pos) return 0;
  // ChrStartScript reads CurScriptId, so it is swapped for the call and then restored for the
  // running task.
  int saved = CurScriptId;
  CurScriptId = id;
  ChrStartScript(n, name, pos);
  CurScriptId = saved;
  return pos;
}

void ChrStopScript(int n) {
  int first = n, last = n;
  // -1 leaves the main task alone; it is stopped only when named by its own number.
  if (n == -1) {
    first = 0;
    last = kChrMain - 1;
  } else if (n < 0 || n >= kChrCount) {
    return;
  }
  for (int i = first; i <= last; ++i) {
    ChrRec* c = ChrTable[i];
    if (!c) continue;
    c->scriptName[0] = '\0';
    c->scriptId = 0;
    c->codePos = 0;
    // Looked up afresh for each character, since an earlier removal may have shifted the list.
    int index = RunListIndex(i);
    if (index >= 0) RunListRemove(index);
  }
}

int32_t VMInit() {
  CmdBindAll();
  ScrHashInit(&ScrSymbolTable, 8192, 4096);
  if (!ChrAlloc(kChrMain)) return 0;
  ChrTable[kChrMain]->codePos = 0;
  FontBuildAll();
  return 1;
}

int32_t VMShutdown() {
  GlyphSurfFree();
  FontFreeAll();
  ChrFree(kChrMain);
  return 1;
}

int32_t VMstartMain(const char* script) {
  int id = ScrLoad(script);
  // A failed load returns before the main task is changed.
  if (!id) return 0;
  ChrRec* mainTask = ChrTable[kChrMain];
  if (!mainTask) return 0;
  mainTask->codePos = LabelFind(id, nullptr, 0);
  mainTask->textPos = 0;
  mainTask->scriptId = id;
  CurScriptId = id;
  CopyScriptName(mainTask->scriptName, ScrSlotGet(id)->fileName);
  return 1;
}

int32_t VMframe() {
  if (VMPendingWord & kPendingLoad) ILoadExec();

  for (int e = 0; e < kForceJumpCount; ++e) {
    // While a load is still pending the jumps are held back, and their bits stay raised for a
    // later frame.
    if (!(ForceJumpEvt[e].mask & VMPendingWord) || (VMPendingWord & kPendingLoad)) continue;
    char file[sizeof ForceJumpEvt[e].file];
    char label[sizeof ForceJumpEvt[e].label];
    std::memcpy(file, ForceJumpEvt[e].file, sizeof file);
    std::memcpy(label, ForceJumpEvt[e].label, sizeof label);
    file[sizeof file - 1] = '\0';
    label[sizeof label - 1] = '\0';
    TaskSetLabel(ForceJumpEvt[e].task, file, label);
    // Clears all bits of the mask, so of two events that share a raised bit only the first jumps.
    VMPendingWord &= ~ForceJumpEvt[e].mask;
  }

  ChrRec* mainTask = ChrTable[kChrMain];
  if (!mainTask) return 1;
  CurTask = kChrMain;
  CurChr = mainTask;
  CurScriptId = mainTask->scriptId;
  uint32_t status = 0;
  VMPos p = VMrun(mainTask->codePos, &status);
  // The end of the main task ends the program, whereas a listed task that ends only leaves the
  // list.
  if (!EngineActive || (status & (kVMFatal | kVMEnded))) return 1;
  // The table is read again because the run may have freed or replaced the record.
  if (ChrTable[kChrMain]) ChrTable[kChrMain]->codePos = p;

  int i = 0;
  // The count is read on each turn, so a task started during the loop still runs in this frame: if
  // 3 in {3, 7} starts 9, then 9 runs after 7.
  while (i < RunListCount) {
    int n = RunList[i];
    CurTask = n;
    CurChr = ChrTable[n];
    CurScriptId = CurChr ? CurChr->scriptId : 0;
    p = VMrun(CurChr ? CurChr->codePos : 0, &status);
    if (!EngineActive || (status & kVMFatal)) return 1;
    if (status & kVMEnded) {
      // The task has left the list, so entry i is the next task. One that
      // claims to have ended but is still listed is stopped, or it would run forever.
      if (i < RunListCount && RunList[i] == n) ChrStopScript(n);
      continue;
    }
    // A task that stopped without saying so keeps its null position.
    if (RunListIndex(n) >= 0) ChrTable[n]->codePos = p;
    ++i;
  }
  return 0;
}

void TasksReset() {
  for (int n = 0; n < kChrCount; ++n) {
    // Freed without ChrStopScript, since the list and the stacks are wiped whole just below.
    std::free(ChrTable[n]);
    ChrTable[n] = nullptr;
  }
  std::memset(RunList, 0, sizeof RunList);
  RunListCount = 0;
  std::memset(CallStack, 0, sizeof CallStack);
  std::memset(CallStackDepth, 0, sizeof CallStackDepth);
  CurTask = 0;
  CurChr = nullptr;
  CurScriptId = 0;
  VMPendingWord = 0;
  std::memset(ForceJumpEvt, 0, sizeof ForceJumpEvt);
  ScrHashFree(&ScrSymbolTable);
}
