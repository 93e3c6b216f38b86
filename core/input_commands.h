// The scripts' key, mouse and cursor commands.
#pragma once

#include "script/command_table.h"

ArgCursor* KeyJumpRun(ArgCursor* cursor);     // jump to a label when action bits are pressed or down
ArgCursor* KeyStsGetRun(ArgCursor* cursor);   // an action word into a register
ArgCursor* KeyStsSetRun(ArgCursor* cursor);   // change an action word
ArgCursor* KeyMouseRun(ArgCursor* cursor);    // the key-driven cursor on or off
ArgCursor* KeyResetRun(ArgCursor* cursor);    // repeat timers and action words back to rest
ArgCursor* MouseRun(ArgCursor* cursor);       // cursor mode or forced showing, and its file
ArgCursor* MPosRun(ArgCursor* cursor);        // move the pointer
ArgCursor* MClipRun(ArgCursor* cursor);       // keep the pointer in a rectangle (full screen)
ArgCursor* MouseResetRun(ArgCursor* cursor);  // no cursor at all
ArgCursor* CurCtrlRun(ArgCursor* cursor);     // cursor pictures and the software cursor's cells

void InputBindCommands();  // binds the ten run handlers
