/*
 * Turns the input tables into action words once per frame and applies the rules that depend on
 * them. InputFrame drives it: it polls, keeps last frame's words, scans the pressed, released and
 * held tables through ActionKeyTable, adds auto-repeat, saves a raw copy and then suppresses
 * conflicting bits. The skip and auto rules follow, using both those words and a separate scan of
 * what is down at this moment, and change the shared SkipWord. The cursor is updated last, and a
 * position off the screen clears the current words. The binding and virtual key tables are
 * computed at compile time and copied into plain arrays for other code.
 */
#include "core/action_map.h"

#include <array>
#include <cstring>

#include "core/cursor.h"
#include "core/input_devices.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "saves/skip.h"
#include "script/registers.h"
#include "text/message_window.h"

namespace {

using Bindings = std::array<std::array<uint16_t, kActionCodes>, kActionBits>;

// One row per action bit; unused slots are 0, which ends the row. Codes below 0x100 are keyboard
// scan codes, 0x110 to 0x114 mouse buttons, and 0x120 upwards the two controllers. A code may
// stand in several rows: 0x1C sets bits 4, 8 and 27 together.
constexpr Bindings kSet0 = {{
    /* 0 */ {0xCB, 0x4B, 0x120},
    /* 1 */ {0xCD, 0x4D, 0x121},
    /* 2 */ {0xC8, 0x48, 0x122},
    /* 3 */ {0xD0, 0x50, 0x123},
    /* 4 */ {0x1C, 0x9C, 0x39, 0x130, 0x110, 0x2C},
    /* 5 */ {0x52, 0x131, 0x111, 0x2D},
    /* 6 */ {0x3B, 0x138},
    /* 7 */ {0x01, 0x139},
    /* 8 */ {0x1C, 0x9C, 0x39, 0x130, 0x110, 0x2C},
    /* 9 */ {0x01, 0x52, 0x131, 0x111, 0x2D},
    /* 10 */ {0x132, 0x2E},
    /* 11 */ {0x133, 0x1E},
    /* 12 */ {0x113, 0xB5, 0xD2, 0x134, 0x1F},
    /* 13 */ {0x115, 0x4A, 0xD3, 0x135, 0x20},
    /* 14 */ {0x114, 0x37, 0xC7, 0x136, 0x11},
    /* 15 */ {0x112, 0x4E, 0xCF, 0x137, 0x12},
    /* 16 */ {0x110},
    /* 17 */ {0x111},
    /* 18 */ {},
    /* 19 */ {},
    /* 20 */ {},
    /* 21 */ {},
    /* 22 */ {0x11, 0x1D, 0x9D},
    /* 23 */ {0x10, 0x2A, 0x36},
    /* 24 */ {0xD3},
    /* 25 */ {0x0E},
    /* 26 */ {0x112, 0x0F, 0x137},
    /* 27 */ {0x1C, 0x9C},
    /* 28 */ {0x01},
    /* 29 */ {},
    /* 30 */ {0x106, 0xC9, 0x132},
    /* 31 */ {0x107, 0xD1, 0x133},
}};

// The second set: Esc in front of bit 5, and bit 6 on controller button 9 only.
constexpr Bindings MakeSet1() {
  Bindings s = kSet0;
  // Assigning a row replaces all eight slots, so codes to be kept must be listed again.
  s[5] = {0x01, 0x52, 0x131, 0x111, 0x2D};
  s[6] = {0x138};
  return s;
}
constexpr Bindings kSet1 = MakeSet1();

// Codes that get no entry stay 0, which KeyAsyncScan takes as never down. The size 352 is 0x160,
// the end of the second controller's range at 0x140 + 32.
constexpr std::array<uint32_t, 352> MakeInputCodeVk() {
  std::array<uint32_t, 352> vk{};
  // The scan code's virtual key; where several share a scan code the last
  // (the left-hand Shift, Ctrl and Alt keys) wins.
  constexpr uint8_t kVkScan[][2] = {
      {0x03, 0x95}, {0x08, 0x0E}, {0x09, 0x0F}, {0x0D, 0x1C}, {0x10, 0x2A}, {0x11, 0x1D}, {0x12, 0x38},
      {0x14, 0x3A}, {0x15, 0x70}, {0x19, 0x94}, {0x1B, 0x01}, {0x1D, 0x7B}, {0x20, 0x39}, {0x21, 0xC9},
      {0x22, 0xD1}, {0x23, 0xCF}, {0x24, 0xC7}, {0x25, 0xCB}, {0x26, 0xC8}, {0x27, 0xCD}, {0x28, 0xD0},
      {0x2C, 0xB7}, {0x2D, 0xD2}, {0x2E, 0xD3}, {0x30, 0x0B}, {0x31, 0x02}, {0x32, 0x03}, {0x33, 0x04},
      {0x34, 0x05}, {0x35, 0x06}, {0x36, 0x07}, {0x37, 0x08}, {0x38, 0x09}, {0x39, 0x0A}, {0x41, 0x1E},
      {0x42, 0x30}, {0x43, 0x2E}, {0x44, 0x20}, {0x45, 0x12}, {0x46, 0x21}, {0x47, 0x22}, {0x48, 0x23},
      {0x49, 0x17}, {0x4A, 0x24}, {0x4B, 0x25}, {0x4C, 0x26}, {0x4D, 0x32}, {0x4E, 0x31}, {0x4F, 0x18},
      {0x50, 0x19}, {0x51, 0x10}, {0x52, 0x13}, {0x53, 0x1F}, {0x54, 0x14}, {0x55, 0x16}, {0x56, 0x2F},
      {0x57, 0x11}, {0x58, 0x2D}, {0x59, 0x15}, {0x5A, 0x2C}, {0x5B, 0xDB}, {0x5C, 0xDC}, {0x5D, 0xDD},
      {0x60, 0x52}, {0x61, 0x4F}, {0x62, 0x50}, {0x63, 0x51}, {0x64, 0x4B}, {0x65, 0x4C}, {0x66, 0x4D},
      {0x67, 0x47}, {0x68, 0x48}, {0x69, 0x49}, {0x6A, 0x37}, {0x6B, 0x4E}, {0x6C, 0xB3}, {0x6D, 0x4A},
      {0x6E, 0x53}, {0x6F, 0xB5}, {0x70, 0x3B}, {0x71, 0x3C}, {0x72, 0x3D}, {0x73, 0x3E}, {0x74, 0x3F},
      {0x75, 0x40}, {0x76, 0x41}, {0x77, 0x42}, {0x78, 0x43}, {0x79, 0x44}, {0x7A, 0x57}, {0x7B, 0x58},
      {0x7C, 0x64}, {0x7D, 0x65}, {0x7E, 0x66}, {0x90, 0x45}, {0x91, 0x46}, {0x92, 0x8D}, {0xA0, 0x2A},
      {0xA1, 0x36}, {0xA2, 0x1D}, {0xA3, 0x9D}, {0xA4, 0x38}, {0xA5, 0xB8}, {0xBA, 0x92}, {0xBB, 0x27},
      {0xBC, 0x33}, {0xBD, 0x0C}, {0xBE, 0x34}, {0xBF, 0x35}, {0xC0, 0x91}, {0xDB, 0x1A}, {0xDC, 0x7D},
      {0xDD, 0x1B}, {0xDE, 0x90}, {0xDF, 0x93}, {0xE1, 0x2B},
  };
  // Relies on the list being in rising virtual key order: 0x2A is first set to 0x10 and then
  // overwritten by 0xA0.
  for (const auto& p : kVkScan) vk[p[1]] = p[0];
  vk[0xC5] = 0x13;  // Pause
  vk[0x79] = 0x1C;  // Convert
  vk[0x56] = 0xE2;  // the 102nd key
  // 0x03 is left out because that virtual key is Cancel, not a mouse button.
  constexpr uint8_t kButtonVk[5] = {0x01, 0x02, 0x04, 0x05, 0x06};
  for (int k = 0; k < 5; ++k) vk[0x110 + k] = kButtonVk[k];
  uint32_t n = 0;
  // These inputs have no virtual key, so they get running numbers under top byte 1: 0x104 becomes
  // 0x1000000, 0x107 becomes 0x1000003 and 0x115 carries on at 0x1000004.
  for (int c = 0x104; c <= 0x107; ++c) vk[c] = 0x1000000 + n++;
  for (int c = 0x115; c <= 0x11F; ++c) vk[c] = 0x1000000 + n++;
  n = 0;
  // Controllers use top byte 2, with one count running across both. Offsets 8 to 15 are skipped
  // and stay 0, so 0x127 becomes 0x2000007 and 0x130 becomes 0x2000008.
  for (int pad = 0; pad < 2; ++pad) {
    int b = 0x120 + 32 * pad;
    for (int c = b; c <= b + 7; ++c) vk[c] = 0x2000000 + n++;
    for (int c = b + 16; c <= b + 31; ++c) vk[c] = 0x2000000 + n++;
  }
  return vk;
}
constexpr std::array<uint32_t, 352> kInputCodeVk = MakeInputCodeVk();

constexpr RepeatTimer kTimerStart[3] = {{41, 6}, {62, 20}, {41, 6}};

// The stop-at-unread choices that go with the key masks M2 to M5.
constexpr uint32_t MsgMaskSkipBits[4] = {0x110000, 0x110000, 0x120000, 0x140000};

bool OffScreen(const CursorPoint& p) { return p.x < 0 || p.y < 0 || p.x >= 800 || p.y >= 600; }

// One auto-repeat word from Down; a change shows at once and restarts the delay.
uint32_t RepeatStep(RepeatTimer& t, uint32_t& last_down, uint32_t down, int32_t delay, int32_t period) {
  // With delay 41, a held key shows on the frame it changes and then stays quiet until the delay
  // runs out. The period is not reloaded on a change, so the first repeat comes 41 to 46 frames
  // later, depending on what was left of it; after that one comes every 6 frames.
  uint32_t repeat = 0;
  t.delay -= 1;
  if (down != last_down) {
    t.delay = delay;
    repeat = down;
  } else if (t.delay <= 0) {
    t.period -= 1;
    if (t.period <= 0) {
      t.period = period;
      repeat = down;
    }
    // Undoes this frame's decrement, so delay rests at 1 and reaches 0 again next frame, where the
    // period goes on counting.
    t.delay += 1;
  }
  last_down = down;
  return repeat;
}

// Applies two separate choices packed in c. 0x10000, 0x20000 and 0x40000 exclude each other and
// the first one found wins; a group with no bit set leaves its setting alone. As used here,
// ISkipApply turns bits on with 1 and off with 2. For 0x120000 that means 0x20000 on, 0x40000 off
// and 0x200000 off.
void StopAtUnreadBits(uint32_t c) {
  if (c & 0x10000) {
    ISkipApply(0x60000, 2);
  } else if (c & 0x20000) {
    ISkipApply(0x20000, 1);
    ISkipApply(0x40000, 2);
  } else if (c & 0x40000) {
    ISkipApply(0x20000, 2);
    ISkipApply(0x40000, 1);
  }
  if (c & 0x100000) {
    ISkipApply(0x200000, 2);
  } else if (c & 0x200000) {
    ISkipApply(0x200000, 1);
  }
}

// The key rules that switch skip and auto modes; the first rule that
// changes SkipWord ends them.
void SkipAutoRules(uint32_t A) {
  // The rules test this copy of the word and not the live one, so what an earlier call in the same
  // pass did cannot trigger a later rule.
  const uint32_t S = SkipWord, K = MsgKeyStatus;
  // D and R come from the words after suppression, while A is the immediate scan, which skips
  // suppression.
  const uint32_t D = ActionWords.Down, R = ActionWords.Released;
  const uint32_t* M = MsgInputMask;
  // Both hide states must be zero before a key may switch a mode on; the two stop rules, 1 and 7,
  // do not ask for this.
  const bool quiet = ((CurHideValue >> 16) & 0xFF) == 0 && (MsgHideState & 0xFF) == 0;
  const bool keys_free = Reg[150] == 0;
  auto has = [](uint32_t w, uint32_t bits) { return (w & bits) != 0; };
  const bool skip_menu = has(S, 0x100) && !has(S, 0x200);  // skip keys in use, not locked

  // An ISkipApply that leaves the word as it was does not count, and the next rule is still tried.
  auto changed = [&] { return SkipWord != S; };

  // 1: stop skipping, unless the key is one of the toggle keys.
  bool skip_toggle = skip_menu && !has(S, 0x4) && has(K, 0x4) && quiet && has(D | R, M[3] | M[4] | M[5]);
  // D | R covers the key from its press to the frame it is released, so a key that is also in M[7]
  // does not trip rule 1 at either end.
  bool auto_toggle = has(S, 0x1000000) && !has(S, 0x2000000) && has(S, 0x4000000) && has(K, 0x40) &&
                     quiet && has(D | R, M[6]);
  if (has(S, 0x400) && !has(S, 0x1000) && has(K, 0x8) && keys_free && !has(S, 0x8) && has(A, M[7]) &&
      !skip_toggle && !auto_toggle) {
    ISkipApply(0x1000, 1);
    if (changed()) return;
  }
  // 2: skip while held.
  if (skip_menu && !has(S, 0x400) && !has(S, 0x4) && has(K, 0x4) && quiet && has(D, M[2])) {
    // Drops auto mode before skipping starts; 0x4000000 is the bit rule 8 turns on.
    ISkipApply(0xC000000, 2);
    StopAtUnreadBits(MsgMaskSkipBits[0]);
    // Marks the skip as tied to the held key, which is what rule 3 looks for when the key is let
    // go.
    ISkipApply(0x4, 1);
    ISkipApply(0x400, 1);
    if (changed()) return;
  }
  // 3: the held key let go.
  if (skip_menu && has(S, 0x4) && has(K, 0x4) && quiet && !has(D, M[2])) {
    ISkipApply(0x4, 2);
    // The same bit rule 1 uses to stop skipping.
    ISkipApply(0x1000, 1);
    if (changed()) return;
  }
  // 4-6: skip on by release.
  for (int x = 3; x <= 5; ++x) {
    // Acts on release, and the mask picks the unread choice: M[4] uses MsgMaskSkipBits[2], which
    // is 0x120000.
    if (skip_menu && !has(S, 0x400) && has(K, 0x4) && quiet && has(R, M[x])) {
      ISkipApply(0xC000000, 2);
      StopAtUnreadBits(MsgMaskSkipBits[x - 2]);
      ISkipApply(0x400, 1);
      if (changed()) return;
    }
  }
  // 7: stop auto.
  if (has(S, 0x4000000) && !has(S, 0x10000000) && !has(S, 0xC) && has(K, 0x80) && keys_free && has(A, M[8])) {
    // Mirrors rule 1 for auto mode. The 0xC test keeps it from firing while the start guard (0x8)
    // or a held skip key (0x4) is set.
    ISkipApply(0x10000000, 1);
    if (changed()) return;
  }
  // 8: auto toggled by release; while skipping it ends the skipping instead.
  if (has(S, 0x1000000) && !has(S, 0x4000000) && has(K, 0x40) && quiet && has(R, M[6])) {
    if (has(S, 0x800)) {
      ISkipApply(0xC00, 2);
    } else {
      ISkipApply(0x4000000, 1);
    }
  }
}

// The start guard ends once the keys of an active mask are let go.
void StartGuardRelease(uint32_t A) {
  // Runs after SkipAutoRules, so the rules still see the guard on the frame the keys go up and
  // find it gone on the next. A single active mask with no key down is enough, even if keys of
  // another are still held, and an empty mask counts as let go.
  const uint32_t S = SkipWord, K = MsgKeyStatus;
  if (!(S & 0x8)) return;
  const uint32_t* M = MsgInputMask;
  bool release = ((K & 0x4) && !(A & M[3])) || ((K & 0x4) && !(A & M[4])) || ((K & 0x4) && !(A & M[5])) ||
                 ((K & 0x40) && !(A & M[6])) || ((K & 0x8) && !(A & M[7])) || ((K & 0x80) && !(A & M[8]));
  if (release) SkipWord &= ~0x8u;
}

// Moves by 12 pixels, 4 with the slow keys or 36 with the fast ones; fast is tested last and wins
// if both are held. The keys are also read straight from InputHeld, because suppression may have
// cleared bits 14 and 15. Steps clamp to the screen, so 790 + 12 becomes 799.
void KeyDrivenCursor() {
  int32_t step = 12;
  const uint32_t down = ActionWords.Down;
  if ((down & (1u << 14)) || InputHeld[0x36] || InputHeld[0x2A] || InputHeld[0x10]) step = 4;
  if ((down & (1u << 15)) || InputHeld[0x9D] || InputHeld[0x1D] || InputHeld[0x11]) step = 36;
  // Using Repeat moves the cursor once on the press and then at the fast repeat rate, not on every
  // frame.
  const uint32_t rep = ActionWords.Repeat;
  int32_t x = CursorPos.x, y = CursorPos.y;
  if (rep & 1) x = x - step < 0 ? 0 : x - step;
  if (rep & 4) y = y - step < 0 ? 0 : y - step;
  if (rep & 2) x = x + step > 799 ? 799 : x + step;
  if (rep & 8) y = y + step > 599 ? 599 : y + step;
  // The system cursor is moved only on a real change, so it is left alone while no arrow bit fires
  // or the cursor sits against an edge.
  if (x != CursorPos.x || y != CursorPos.y) {
    CursorPos = {x, y};
    CurSetClientPos(x, y);
  }
}

}  // namespace

// The header promises a plain array, which cannot be initialised from a std::array, so the macros
// spell out each element. They have 8 codes and 32 rows written in; raising kActionCodes or
// kActionBits without extending them would leave the new slots 0.
const uint16_t ActionKeyTable[kActionSets][kActionBits][kActionCodes] = {
#define QEX_ROW(s, b) {s[b][0], s[b][1], s[b][2], s[b][3], s[b][4], s[b][5], s[b][6], s[b][7]}
#define QEX_SET(s)                                                                                      \
  {QEX_ROW(s, 0),  QEX_ROW(s, 1),  QEX_ROW(s, 2),  QEX_ROW(s, 3),  QEX_ROW(s, 4),  QEX_ROW(s, 5),  \
   QEX_ROW(s, 6),  QEX_ROW(s, 7),  QEX_ROW(s, 8),  QEX_ROW(s, 9),  QEX_ROW(s, 10), QEX_ROW(s, 11), \
   QEX_ROW(s, 12), QEX_ROW(s, 13), QEX_ROW(s, 14), QEX_ROW(s, 15), QEX_ROW(s, 16), QEX_ROW(s, 17), \
   QEX_ROW(s, 18), QEX_ROW(s, 19), QEX_ROW(s, 20), QEX_ROW(s, 21), QEX_ROW(s, 22), QEX_ROW(s, 23), \
   QEX_ROW(s, 24), QEX_ROW(s, 25), QEX_ROW(s, 26), QEX_ROW(s, 27), QEX_ROW(s, 28), QEX_ROW(s, 29), \
   QEX_ROW(s, 30), QEX_ROW(s, 31)}
    QEX_SET(kSet0),
    QEX_SET(kSet1),
#undef QEX_SET
#undef QEX_ROW
};

const uint32_t InputCodeVk[352] = {
#define QEX_8(i) kInputCodeVk[i], kInputCodeVk[i + 1], kInputCodeVk[i + 2], kInputCodeVk[i + 3], \
                 kInputCodeVk[i + 4], kInputCodeVk[i + 5], kInputCodeVk[i + 6], kInputCodeVk[i + 7]
#define QEX_32(i) QEX_8(i), QEX_8(i + 8), QEX_8(i + 16), QEX_8(i + 24)
    QEX_32(0),   QEX_32(32),  QEX_32(64),  QEX_32(96),  QEX_32(128), QEX_32(160),
    QEX_32(192), QEX_32(224), QEX_32(256), QEX_32(288), QEX_32(320),
#undef QEX_32
#undef QEX_8
};

ActionWordSet ActionWords;
ActionWordSet ActionWordsRaw;
ActionWordSet ActionWordsPrev;
ActionWordSet ActionWordsPrevRaw;
MouseWordSet MouseWords;
// Must match kTimerStart, so that the first frame behaves as it does after a reset.
RepeatTimer RepeatTimers[3] = {{41, 6}, {62, 20}, {41, 6}};
uint32_t RepeatLastDown[2];
CursorPoint CursorPos;
uint32_t KeyCursorMode;

// table is indexed by input code and needs kInputCodeCount entries. One hit settles a bit. With
// just 0x1C set in the table, set 0 gives 0x8000110.
uint32_t ActionWordScan(const uint8_t* table, int set) {
  uint32_t word = 0;
  for (int b = 0; b < kActionBits; ++b) {
    for (int i = 0; i < kActionCodes; ++i) {
      uint16_t code = ActionKeyTable[set][b][i];
      if (code == 0) break;
      if (code < kInputCodeCount && table[code]) {
        word |= 1u << b;
        break;
      }
    }
  }
  return word;
}

uint32_t KeyAsyncScan(int set, uint32_t bit_mask, uint32_t key_mask) {
  // InputFrame calls this before it updates CursorPos, so the test uses the position from the
  // previous frame.
  if (OffScreen(CursorPos)) return 0;
  platform::InputSource& src = platform::GetInputSource();
  uint32_t word = 0;
  for (int b = 0; b < kActionBits; ++b) {
    if (!(bit_mask & (1u << b))) continue;
    for (int i = 0; i < kActionCodes; ++i) {
      uint16_t code = ActionKeyTable[set][b][i];
      if (code == 0 || code >= kInputCodeCount) continue;
      uint32_t vk = InputCodeVk[code];
      uint32_t top = vk >> 24;
      bool down;
      // The asynchronous key state does not cover these inputs, so the tables of the last poll
      // answer for them.
      if (top == 1 || top == 2) {
        down = InputPressed[code] || InputHeld[code];
      } else if (vk == 0) {
        down = false;
      } else {
        // vk only chooses the branch; the query itself goes by input code, or by button number
        // counted from kInputCodeMouse.
        uint16_t state = code < 0x100 ? src.KeyAsyncState(static_cast<uint8_t>(code))
                                      : src.MouseAsyncState(code - kInputCodeMouse);
        // Widening copies bit 15 upwards, so 0x8000 becomes 0xFFFF8000 and a key that is down also
        // matches masks with bits above 15.
        int32_t widened = static_cast<int16_t>(state);
        down = (static_cast<uint32_t>(widened) & key_mask) != 0;
      }
      if (down) word |= 1u << b;
    }
  }
  return word;
}

// Each flag clears one set of words; the mouse words go with the current set.
void InputResetTriggers(int current, int raw, int previous, int previous_raw) {
  if (current) {
    ActionWords = {};
    MouseWords = {};
  }
  if (raw) ActionWordsRaw = {};
  if (previous) ActionWordsPrev = {};
  if (previous_raw) ActionWordsPrevRaw = {};
}

void DInputResetState() {
  for (int i = 0; i < 3; ++i) RepeatTimers[i] = kTimerStart[i];
  // With last-seen at 0, a key still held counts as a change on the next frame and starts its
  // repeat afresh.
  RepeatLastDown[0] = RepeatLastDown[1] = 0;
}

// The order of steps matters: last frame's words are saved before the scans overwrite them, the
// raw copy is taken before suppression, and the key cursor moves from the freshly read position.
void InputFrame() {
  // 1
  InputClearEdges();
  InputPoll();
  CurInfo info;
  CurGetInfo(&info);
  // 2
  ActionWordsPrev = ActionWords;
  ActionWordsPrevRaw = ActionWordsRaw;
  // 3
  ActionWordSet& w = ActionWords;
  w.Pressed = ActionWordScan(InputPressed, 0);
  w.Released = ActionWordScan(InputReleased, 0);
  // Adding Pressed keeps a key that went down and up again within one poll visible as down for
  // this frame.
  w.Down = ActionWordScan(InputHeld, 0) | w.Pressed;
  // 4
  MouseWords.Pressed = MouseWords.Released = 0;
  uint32_t held_buttons = 0;
  for (int k = 0; k < 5; ++k) {
    if (InputPressed[kInputCodeMouse + k]) MouseWords.Pressed |= 1u << k;
    if (InputReleased[kInputCodeMouse + k]) MouseWords.Released |= 1u << k;
    if (InputHeld[kInputCodeMouse + k]) held_buttons |= 1u << k;
  }
  MouseWords.Down = MouseWords.Pressed | held_buttons;
  // 5, 6
  w.Repeat = RepeatStep(RepeatTimers[0], RepeatLastDown[0], w.Down, 41, 6);
  w.RepeatSlow = RepeatStep(RepeatTimers[1], RepeatLastDown[1], w.Down, 62, 20);
  // 7: the mouse timer has no last-seen word; only a reset restarts it.
  RepeatTimer& mt = RepeatTimers[2];
  // The delay runs out once after a reset. From then on Down is copied on every sixth frame,
  // whenever the button was pressed, so a new click may wait up to six frames to show here.
  MouseWords.Repeat = 0;
  mt.delay -= 1;
  if (mt.delay <= 0) {
    mt.period -= 1;
    if (mt.period <= 0) {
      MouseWords.Repeat = MouseWords.Down;
      mt.period = 6;
    }
    mt.delay += 1;
  }
  // 8
  ActionWordsRaw = w;
  // 9
  uint32_t* words[5] = {&w.Pressed, &w.Released, &w.Down, &w.Repeat, &w.RepeatSlow};
  auto any = [&](uint32_t mask) {
    for (uint32_t* p : words) {
      if (*p & mask) return true;
    }
    return false;
  };
  // Bits 2, 3, 5, 13, 30 and 31 beat bits 14 and 15.
  if (any(0xC000202C)) {
    for (uint32_t* p : words) *p &= ~0xC000u;
  }
  // Bits 4, 14 and 15 beat bit 5. This must come second: with bits 5 and 14 both set, the first
  // rule has already removed 14, so bit 5 survives.
  if (any(0xC010)) {
    for (uint32_t* p : words) *p &= ~0x20u;
  }
  // 10
  const uint32_t held_now = KeyAsyncScan(0, 0xFFFFFFFF, 0x8001);
  // Runs before the off-screen reset below, so the rules still see this frame's words.
  SkipAutoRules(held_now);
  StartGuardRelease(held_now);
  // 11: one logical co-ordinate space serves both display modes.
  CursorPos = {info.client_x, info.client_y};
  // 12
  if (KeyCursorMode) KeyDrivenCursor();
  // 13
  if (OffScreen(CursorPos)) InputResetTriggers(1, 1, 0, 0);
  // Takes the mouse position and not CursorPos, which may have been moved by the arrow keys.
  CurPointerAt(MouseClientPos.x, MouseClientPos.y);
  CurAnimate(platform::GetClock().NowMs());
}

// Leaves SkipWord and the input tables as they are; those belong to other modules.
void ActionMapReset() {
  ActionWords = ActionWordsRaw = ActionWordsPrev = ActionWordsPrevRaw = {};
  MouseWords = {};
  DInputResetState();
  CursorPos = {};
  KeyCursorMode = 0;
}
