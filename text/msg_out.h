// Message output: typing a run of text into the bound window one unit at a
// time against the window's per-character delay (or all at once), and the
// escapes that steer timing and waiting: \TextWait(, \w, \r, \t, \tk, the
// page wait \p with its key-wait icon, and \WaitPos(.
#pragma once

#include <cstdint>

#include "script/command_table.h"

struct MsgWinRec;

// Bytes of the text unit at p with at most `room` bytes readable: '#' or a
// backslash with the byte after it, a CP932 pair, else one byte; 0 at the end.
int32_t MsgTextUnitLength(const uint8_t* p, int32_t room);

// The input tests the waits share.
bool MsgSkipHeldActive();  // the skip-while-held key is enabled and reported this frame
bool MsgPageKeyEnabled();
bool MsgPageKeyActive();
// Whether the window's text is typed out unit by unit now: a delay above 0,
// the skip-while-held key not active, not instant, not skipping, not seeking.
bool MsgTextTimed(const MsgWinRec* win);

ArgCursor* MsgOutRun(ArgCursor* cursor);
ArgCursor* TextWaitRun(ArgCursor* cursor);  // \TextWait(
ArgCursor* InstantOnRun(ArgCursor* cursor);  // \w
ArgCursor* InstantOffRun(ArgCursor* cursor); // \r
ArgCursor* TextPauseRun(ArgCursor* cursor);  // \t
ArgCursor* TextPauseKeyRun(ArgCursor* cursor);  // \tk
ArgCursor* PageWaitRun(ArgCursor* cursor);   // \p
ArgCursor* WaitPosRun(ArgCursor* cursor);    // \WaitPos(
void MsgOutBindCommands();
