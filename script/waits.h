// Waits, reserved jumps and three small commands (frame-clock resync, file
// test, script stopwatch). A wait counts milliseconds down in the running
// task's record, one frame step per frame, and repeats its statement until done.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int kReserveJumpCount = 51;
constexpr int kReserveFileSize = 32;    // bytes, the NUL included
constexpr int kReserveLabelSize = 256;  // bytes, the NUL included

// A jump (kind 1) or call (kind 2) that a task's next WaitR takes; kind 0 = free.
struct ReserveJumpRec {
  uint32_t kind;
  uint32_t task;  // 1500 = the main task
  char file[kReserveFileSize];
  char label[kReserveLabelSize];
};
static_assert(sizeof(ReserveJumpRec) == 296);
extern ReserveJumpRec ReserveJumpTbl[kReserveJumpCount];

ArgCursor* ReserveJump(ArgCursor* cursor);
ArgCursor* Wait(ArgCursor* cursor);
ArgCursor* WaitR(ArgCursor* cursor);
ArgCursor* SkipReset(ArgCursor* cursor);
ArgCursor* FileExist(ArgCursor* cursor);
ArgCursor* DebugT(ArgCursor* cursor);
void DebugTPeriodEnd();  // gives back the stopwatch's use of the timer resolution (process exit)

void WaitsBindCommands();
void WaitsReset();  // every reservation free (tests)
