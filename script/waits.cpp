/*
 * Holds script tasks back for a number of frames, lets a script reserve a jump or call for a task,
 * and answers small queries into registers. ReserveJump keeps at most one reservation per task;
 * WaitR takes the running task's reservation if there is one and otherwise waits as Wait does. The
 * waits act through shared interpreter state: the counter in CurChr and the bits of VMStatus.
 */
#include "script/waits.h"

#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "files/file.h"
#include "files/file_kind.h"
#include "core/timer.h"
#include "script/interpreter.h"
#include "script/jumps.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "script/tasks.h"

ReserveJumpRec ReserveJumpTbl[kReserveJumpCount];

namespace {

AppTimerRec StopwatchTimer;
bool StopwatchMade = false;

// The main task is named -1 by scripts and 1500 in the table.
uint32_t ReserveTask(int32_t task) { return static_cast<uint32_t>(task == -1 ? kChrMain : task); }

// The kind test matters because a zeroed record has task 0 and would otherwise match a lookup for
// task 0.
ReserveJumpRec* ReservationOf(uint32_t task) {
  for (ReserveJumpRec& r : ReserveJumpTbl) {
    if (r.kind != 0 && r.task == task) return &r;
  }
  return nullptr;
}

// Steps 2 and 3 of a wait on the running task's counter.
void WaitFrames(int32_t n) {
  if (!CurChr) return;
  int32_t& ms = CurChr->waitMs;
  // A counter below 1 marks the first pass, which loads the full time; later passes subtract one
  // step. With FrameStep 16 and n = 3 the counter reads 48, 32, 16, 0: three passes wait and the
  // fourth goes on. An n of 0 does not wait, and a negative n drops a countdown in progress.
  if (n < 0) {
    ms = 0;
  } else if (ms < 1) {
    ms = static_cast<int32_t>(static_cast<uint32_t>(FrameStep) * static_cast<uint32_t>(n));
  } else {
    ms = static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(FrameStep));
  }
  if (ms > 0) VMStatus |= kVMWait;
}

}  // namespace

ArgCursor* ReserveJump(ArgCursor* c) {
  int32_t kind = -1, task = -1;
  c = VMgetArgs(c, &kind, &task);
  // Read one byte more than each field holds, so that a name that does not fit shows.
  char file[kReserveFileSize + 1] = "", label[kReserveLabelSize + 1] = "";
  if (kind == 1 || kind == 2) c = VMgetArgs(c, VMStrArg{file, sizeof file}, VMStrArg{label, sizeof label});

  if (kind == 0) {
    if (task == -2) {
      std::memset(ReserveJumpTbl, 0, sizeof ReserveJumpTbl);
    } else if (ReserveJumpRec* r = ReservationOf(ReserveTask(task))) {
      std::memset(r, 0, sizeof *r);
    }
    return c;
  }
  if (kind != 1 && kind != 2) return c;
  if (!file[0]) {
    // The script the running task is in now.
    const ScrSlot* s = ScrSlotGet(CurScriptId);
    size_t n = s ? strnlen(s->fileName, sizeof file) : 0;
    if (n) std::memcpy(file, s->fileName, n);
    file[n] = '\0';
  }
  // Names that do not fit their fields are refused, never cut or overflowed.
  if (std::strlen(file) >= static_cast<size_t>(kReserveFileSize) ||
      std::strlen(label) >= static_cast<size_t>(kReserveLabelSize))
    return c;
  const uint32_t who = ReserveTask(task);
  // A task that already has a reservation gets it replaced; otherwise the first free record is
  // used, and a full table drops the request.
  ReserveJumpRec* r = ReservationOf(who);
  if (!r) {
    for (ReserveJumpRec& e : ReserveJumpTbl) {
      if (e.kind == 0) {
        r = &e;
        break;
      }
    }
  }
  if (!r) return c;
  // The zero fill supplies the closing NULs, which the copies below leave out.
  std::memset(r, 0, sizeof *r);
  r->kind = static_cast<uint32_t>(kind);
  r->task = who;
  std::memcpy(r->file, file, std::strlen(file));
  std::memcpy(r->label, label, std::strlen(label));
  return c;
}

ArgCursor* Wait(ArgCursor* c) {
  int32_t n = 0;
  c = VMgetArgs(c, &n);
  // The arguments are read before this test so that the cursor has moved past them either way.
  if (VMSeekGuard()) return c;
  WaitFrames(n);
  return c;
}

ArgCursor* WaitR(ArgCursor* c) {
  int32_t n = 0;
  c = VMgetArgs(c, &n);
  if (VMSeekGuard()) return c;
  if (ReserveJumpRec* r = ReservationOf(static_cast<uint32_t>(CurTask))) {
    // Copied out first because the record is freed before the jump. Once freed it cannot fire
    // twice, and a repeat of this statement reaches WaitFrames.
    char file[kReserveFileSize], label[kReserveLabelSize];
    std::memcpy(file, r->file, sizeof file);
    std::memcpy(label, r->label, sizeof label);
    const uint32_t kind = r->kind;
    std::memset(r, 0, sizeof *r);
    // A reservation that cannot be taken leaves VMJumpPc on this statement,
    // which then runs again and waits.
    if (kind == 1) {
      TaskSetLabel(CurTask, file, label);
    } else {
      TaskCallExt(CurTask, file, label);
    }
    VMStatus |= kVMJump;
    return c;
  }
  WaitFrames(n);
  return c;
}

ArgCursor* SkipReset(ArgCursor* c) {
  if (VMSeekGuard()) return c;
  FrameClockResync();
  return c;
}

ArgCursor* FileExist(ArgCursor* c) {
  int32_t r = -1, mode = 0;
  char kind[64] = "", name[kFileNameMax] = "";
  c = VMgetArgs(c, &r, &mode, VMStrArg{kind, sizeof kind}, VMStrArg{name, sizeof name});
  if (VMSeekGuard()) return c;
  if (r < 0 || r >= kRegCount) return c;
  char path[kFileNameMax];
  uint32_t info = 0;
  int found = FileMakePath(path, sizeof path, &info, name, kind, 0x10100);
  // Mode 1 stores the info word filled in by FileMakePath, other modes a plain 1; a file not found
  // gives 0 in both cases.
  if (mode == 1) {
    Reg[r] = found ? static_cast<int32_t>(info) : 0;
  } else {
    Reg[r] = found ? 1 : 0;
  }
  return c;
}

void DebugTPeriodEnd() { TimerTerm(); }

ArgCursor* DebugT(ArgCursor* c) {
  if (!StopwatchMade) {
    StopwatchMade = true;
    TimerInit(&StopwatchTimer);
    std::atexit(DebugTPeriodEnd);
  }
  int32_t r = -1;
  c = VMgetArgs(c, &r);
  if (VMSeekGuard()) return c;
  if (r < 0 || r >= kRegCount) return c;
  double ms = TimerElapsed(&StopwatchTimer, 0.001);
  // NaN fails this range test too. Converting such values to int32_t would be undefined, so they
  // store 0.
  Reg[r] = (ms >= -2147483648.0 && ms < 2147483648.0) ? static_cast<int32_t>(ms) : 0;
  return c;
}

void WaitsBindCommands() {
  CmdBindRun("ReserveJump", ReserveJump);
  CmdBindRun("Wait", Wait);
  CmdBindRun("WaitR", WaitR);
  CmdBindRun("SkipReset", SkipReset);
  CmdBindRun("FileExist", FileExist);
  CmdBindRun("DebugT", DebugT);
}

void WaitsReset() { std::memset(ReserveJumpTbl, 0, sizeof ReserveJumpTbl); }
