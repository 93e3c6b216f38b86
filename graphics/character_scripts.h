// Starting and stopping the scripts of characters, and showing or hiding
// whole redraw groups with each character's three-deep stack of saved states.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int kShowStackDepth = 3;

// For every character 0-1499 in the group (which 0: outMask & mask, 1:
// inMask & mask, other: every character): show > 0 shows, 0 hides, < 0 pops
// the saved state; save pushes the state it had before (a full stack saves
// nothing). A changed state marks the character for redraw.
void ChrShowGroupMask(int32_t which, uint32_t mask, int32_t show, int32_t save);

ArgCursor* CAnimeRun(ArgCursor* cursor);
ArgCursor* CAnimeBRun(ArgCursor* cursor);
ArgCursor* CExtAnimeRun(ArgCursor* cursor);
ArgCursor* CExtAnimeBRun(ArgCursor* cursor);
ArgCursor* CAStopRun(ArgCursor* cursor);
ArgCursor* CShowGroupRun(ArgCursor* cursor);

void CharacterScriptBindCommands();  // binds the commands above into the command table
