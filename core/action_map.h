// Action bits: once per logic frame the input tables become five action
// words through a fixed binding table, with two auto-repeat words, two
// suppression rules, the skip and auto key rules, the key-driven cursor and
// the logical cursor position.
#pragma once

#include <cstdint>

constexpr int kActionSets = 2;
constexpr int kActionBits = 32;
constexpr int kActionCodes = 8;

// Two sets of 32 action bits, each bound to up to 8 input codes (0 ends a list).
extern const uint16_t ActionKeyTable[kActionSets][kActionBits][kActionCodes];

struct ActionWordSet {
  uint32_t Pressed;     // a bound input went down this frame
  uint32_t Released;    // went up this frame
  uint32_t Down;        // held now or pressed this frame
  uint32_t Repeat;      // fast auto-repeat
  uint32_t RepeatSlow;  // slow auto-repeat
};
struct MouseWordSet {  // bits 1 left, 2 right, 4 middle, 8 X1, 0x10 X2
  uint32_t Pressed;
  uint32_t Released;
  uint32_t Down;
  uint32_t Repeat;
};

extern ActionWordSet ActionWords;         // after the suppression rules: what everybody reads
extern ActionWordSet ActionWordsRaw;      // the same frame before them
extern ActionWordSet ActionWordsPrev;     // ActionWords of the previous frame
extern ActionWordSet ActionWordsPrevRaw;  // ActionWordsRaw of the previous frame
extern MouseWordSet MouseWords;

struct RepeatTimer {
  int32_t delay;
  int32_t period;
};
// Fast (41, 6), slow (62, 20), mouse (41, 6).
extern RepeatTimer RepeatTimers[3];
extern uint32_t RepeatLastDown[2];  // last Down seen by the fast and the slow timer

struct CursorPoint {
  int32_t x, y;
};
extern CursorPoint CursorPos;     // on the logical 800x600 screen
extern uint32_t KeyCursorMode;    // non-zero: the arrow bits move the cursor

// Virtual key per input code for the asynchronous scan; a top byte of 1 or
// 2 sends the scan to the input tables instead.
extern const uint32_t InputCodeVk[352];

void InputFrame();                                          // the per-frame step
uint32_t ActionWordScan(const uint8_t* table, int set);     // action bits with a non-zero table byte
uint32_t KeyAsyncScan(int set, uint32_t bit_mask, uint32_t key_mask);  // bits whose inputs are down now
void InputResetTriggers(int current, int raw, int previous, int previous_raw);
void DInputResetState();  // repeat timers to their start values, last-seen words cleared

void ActionMapReset();  // everything back to its start state (tests)
