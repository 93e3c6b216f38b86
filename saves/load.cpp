#include "saves/load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/byte_order.h"
#include "files/text_copy.h"
#include "saves/save_slots.h"
#include "saves/snapshot.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/path_separator.h"
#include "script/script_cache.h"
#include "script/tasks.h"
#include "sim/autodb.h"
#include "sim/chips.h"

int32_t LoadRequestSlot = 0;
char LoadCallScript[256];
char LoadCallLabel[256];

namespace {

constexpr int kMainStack = kCallStackCount - 1;

void Post(int32_t slot) {
  if (slot >= 0) {
    LoadRequestSlot = slot & 0xFFFFFF;
    VMPendingWord |= kPendingLoad;
  } else {
    VMPendingWord &= ~kPendingLoad;
    VMPendingWord |= kPendingSysRequest;
  }
}

// The load-call script as a file name: separators made backslashes, ".qvs" appended.
void CallFile(char* out, int size) {
  std::snprintf(out, size_t(size), "%s", LoadCallScript);
  PathCutExt(out);
  PathFixSep(out);
  const size_t n = std::strlen(out);
  if (n + 5 <= size_t(size)) std::memcpy(out + n, ".qvs", 5);
}

// Where the loaded game goes on first, when the load-call label is set: the
// resumed page becomes the return of a call to that label.
int EnterLoadCall() {
  if (!LoadCallLabel[0]) return 1;
  ChrRec* mainTask = ChrTable[kChrMain];
  char file[256];
  CallFile(file, sizeof file);
  int id = 0;
  const VMPos pos = ExtLabelFind(&id, file, LoadCallLabel, 1);
  LoadCallScript[0] = LoadCallLabel[0] = 0;
  if (!pos) return 0;
  uint32_t& depth = CallStackDepth[kMainStack];
  if (depth < uint32_t(kCallStackDepth)) {
    const ScrSlot* resumed = ScrSlotGet(mainTask->scriptId);
    TextCopyCut(CallStack[kMainStack][depth].scriptName, kChrScriptNameMax, resumed ? resumed->loadedName : "");
    CallStack[kMainStack][depth].offset = VMPosToOffset(mainTask->codePos);
    ++depth;
  }
  mainTask->scriptId = id;
  mainTask->codePos = pos;
  TextCopyCut(mainTask->scriptName, kChrScriptNameMax, ScrSlotGet(id)->fileName);
  CurScriptId = id;
  return 1;
}

}  // namespace

int32_t ILoadFromBlock(const uint8_t* snapshot) {
  SnapImage* image = SnapImageNew();
  if (!image) {
    std::fprintf(stderr, "qex: no memory to load the saved game\n");
    return 0;
  }
  int ok = SnapDecode(snapshot, image);
  if (ok && LoadCallLabel[0]) {
    // The label is looked for before anything is torn down.
    char file[256];
    CallFile(file, sizeof file);
    int id = 0;
    if (!ExtLabelFind(&id, file, LoadCallLabel, 0)) {
      std::fprintf(stderr, "qex: the saved game cannot be restored: label %s not found in %s\n", LoadCallLabel, file);
      ok = 0;
    }
  }
  if (ok) {
    // Every chip goes with the characters it drew through; the restore makes
    // the saved emitter again.
    ChipRecFree(0);
    ok = SnapRestore(*image);
  }
  SnapImageFree(image);
  if (!ok) return 0;
  if (!EnterLoadCall()) return 0;
  SnapFinishRestore();
  // Slots that hold further on end their current step, then every slot takes
  // one step, so the page shows the animation where it was.
  AutoDBFinishForLoad();
  AutoDBUpdate(0, -1);
  return 1;
}

int32_t ILoadExec() {
  VMPendingWord &= ~kPendingLoad;
  const int32_t slot = LoadRequestSlot;
  if (slot & kSlotNoFile) return 0;
  uint8_t* buffer = static_cast<uint8_t*>(std::calloc(kSlotFileSize, 1));
  char path[kSavePathMax] = "";
  IFilePath(path, nullptr, slot, 0);
  if (!buffer || !SaveSlotRead(slot, buffer)) {
    std::fprintf(stderr, "qex: cannot load slot %d: %s is missing or damaged\n", int(slot), path[0] ? path : "its file");
    SaveTimeTable[slot & 0xFF].month = 0;
    std::free(buffer);
    return 0;
  }
  const uint8_t* t = buffer + 4;
  const SaveTime time{LoadLe16(t), LoadLe16(t + 2), 0, LoadLe16(t + 4), LoadLe16(t + 6), LoadLe16(t + 8), LoadLe16(t + 10), 0};
  const int32_t ok = ILoadFromBlock(buffer + kSlotSnapshotOffset);
  if (ok) SaveTimeTable[slot & 0xFF] = time;
  std::free(buffer);
  return ok;
}

ArgCursor* ILoad(ArgCursor* c) {
  int32_t slot = 0;
  c = VMgetArgs(c, &slot);
  if (VMSeekGuard()) return c;
  LoadCallScript[0] = LoadCallLabel[0] = 0;
  Post(slot);
  return c;
}

ArgCursor* ILoadCall(ArgCursor* c) {
  int32_t slot = 0;
  char script[256] = "", label[256] = "";
  c = VMgetArgs(c, &slot, VMStrArg{script, sizeof script}, VMStrArg{label, sizeof label});
  if (VMSeekGuard()) return c;
  if (!script[0]) {
    const ScrSlot* running = ScrSlotGet(CurScriptId);
    TextCopyCut(script, sizeof script, running ? running->loadedName : "");
  }
  std::memcpy(LoadCallScript, script, sizeof script);
  std::memcpy(LoadCallLabel, label, sizeof label);
  Post(slot);
  return c;
}

void LoadBindCommands() {
  CmdBindRun("ILoad", ILoad);
  CmdBindRun("ILoadCall", ILoadCall);
}

void LoadReset() {
  LoadRequestSlot = 0;
  LoadCallScript[0] = LoadCallLabel[0] = 0;
}
