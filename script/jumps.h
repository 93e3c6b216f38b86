// Jumps, calls and call stacks: the commands that move a task through its
// scripts, and the two operations other tasks' control uses (forced and
// reserved jumps). Return entries keep script names, never cache ids, so a
// script evicted meanwhile is simply loaded again on return.
#pragma once

#include "script/command_table.h"
#include "script/script_image.h"

constexpr int kCurScriptNameSize = 260;
// The script file the last cross-file transfer of the running task went to.
extern char CurScriptName[kCurScriptNameSize];

// Points task n at a label of a file; the position, or 0 when either is missing
// (nothing changes then). Clears the task's whole record first.
VMPos TaskSetLabel(int task, const char* file, const char* label);
// Calls a label of a file for task n (its return pushed on n's stack); the
// position, or 0 when the stack is full or the label is missing. Sets no status.
VMPos TaskCallExt(int task, const char* file, const char* label);

// The running task goes on at pos of script id, as a jump does: its record
// takes the script's name and id, and the jump status is raised.
void VMEnterScript(int id, VMPos pos);

ArgCursor* Connect(ArgCursor* cursor);
ArgCursor* Jump(ArgCursor* cursor);
ArgCursor* ExtJump(ArgCursor* cursor);
ArgCursor* ForceJump(ArgCursor* cursor);
ArgCursor* Call(ArgCursor* cursor);
ArgCursor* ExtCall(ArgCursor* cursor);
ArgCursor* Return(ArgCursor* cursor);
ArgCursor* ClrRet(ArgCursor* cursor);
ArgCursor* GetLabel(ArgCursor* cursor);
ArgCursor* GetExtLabel(ArgCursor* cursor);
ArgCursor* CallSub(ArgCursor* cursor);
ArgCursor* ExtCallSub(ArgCursor* cursor);
ArgCursor* CallPop(ArgCursor* cursor);
ArgCursor* CallPush(ArgCursor* cursor);

void JumpsBindCommands();
void JumpsReset();  // CurScriptName empty (tests); the stacks belong to TasksReset
