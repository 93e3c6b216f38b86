// Conditionals, blocks and loops: If and On jump to labels; the block
// statements find their targets in the block records the compiler wrote
// (level, kind, code position, in code order); Loop is a counted jump back.
#pragma once

#include <cstdint>

#include "script/command_table.h"

// The value of the last Switch, one for the whole machine.
extern int32_t SwitchValue;

ArgCursor* If(ArgCursor* cursor);
ArgCursor* On(ArgCursor* cursor);
ArgCursor* If2(ArgCursor* cursor);
ArgCursor* Else(ArgCursor* cursor);
ArgCursor* Switch(ArgCursor* cursor);
ArgCursor* Case(ArgCursor* cursor);
ArgCursor* Continue(ArgCursor* cursor);
ArgCursor* Break(ArgCursor* cursor);
ArgCursor* Loop(ArgCursor* cursor);

void CondBindCommands();
void CondReset();  // switch value 0 (tests)
