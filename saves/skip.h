// The skip and auto mode word of the message flow, and the replay of a page
// in seek mode.
#pragma once

#include <cstdint>

// Bit 0x2 seek (replay) mode, 0x4 skip while a key is held, 0x8 start guard,
// 0x100 the skip keys may switch skip, 0x400 skip requested, 0x800 skipping,
// 0x1000 one-shot skip, 0x20000 / 0x40000 stop on unread pages / on the
// first unread after read ones, 0x200000 stop at choices, 0x1000000 the auto
// key may switch auto, 0x4000000 auto requested, 0x8000000 auto, 0x10000000
// one-shot auto.
extern uint32_t SkipWord;
constexpr uint32_t kSkipWordStart = 0x1000100;
constexpr uint32_t kSkipSeek = 0x2;
constexpr uint32_t kSkipAndAuto = 0x0C000C00;

// Operation 1 ORs the bits in, 2 clears them, anything else replaces the
// word; then the implied bits follow the skip and auto bits.
void ISkipApply(uint32_t bits, int operation);
// The one-shot ends of a page start, page end or choice: skip and auto
// requested for one page stop, and their keys are dropped for this frame.
void SkipOneShotStops();

struct ChrRec;
// The record of the task that replays a page in seek mode, null when none.
extern ChrRec* SeekChr;
// The replay's message window id, its target (the replay index at which the
// page the backlog asked for is typed; negative: none) and the replay index,
// how many continuation pages the replay has passed.
extern int32_t SeekWindowId;
extern int32_t SeekTargetEntry;
extern int32_t SeekReplayIndex;
