// The surface commands of the scripts: make, load, add and release pictures,
// read sizes and load state, fill and copy, copy single colour channels, set
// the mode word, build cell tables, and steer the loader and the cache. They
// keep SurfNameLog, the picture names each slot holds for the saved games.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int kSurfNameRows = 1000;
constexpr int kSurfNameEntries = 8;
constexpr int kSurfNameEntrySize = 16;
// Per slot 0-999, 8 entries of 16 bytes; a name may run on into the entries after it.
extern char SurfNameLog[kSurfNameRows][kSurfNameEntries][kSurfNameEntrySize];

// Writes the file-name part of path (after the last '\' or ':') at entry k of
// the slot's row, cut to the room left in the row.
void SurfNameLogWrite(int slot, int entry, const char* path);
void SurfNameLogClear(int slot);  // slot < 0: every row

ArgCursor* SInit(ArgCursor* cursor);
ArgCursor* SChk(ArgCursor* cursor);
ArgCursor* SMake(ArgCursor* cursor);
ArgCursor* LoadPic(ArgCursor* cursor);
ArgCursor* SAsyncCtrl(ArgCursor* cursor);
ArgCursor* SSize(ArgCursor* cursor);
ArgCursor* LoadPicAdd(ArgCursor* cursor);
ArgCursor* LoadPicAddA(ArgCursor* cursor);
ArgCursor* SMode(ArgCursor* cursor);
ArgCursor* SErase(ArgCursor* cursor);
ArgCursor* SFillR(ArgCursor* cursor);
ArgCursor* SCopy(ArgCursor* cursor);
ArgCursor* SCopyR(ArgCursor* cursor);
ArgCursor* SCopyRL(ArgCursor* cursor);
ArgCursor* SPrintf(ArgCursor* cursor);
ArgCursor* CellTSet(ArgCursor* cursor);
ArgCursor* CellTReset(ArgCursor* cursor);
ArgCursor* CellI(ArgCursor* cursor);
ArgCursor* SCashCtrl(ArgCursor* cursor);

void SurfBindCommands();
void SurfCommandsReset();  // empty name log and cell builder (tests)
