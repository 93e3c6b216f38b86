// The skip and auto mode word of the message flow.
#pragma once

#include <cstdint>

// Bit 0x2 seek (replay) mode, 0x4 skip while a key is held, 0x8 start guard,
// 0x400 skip mode, 0x800 skipping, 0x1000 skip stop request, 0x4000000 auto
// mode, 0x10000000 auto stop request, and the stop-at-unread choices.
extern uint32_t SkipWord;

// Operation 1 ORs the bits in, 2 clears them, anything else replaces the
// word; then the implied bits follow the skip and auto bits.
void ISkipApply(uint32_t bits, int operation);

struct ChrRec;
// The record of the task that replays a page in seek mode, null when none.
extern ChrRec* SeekChr;
// The replay's message window id, its target backlog entry (negative: none)
// and the entry being replayed.
extern int32_t SeekWindowId;
extern int32_t SeekTargetEntry;
extern int32_t SeekReplayIndex;
