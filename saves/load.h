// Loading a saved game: the load commands post a request, and the frame step
// of the virtual machine performs it before any task runs.
#pragma once

#include <cstdint>

struct ArgCursor;

extern int32_t LoadRequestSlot;  // the slot of the posted load
extern char LoadCallScript[256];  // with a label: where the loaded game goes on first
extern char LoadCallLabel[256];

// Performs the load posted in VMPendingWord (kPendingLoad): reads and checks
// the slot file and its snapshot whole, then restores the scene. 1 when the
// game was restored; 0 leaves the running game untouched (one line on stderr),
// or, when a script went missing during the restore, partly rebuilt.
int32_t ILoadExec();
// ILoadExec on a slot image already read and checked.
int32_t ILoadFromBlock(const uint8_t* snapshot);

ArgCursor* ILoad(ArgCursor* cursor);
ArgCursor* ILoadCall(ArgCursor* cursor);
void LoadBindCommands();
void LoadReset();  // no request, no load-call target (tests)
