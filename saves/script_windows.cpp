/*
 * Keeps a fixed table of script-made windows and their controls, where a record is a flat run of
 * int32 fields that scripts read and write by index. A script command arrives in MenuCtrl, which
 * fills the shared operand block, and GuiWinOp passes it on to the window, control or cursor
 * handlers. GuiFrame does the running work: it moves a driven cursor, then fills the input copy
 * from the engine or from pulse generators, then goes through the windows in index order. Inside a
 * window the pending requests come first, then hit, hover, press and bindings control by control,
 * then the pictures. Bindings and scripts raise control events through the same function,
 * GuiCtlEvent, so both follow the same rules.
 */
#include "saves/script_windows.h"

#include <cmath>
#include <cstring>

#include "core/action_map.h"
#include "core/cursor.h"
#include "core/input_devices.h"
#include "graphics/screen_commands.h"
#include "graphics/surface.h"
#include "platform/input.h"
#include "saves/gui_input.h"
#include "saves/ime.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "script/tasks.h"
#include "script/trig.h"
#include "sound/sound_front.h"

// Refilled by GuiFrame before the windows run. Bindings takes its action words from here rather
// than from the engine, which is what lets pulses stand in for real input.
GuiInputState GuiInputCopy;
// The low 16 bits of mode hold the requested move, the high 16 bits the finished one; equal halves
// mean the move has arrived.
GuiCursorMove GuiCursor;
// In control, bit r enables generator r and bit 16 + r marks it finished.
GuiPulseState GuiPulses;

namespace {

// The handlers index the block by fixed positions, and 0x11 and 0x1011 subtract their leading
// operands from this size so that a copy stops at its end.
constexpr int kOperandBlock = 16;
constexpr int kTextBytes = 256;
constexpr int kNameBytes = 32;
constexpr int kAnimRows = 8;
constexpr int kAnimEntries = 8;
// One binding per bit of an action word: binding i watches bit i.
constexpr int kBindings = 32;
constexpr int kShowDepth = 3;

// What the per-frame update does for a control kind.
struct KindTraits {
  // hit also needs a character and accepted input, and animate needs a character; hover and press
  // run for any control in use whose kind has them.
  bool hit, hover, press, animate;
};

// An all-zero record is a free window, because the in-use mark is a bit of its flags; clearing the
// table with memset therefore frees everything.
int32_t Windows[kGuiWindowCount][kGuiWindowFields];
// MenuCtrl's integer operands: an omitted trailing operand keeps what the
// previous call left there.
int32_t OperandBlock[kOperandBlock];

// U and S move arithmetic to unsigned words, where script values that overflow wrap instead of
// being undefined behaviour.
uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
int32_t S(uint32_t v) { return static_cast<int32_t>(v); }
bool Has(int32_t word, uint32_t bits) { return (U(word) & bits) != 0; }
void SetBits(int32_t& word, uint32_t bits) { word = S(U(word) | bits); }
void ClearBits(int32_t& word, uint32_t bits) { word = S(U(word) & ~bits); }
// Bits 8-11 of the window flags, 0 to 15. Above 0 the window's requests and control passes are
// skipped, while its per-frame state is still cleared.
int32_t LockDepth(const int32_t* win) { return S((U(win[kGuiWinFlags]) >> 8) & 0xF); }

// A kind missing from the list gets no hit test, hover, press state or picture, but its bindings
// still run, since WindowFrame does not ask the kind for those.
KindTraits Traits(int32_t kind) {
  switch (kind) {
    case 2: case 3: case 99: case 101: case 102: case 103: case 104: case 201: case 202: case 203:
    case 501: case 502:
      return {true, true, true, true};
    case 204: case 301: case 302:
      return {true, false, false, false};
    case 401:
      return {true, true, true, false};
    default:
      return {false, false, false, false};
  }
}

// The cell a hit surface is tested with: kind 501 the next cell, kind 502
// the next one when value 1 is 1.
int32_t HitCellOf(const int32_t* ctl) {
  const int32_t cell = ctl[kGuiCtlHitCell];
  if (ctl[kGuiCtlKind] == 501) return cell + 1;
  if (ctl[kGuiCtlKind] == 502 && ctl[kGuiCtlValue1] == 1) return cell + 1;
  return cell;
}

// The field arithmetic of sub-commands 0x10-0x12 and 0x1010-0x1012; an op
// outside the list leaves the value.
int32_t FieldOp(int32_t field, int32_t value, int32_t op) {
  // field is a copy, so the caller decides whether the result is kept: 0x10 and 0x1010 store it,
  // 0x12 and 0x1012 merely test it.
  switch (op) {
    case 0: case 1: case 2: case 3: case 4:
    case 0x10: case 0x11: case 0x12: case 0x22: case 0x13: case 0x14: case 0x23:
      RegFieldOp(&field, value, op);  // a divisor of 0 leaves the field
      return field;
    default:
      return field;
  }
}

// The listed tests give 0 or 1; any other test hands x back, so every nonzero x passes. With x =
// 5, test 0xF2 gives 1 and test 0 gives 5.
int32_t TestValue(int32_t x, int32_t test) {
  switch (test) {
    case 0xF0: return x == 0;
    case 0xF1: return x != 0;
    case 0xF2: return x > 0;
    case 0xF3: return x >= 0;
    case 0xF4: return x < 0;
    case 0xF5: return x <= 0;
    default: return x;
  }
}

// Bytes of text that fit in limit bytes without splitting a double-byte character.
size_t FitBytes(const char* text, size_t limit) {
  size_t n = 0;
  while (text[n]) {
    const auto b = static_cast<uint8_t>(text[n]);
    // A lead byte with the terminator right behind it counts as one byte, which keeps the scan
    // from stepping over the end. With limit 31, 30 single bytes and then a double-byte character,
    // 30 + 2 passes the limit and the result is 30.
    const size_t w = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && text[n + 1] ? 2 : 1;
    if (n + w > limit) break;
    n += w;
  }
  return n;
}

// A zero-ended string of at most bytes - 1 bytes into a run of fields.
void StoreText(int32_t* fields, int bytes, const char* text) {
  auto* out = reinterpret_cast<char*>(fields);
  // Clearing the whole run removes the tail of a longer old text and leaves the final 0 in place,
  // as the copy below never reaches the last byte.
  std::memset(out, 0, static_cast<size_t>(bytes));
  std::memcpy(out, text, FitBytes(text, static_cast<size_t>(bytes - 1)));
}

// A string kept in a run of fields, read no further than the run.
void LoadText(const int32_t* fields, int bytes, char* out) {
  std::memcpy(out, fields, static_cast<size_t>(bytes));
  // Scripts can write any field by index, so the run may hold no 0 at all; the last byte is given
  // up to end the string.
  out[bytes - 1] = 0;
}

// Tests the input and blocked flags, of the window alone when ctl is null. The in-use bits are not
// looked at; callers check them.
bool Takes(const int32_t* win, const int32_t* ctl) {
  const uint32_t wf = U(win[kGuiWinFlags]);
  if (!(wf & kGuiWinInput) || (wf & kGuiWinBlocked)) return false;
  if (!ctl) return true;
  const uint32_t cf = U(ctl[kGuiCtlFlags]);
  return (cf & kGuiCtlInput) && !(cf & kGuiCtlBlocked);
}

// Number 0, which a cleared record holds, counts as no character here, as do negative numbers.
ChrRec* CharacterOf(int32_t n) { return n > 0 ? ChrSprite(n) : nullptr; }

// The link is a control number within the same window. The linked control need not be in use; null
// is returned for a number out of range.
int32_t* Linked(int32_t* win, const int32_t* ctl) {
  const int32_t link = ctl[kGuiCtlLink];
  if (link < 0 || link >= kGuiControlCount) return nullptr;
  return win + kGuiControlBase + link * kGuiControlFields;
}

// Where hit, hover and press state come from: the linked control with flag
// 27 (a link outside the window counts as none), else the control itself.
int32_t* Source(int32_t* win, int32_t* ctl) {
  if (!Has(ctl[kGuiCtlFlags], kGuiCtlLinked)) return ctl;
  int32_t* link = Linked(win, ctl);
  return link ? link : ctl;
}

void PlaySound(const char* name, int32_t channel) { SndPlayLoaded(name, channel, -1, -1, 100, 100); }

// ---- cursor jump ----

int32_t NavKey(const int32_t* ctl, int mode) {
  // Modes 0 and 8 pack one byte per key with the group on top: group 1, keys 3, 2, 0 give
  // 0x01000203. Modes 4 to 7 put one key in the upper half, so it decides first and the lower half
  // breaks ties: mode 4 with keys 2 and 5 gives 131077. The packing keeps that order as long as
  // the lower parts fit their 8 or 16 bits.
  const uint32_t g = U(ctl[kGuiCtlNavGroup]), k1 = U(ctl[kGuiCtlNavGroup + 1]);
  const uint32_t k2 = U(ctl[kGuiCtlNavGroup + 2]), k3 = U(ctl[kGuiCtlNavGroup + 3]);
  switch (mode) {
    case 1: return S(k1);
    case 2: return S(k2);
    case 3: return S(k3);
    case 4: return S(k1 * 65536u + k2);
    case 5: return S(k2 * 65536u + k1);
    case 6: return S(g * 65536u + k1);
    case 7: return S(g * 65536u + k2);
    default: return S(((g * 256u + k3) * 256u + k2) * 256u + k1);
  }
}

// key is the value used for sorting: already negated for a reverse jump and raised for a wrapped
// entry, so the smallest key is the nearest target in any case.
struct JumpCandidate {
  int32_t control, key, group;
};

// The centre of a control's character, measured with its hit surface and
// hit cell when it has one; false when the character does not exist.
bool ControlCentre(const int32_t* ctl, int32_t* x, int32_t* y) {
  const int32_t n = ctl[kGuiCtlChr];
  ChrRec* c = n >= 0 ? ChrSprite(n) : nullptr;
  if (!c) return false;
  // The live record is changed for the measurement and put back whole afterwards; without the copy
  // the character would go on with the hit surface as its picture. The centre itself is x + half
  // the source width - origin: 100, 41 and 10 give 110.
  const ChrRec saved = *c;
  if (ctl[kGuiCtlHitSurf] > 0) {
    c->srcSurf = ctl[kGuiCtlHitSurf];
    DXGLselectCell(n, ctl[kGuiCtlHitCell], -1);
  }
  *x = S(U(c->x) + U(c->srcW / 2) - U(c->originX));
  *y = S(U(c->y) + U(c->srcH / 2) - U(c->originY));
  *c = saved;
  return true;
}

// Low four bits of code: the NavKey mode, 0 to 8. Bit 0x10 reverses the direction, bit 0x20 wraps
// round at the end. Among the usable controls the one with the smallest key beyond that of self
// gets the cursor; if there is none the cursor stays.
void JumpOnce(int32_t* win, int32_t self, uint32_t code) {
  const int mode = static_cast<int>(code & 0xF);
  if (mode > 8) return;
  const bool reverse = code & 0x10, wrap = code & 0x20;
  const int32_t* me = win + kGuiControlBase + self * kGuiControlFields;
  const int32_t myGroup = me[kGuiCtlNavGroup];
  int32_t ref = NavKey(me, mode);
  // Negating the keys turns a backward search into a forward one. From key 20 with others at 10
  // and 30, ref is -20: -10 lies beyond it and stays, -30 is dropped.
  if (reverse) ref = S(0u - U(ref));
  JumpCandidate list[kGuiControlCount];
  int count = 0;
  for (int o = 0; o < kGuiControlCount; ++o) {
    if (o == self) continue;
    const int32_t* ctl = win + kGuiControlBase + o * kGuiControlFields;
    const uint32_t f = U(ctl[kGuiCtlFlags]);
    // A target must be able to take input and a press at this moment, and it needs a character
    // whose centre can be measured.
    if (!(f & kGuiCtlInUse) || !(f & kGuiCtlInput) || (f & kGuiCtlBlocked)) continue;
    if (!(f & kGuiCtlPressable) || (f & kGuiCtlNotPressable)) continue;
    if (ctl[kGuiCtlKind] == 99 || ctl[kGuiCtlChr] < 0) continue;
    int32_t key = NavKey(ctl, mode);
    if (reverse) key = S(0u - U(key));
    if (key <= ref) {
      if (!wrap) continue;
      // Wrapped keys are lifted behind those still ahead: from 30, keys 10 and 20 become
      // 0x4000000A and 0x40000014. This relies on the keys lying less than 0x40000000 apart and on
      // the sum not overflowing. A key equal to ref is treated as wrapped too.
      key = S(U(key) + 0x40000000u);
    }
    const int32_t group = ctl[kGuiCtlNavGroup];
    // Modes 1 to 5 stay in the group of self, since their keys do not contain the group; modes 0,
    // 6 and 7 may cross into another.
    if (mode >= 1 && mode <= 5 && group != myGroup) continue;
    // Mode 8 goes to other groups and keeps one candidate for each, the one with the lowest key;
    // on a tie the lower control number stays.
    if (mode == 8) {
      if (group == myGroup) continue;
      int listed = -1;
      for (int i = 0; i < count; ++i)
        if (list[i].group == group) listed = i;
      if (listed >= 0) {
        if (key < list[listed].key) list[listed] = {o, key, group};
        continue;
      }
    }
    list[count++] = {o, key, group};
  }
  if (count == 0) return;
  // Shell sort, gaps 1, 4, 13, ...: an entry moves only past strictly greater keys.
  int gap = 1;
  while (gap * 3 + 1 < count / 3) gap = gap * 3 + 1;
  // Of the sorted list just the first entry is used. Below 15 candidates there is a single round
  // with gap 1, and equal keys keep control order; from 15 on a round with gap 4 comes first and
  // can reorder equal keys, so another way of finding the minimum may pick a different control.
  for (; gap > 0; gap /= 3) {
    for (int i = gap; i < count; ++i) {
      const JumpCandidate v = list[i];
      int j = i;
      while (j >= gap && list[j - gap].key > v.key) {
        list[j] = list[j - gap];
        j -= gap;
      }
      list[j] = v;
    }
  }
  int32_t x = 0, y = 0;
  if (!ControlCentre(win + kGuiControlBase + list[0].control * kGuiControlFields, &x, &y)) return;
  CurWarp(x, y);
  // Set at once so that code reading CursorPos later in the same frame, such as the cursor offset
  // in HitTest, already sees the new place.
  CursorPos = {x, y};
}

// Direction bytes from the low one on, while the rest of the word is not 0.
void CursorJump(int32_t* win, int32_t self, uint32_t codes) {
  // Each byte starts again from self, not from the control just reached, so the last jump that
  // finds a target decides. 0x1402 runs 0x02 first, then 0x14; a 0 byte below a nonzero one is a
  // mode 0 jump.
  while (codes != 0) {
    JumpOnce(win, self, codes & 0xFF);
    codes >>= 8;
  }
}

// ---- cursor drive ----

bool MoveDone(uint32_t mode) { return (mode & 0xFFFF) == 0 || (mode >> 16) == (mode & 0xFFFF); }

// (wa x a + wb x b) / total, truncated toward zero; the products may pass
// 64 bits for moves a script sets out of all proportion.
int32_t Mix(int64_t a, int64_t wa, int64_t b, int64_t wb, int64_t total) {
  // The callers pass weights that add up to total, so wb = 0 gives a and wb = total gives b. With
  // a = 100, b = 200, weights 3 and 1 and total 4, the result is 125.
  const __int128 sum = static_cast<__int128>(wa) * a + static_cast<__int128>(wb) * b;
  return static_cast<int32_t>(static_cast<int64_t>(sum / total));
}

// One frame of the move. On arrival the mode is copied into the upper half of m.mode, which is
// what MoveDone compares; other mode numbers than the four handled here change nothing.
void AdvanceMove(GuiCursorMove& m) {
  const uint32_t mode = m.mode & 0xFFFF;
  const int64_t n = m.count;
  auto finish = [&](uint32_t done) {
    m.mode |= done;
    m.x = m.targetX;
    m.y = m.targetY;
  };
  switch (mode) {
    case 1:
    case 2:
    case 4: {
      const uint32_t done = mode << 16;
      // A move of no steps arrives at once.
      if (m.step < n) {
        ++m.step;
        const int64_t step = m.step;
        if (mode == 1) {
          m.x = Mix(m.startX, n - step, m.targetX, step, n);
          m.y = Mix(m.startY, n - step, m.targetY, step, n);
        } else if (mode == 2) {
          // The angle climbs to 16384, a quarter turn with 65536 units to the circle, so the
          // cursor starts fast and slows down into the target.
          const int64_t s = SinFx(static_cast<int32_t>(step * 16384 / n));
          m.x = Mix(m.startX, 65536 - s, m.targetX, s, 65536);
          m.y = Mix(m.startY, 65536 - s, m.targetY, s, 65536);
        } else {
          // Half a turn: w runs from 0 to 131072, slow at both ends. At the middle step the cosine
          // is 0, w is 65536 and the cursor is halfway.
          const int64_t w = 65536 - int64_t{CosFx(static_cast<int32_t>(step * 32768 / n))};
          m.x = Mix(m.startX, 131072 - w, m.targetX, w, 131072);
          m.y = Mix(m.startY, 131072 - w, m.targetY, w, 131072);
        }
      }
      // Also catches a count of 0 or less, and sets the exact target whatever the rounding of the
      // last step gave.
      if (m.step >= n) finish(done);
      break;
    }
    // Here count is the distance covered per frame, not a number of steps. From (0, 0) to (300,
    // 400) with count 50, d is 500; the third frame has run 150 and lands on (90, 120), the tenth
    // arrives.
    case 16: {
      const double dx = static_cast<double>(m.targetX) - m.startX, dy = static_cast<double>(m.targetY) - m.startY;
      const auto d = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
      ++m.step;
      const int64_t run = n * m.step;
      if (d > run) {
        m.x = Mix(m.startX, d - run, m.targetX, run, d);
        m.y = Mix(m.startY, d - run, m.targetY, run, d);
      } else {
        finish(0x100000);
      }
      break;
    }
    default:
      break;
  }
}

// Bit 31 of KeyCursorMode follows the drive switch and is renewed on each call.
void DriveCursor() {
  GuiCursorMove& m = GuiCursor;
  if (!m.drive) {
    KeyCursorMode &= ~0x80000000u;
    return;
  }
  KeyCursorMode |= 0x80000000u;
  if (!MoveDone(m.mode)) AdvanceMove(m);
  // The test also holds after the move has arrived: while drive is on, a cursor shifted by the
  // mouse or by a jump is brought back to m.x, m.y on the next frame.
  if (m.x != CursorPos.x || m.y != CursorPos.y) {
    CursorPos = {m.x, m.y};
    CurWarp(m.x, m.y);
  }
}

// ---- input ----

void CopyEngineInput() {
  std::memcpy(GuiInputCopy.held, InputHeld, sizeof GuiInputCopy.held);
  std::memcpy(GuiInputCopy.pressed, InputPressed, sizeof GuiInputCopy.pressed);
  std::memcpy(GuiInputCopy.released, InputReleased, sizeof GuiInputCopy.released);
  const MouseWordSet& mw = MouseWords;
  const ActionWordSet& a = ActionWords;
  // The copies go by position, so the order of both lists has to agree with the indices that
  // RunPulses and Bindings use.
  const uint32_t mouse[4] = {mw.Pressed, mw.Released, mw.Down, mw.Repeat};
  const uint32_t action[5] = {a.Pressed, a.Released, a.Down, a.Repeat, a.RepeatSlow};
  std::memcpy(GuiInputCopy.mouse, mouse, sizeof mouse);
  std::memcpy(GuiInputCopy.action, action, sizeof action);
}

// A generator counts through phases, even ones off and odd ones on. With count 2 and durations 2
// and 1 it enters phase 1 on the second frame, is on for that frame, and finishes on the third.
void RunPulses() {
  GuiPulseState& p = GuiPulses;
  for (int r = 0; r < kGuiPulseGens; ++r) {
    const uint32_t enable = 1u << r, finished = 1u << (16 + r);
    if (!(p.control & enable) || (p.control & finished)) continue;
    GuiPulseGen& g = p.gen[r];
    if (g.phase < g.count) {
      ++g.tick;
      // Phases 0 to 3 have a duration of their own; later ones alternate between durations 4 and
      // 5, so a pulse can repeat for any count.
      const int32_t d = g.phase < 4 ? g.duration[g.phase & 3] : g.duration[4 + (g.phase & 1)];
      if (g.tick >= d) {
        g.tick = 0;
        ++g.phase;
      }
    }
    if (g.phase >= g.count) p.control |= finished;
  }
  for (int r = 0; r < kGuiPulseGens; ++r) {
    // Looks at the phase alone, not at the enable or finished bits. An odd count ends in an odd
    // phase and so keeps its input on until the generator is set anew.
    if (!(p.gen[r].phase & 1)) continue;
    const uint32_t mask = U(p.target[r]);
    switch (r) {
      case 0: GuiInputCopy.action[kGuiActHeld] |= mask; break;
      case 1: GuiInputCopy.action[kGuiActPressed] |= mask; break;
      case 2: GuiInputCopy.action[kGuiActAll] |= mask; break;
      case 3: GuiInputCopy.action[kGuiActRepeat] |= mask; break;
      case 4: GuiInputCopy.action[kGuiActRepeatSlow] |= mask; break;
      case 5: case 6: case 7: case 8: GuiInputCopy.mouse[r - 5] |= mask; break;
      case 9: break;
      default:
        // From generator 10 on the target is an input code instead of a bit mask, and it goes into
        // the held array alone.
        if (p.target[r] >= 0 && p.target[r] < kInputCodeCount) GuiInputCopy.held[p.target[r]] = 0x80;
        break;
    }
  }
}

// Reads the engine's own arrays, not GuiInputCopy, so button pulses do not count here.
bool MouseButtonActive() {
  for (int code = kInputCodeMouse; code <= kInputCodeMouse + 4; ++code)
    if (InputHeld[code] || InputPressed[code]) return true;
  return false;
}

// ---- hiding with the window ----

void PushShown(ChrRec* c) {
  if (c->showDepth < 0 || c->showDepth > kShowDepth) c->showDepth = 0;  // a damaged depth starts afresh
  // A character that is already hidden is pushed as well: the later pop then finds its own entry
  // and leaves it hidden. With three entries stored, a further hide still hides but saves nothing.
  if (c->showDepth < kShowDepth) c->showStack[c->showDepth++] = c->shown;
  if (c->shown != 0) {
    c->shown = 0;
    c->changed = 1;
  }
}

// A character hidden with its window keeps what it was given meanwhile as
// the state to come back to.
void KeepHidden(ChrRec* c) {
  if (c->shown == 0) return;
  if (c->showDepth > 0 && c->showDepth <= kShowDepth) c->showStack[c->showDepth - 1] = c->shown;
  c->shown = 0;
  c->changed = 1;
}

// With nothing on the stack the character stays as it is; changed is raised only when the visible
// state really differs.
void PopShown(ChrRec* c) {
  if (c->showDepth <= 0 || c->showDepth > kShowDepth) return;
  const int32_t v = c->showStack[--c->showDepth];
  if (v != c->shown) {
    c->shown = v;
    c->changed = 1;
  }
}

// Goes by the hidden mark, not by the in-use flag. A control set up while its window is hidden has
// a cleared status, so nothing is popped for a state that was never pushed.
template <typename Fn>
void EachHiddenCharacter(int32_t* win, Fn fn) {
  if (Has(win[kGuiWinStatus], kGuiHidden))
    if (ChrRec* c = CharacterOf(win[kGuiWinChr])) fn(c);
  for (int i = 0; i < kGuiControlCount; ++i) {
    int32_t* ctl = win + kGuiControlBase + i * kGuiControlFields;
    if (Has(ctl[kGuiCtlStatus], kGuiHidden))
      if (ChrRec* c = CharacterOf(ctl[kGuiCtlChr])) fn(c);
  }
}

// Carries out the requests left in the flags, in the order call, hide, restore, and clears each
// one. With hide and restore in the same frame the states are pushed and popped again, so the
// characters end up as before.
void WindowRequests(int32_t* win) {
  int32_t& flags = win[kGuiWinFlags];
  int32_t& status = win[kGuiWinStatus];
  if (Has(flags, kGuiWinCallReq)) {
    // Bits 16-19 pick the script slot. A slot out of range, or one lacking a name or label, starts
    // nothing, yet the request is cleared and is not tried again.
    const int32_t slot = S((U(flags) >> 16) & 0xF);
    if (slot < kGuiScriptSlots) {
      char name[kGuiScriptNameBytes], label[kGuiLabelBytes];
      LoadText(win + kGuiWinScripts + slot * (kGuiScriptNameBytes / 4), kGuiScriptNameBytes, name);
      LoadText(win + kGuiWinLabels + slot * (kGuiLabelBytes / 4), kGuiLabelBytes, label);
      if (name[0] && label[0] && ChrSprite(win[kGuiWinChr])) ChrStartScriptExt(win[kGuiWinChr], name, label, 0);
    }
    ClearBits(flags, kGuiWinCallReq);
    ClearBits(status, kGuiWinCallSlotMask);
  }
  if (Has(flags, kGuiWinHideReq)) {
    // A second hide request on a hidden window is ignored, because pushing twice would leave an
    // entry that one restore does not take off.
    if (!Has(status, kGuiHidden)) {
      if (ChrRec* c = CharacterOf(win[kGuiWinChr])) PushShown(c);
      SetBits(status, kGuiHidden);
      for (int i = 0; i < kGuiControlCount; ++i) {
        int32_t* ctl = win + kGuiControlBase + i * kGuiControlFields;
        if (!Has(ctl[kGuiCtlFlags], kGuiCtlInUse)) continue;
        if (ChrRec* c = CharacterOf(ctl[kGuiCtlChr])) PushShown(c);
        SetBits(ctl[kGuiCtlStatus], kGuiHidden);
      }
    }
    ClearBits(flags, kGuiWinHideReq);
  }
  // Runs before the restore, so that a visible state given since the last frame gets onto the
  // stack and is the one PopShown brings back.
  if (Has(status, kGuiHidden)) EachHiddenCharacter(win, KeepHidden);
  if (Has(flags, kGuiWinRestoreReq)) {
    // Must come before the hidden marks are cleared, since those marks choose which characters are
    // popped.
    EachHiddenCharacter(win, PopShown);
    ClearBits(status, kGuiHidden);
    for (int i = 0; i < kGuiControlCount; ++i)
      ClearBits(win[kGuiControlBase + i * kGuiControlFields + kGuiCtlStatus], kGuiHidden);
    ClearBits(flags, kGuiWinRestoreReq);
  }
}

// ---- the control passes ----

void HitTest(int32_t* ctl, ChrRec* c, bool* stop) {
  const int32_t n = ctl[kGuiCtlChr];
  uint32_t hit;
  // As in ControlCentre, the live record borrows the hit surface for the test and is put back
  // whole.
  if (ctl[kGuiCtlHitSurf] > 0) {
    const ChrRec saved = *c;
    c->srcSurf = ctl[kGuiCtlHitSurf];
    DXGLselectCell(n, HitCellOf(ctl), -1);
    c->colourKey = 0;
    hit = ChrHitTest(n) & 0xFFFFFF;
    *c = saved;
  } else {
    hit = ChrHitTest(n) & 0xFFFFFF;
  }
  const uint32_t flags = U(ctl[kGuiCtlFlags]);
  // Must be positive because Hover asks for a hit above 0. Its low 24 bits are 0, so the copied
  // byte values come out as 0 for a miss that counts as a hit.
  if (hit == 0 && (flags & kGuiCtlHitAll)) hit = 0x7F000000;
  ctl[kGuiCtlHit] = S(hit);
  if (hit == 0) return;
  if (flags & kGuiCtlCursorOffset) {
    const auto trunc = [](double v) {
      // Written with a negation so that NaN lands here as well; the cast below then sees nothing
      // but values in range. With the cursor at 150, x 100 and zoom 2, the stored offset is 100.
      if (!(v > -2147483648.0)) return INT32_MIN;
      if (!(v < 2147483648.0)) return INT32_MAX;
      return static_cast<int32_t>(v);
    };
    ctl[kGuiCtlValue5] = trunc((static_cast<double>(CursorPos.x) - c->x) * c->zoom);
    ctl[kGuiCtlValue5 + 1] = trunc((static_cast<double>(CursorPos.y) - c->y) * c->zoom);
  } else {
    // The hit value is split by bytes: 0x030201 gives 1, 2 and 3 in values 5, 6 and 7. Those whose
    // flag is not set keep the -1 from the start of the frame.
    if (flags & kGuiCtlCopyLow) ctl[kGuiCtlValue5] = S(hit & 0xFF);
    if (flags & kGuiCtlCopyMid) ctl[kGuiCtlValue5 + 1] = S((hit >> 8) & 0xFF);
    if (flags & kGuiCtlCopyHigh) ctl[kGuiCtlValue5 + 2] = S((hit >> 16) & 0xFF);
  }
  // Reached on a hit only; from then on the higher-numbered controls of this window get no hit
  // test this frame.
  if (flags & kGuiCtlHitStops) *stop = true;
}

// Hits are cleared at the start of the frame and tested in control order, so a linked source has
// to have a lower number for its hit of this frame to be seen here.
void Hover(int32_t* win, int32_t* ctl, const int32_t* source, uint32_t prevStatus) {
  if (source[kGuiCtlHit] <= 0) return;
  SetBits(ctl[kGuiCtlStatus], kGuiHovered);
  if (Has(ctl[kGuiCtlFlags], kGuiCtlLinkPrevHover))
    if (int32_t* link = Linked(win, ctl)) SetBits(link[kGuiCtlStatus], kGuiHovered);
  // Played on entering, not while staying: the control must not have been hovered in the previous
  // frame.
  if (!(prevStatus & kGuiHovered) && Has(ctl[kGuiCtlFlags], kGuiCtlSoundMove))
    PlaySound("SEcmove", kGuiSoundMoveChannel);
  if (ctl[kGuiCtlKind] != 99) return;
  // A hovered kind-99 control takes over the keys, values and hit of the
  // other hovered controls, the last one winning.
  for (int i = 0; i < kGuiControlCount; ++i) {
    const int32_t* other = win + kGuiControlBase + i * kGuiControlFields;
    // Hover marks are set in control order, so a kind-99 control has to come after the controls it
    // is to mirror.
    if (other == ctl || other[kGuiCtlKind] == 99 || Has(other[kGuiCtlFlags], kGuiCtlLinked)) continue;
    if (!Has(other[kGuiCtlStatus], kGuiHovered)) continue;
    std::memcpy(ctl + kGuiCtlNavGroup, other + kGuiCtlNavGroup, 8 * sizeof(int32_t));
    std::memcpy(ctl + kGuiCtlValue5, other + kGuiCtlValue5, 4 * sizeof(int32_t));
  }
}

// Stores a two-bit number, 0 when a press is not possible and otherwise 1 to 3. Whether it can be
// pressed depends on the control itself; the 2 or 3 comes from the source's flags, with 3 winning.
// The bits are ORed in, which relies on WindowFrame having cleared them.
void PressState(const int32_t* win, int32_t* ctl, const int32_t* source) {
  const uint32_t wf = U(win[kGuiWinFlags]), cf = U(ctl[kGuiCtlFlags]);
  uint32_t state = 0;
  if ((wf & kGuiWinActive) && !(wf & kGuiWinSuspended) && (cf & kGuiCtlPressable) && !(cf & kGuiCtlNotPressable)) {
    const uint32_t sf = U(source[kGuiCtlFlags]);
    state = (sf & kGuiCtlPress3) ? 3 : (sf & kGuiCtlPress2) ? 2 : 1;
  }
  SetBits(ctl[kGuiCtlStatus], state << kGuiPressShift);
}

// Field 0 of a binding holds the first event in bits 0-7, the second in bits 8-15, conditions in
// bits 16 and 20-23, and the action words to watch in bits 24-28. In binding 3, 0x10010002 raises
// event 2 when bit 3 of the pressed word is set while the control is hovered.
void Bindings(int32_t w, int32_t c, int32_t* ctl, uint32_t* windowUsed) {
  const uint32_t held = GuiInputCopy.action[kGuiActHeld], all = GuiInputCopy.action[kGuiActAll];
  const uint32_t repeatA = GuiInputCopy.action[kGuiActRepeat], repeatB = GuiInputCopy.action[kGuiActRepeatSlow];
  const uint32_t pressed = GuiInputCopy.action[kGuiActPressed];
  const bool imeOpen = ImeGetOpenA() != 0;
  uint32_t controlUsed = 0;
  for (int i = 0; i < kBindings; ++i) {
    const int first = kGuiCtlBindings + i * 4;
    const uint32_t f = U(ctl[first]);
    const uint32_t bit = 1u << i;
    uint32_t words = 0;
    if (f & (1u << 24)) words |= held;
    if (f & (1u << 25)) words |= all;
    if (f & (1u << 26)) words |= repeatA;
    if (f & (1u << 27)) words |= repeatB;
    if (f & (1u << 28)) words |= pressed;
    if (!(words & bit)) continue;
    if ((f & (1u << 16)) && !Has(ctl[kGuiCtlStatus], kGuiHovered)) continue;
    // Bits 20 and 21 skip the binding when this input, or any input, was already used in the
    // window; bits 22 and 23 ask the same within the control. windowUsed carries over from control
    // to control, so lower numbers go first.
    if ((f & (1u << 20)) && (*windowUsed & bit)) continue;
    if ((f & (1u << 21)) && *windowUsed) continue;
    if ((f & (1u << 22)) && (controlUsed & bit)) continue;
    if ((f & (1u << 23)) && controlUsed) continue;
    // While the IME is open, key presses belong to the text being typed, so bindings run only with
    // a mouse button active.
    if (imeOpen && !MouseButtonActive()) continue;
    // Argument words follow field 0; the second event reads on after the
    // first one's, never past the control.
    const int32_t* args = ctl + first + 1;
    const int32_t room = kGuiControlFields - (first + 1);
    int32_t used = 0;
    // An event code GuiCtlEvent does not know, 0 among them, returns 0 and leaves the input free
    // for later bindings.
    if (GuiCtlEvent(w, c, S(f & 0xFF), args, room, &used)) {
      *windowUsed |= bit;
      controlUsed |= bit;
    }
    const int32_t second = S((f >> 8) & 0xFF);
    // If the first event was 0x11, it took one argument and the second event reads from args[1].
    // The old value of used goes into the pointer and the room before the call adds to it.
    if (second != 0 && used < room && GuiCtlEvent(w, c, second, args + used, room - used, &used)) {
      *windowUsed |= bit;
      controlUsed |= bit;
    }
  }
}

// A row per state and eight entries per row, four fields each: [0] is the cell or a negative code,
// [2] the duration in frames, [3] the jump to the next entry.
int32_t* AnimEntry(int32_t* ctl, int row, int entry) {
  return ctl + kGuiCtlAnim + (row * kAnimEntries + entry) * 4;
}

// Brings negative entries back into range as well: -1 becomes 7.
int Wrap8(int64_t e) { return static_cast<int>(((e % kAnimEntries) + kAnimEntries) % kAnimEntries); }

// changed is raised only when the character goes from hidden to shown, so calling this each frame
// does not mark it again.
void ShowChr(ChrRec* c) {
  if (c->shown == 0) c->changed = 1;
  c->shown = 1;
}
void HideChr(ChrRec* c) {
  if (c->shown != 0) c->changed = 1;
  c->shown = 0;
}
void SetSource(ChrRec* c, int32_t surf) {
  if (c->srcSurf != surf) c->changed = 1;
  c->srcSurf = surf;
}

void Animate(int32_t* win, int32_t* ctl, ChrRec* c) {
  int32_t* source = Source(win, ctl);
  const uint32_t st = U(source[kGuiCtlStatus]);
  // Bit 28 of the status plus twice the press number, 0 to 7: bit 28 set with press 2 gives row 5.
  const int row = static_cast<int>(((st >> 28) & 1) + 2 * ((st >> kGuiPressShift) & 3));
  int entry;
  const int32_t* link = Linked(win, ctl);
  if (Has(ctl[kGuiCtlFlags], kGuiCtlLinkAnim) && link) {
    // Takes the entry of the linked control and leaves its own timer alone, so both show the same
    // step of their rows.
    entry = Wrap8(link[kGuiCtlAnimEntry]);
  } else {
    entry = Wrap8(ctl[kGuiCtlAnimEntry]);
    // The entry is kept when the state changes the row; if the new row has no duration there, it
    // starts at entry 0.
    if (AnimEntry(ctl, row, entry)[2] == 0) entry = 0;
    const int32_t* e = AnimEntry(ctl, row, entry);
    int32_t timer = ctl[kGuiCtlAnimTimer];
    if (e[2] > 0) {
      timer = timer < 0 ? 1 : timer + 1;
      if (timer >= e[2]) {
        timer = 0;
        // The jump is relative to the following entry: 0 goes on to the next, -1 repeats the same
        // one, and -3 in entry 2 leads back to entry 0.
        entry = Wrap8(int64_t{entry} + e[3] + 1);
      }
    } else {
      timer = 0;  // an entry of no duration holds
    }
    ctl[kGuiCtlAnimTimer] = timer;
    ctl[kGuiCtlAnimEntry] = entry;
  }
  const uint32_t wf = U(win[kGuiWinFlags]);
  // Checked after the timer has run, so the animation keeps its pace while the window is inactive
  // or hidden.
  if (!(wf & kGuiWinActive) || (wf & kGuiWinSuspended) || (st & kGuiHidden)) {
    HideChr(c);
    return;
  }
  const int32_t n = ctl[kGuiCtlChr];
  const int32_t cell = AnimEntry(ctl, row, entry)[0];
  const int32_t cellSurf = ctl[kGuiCtlCellSurf];
  // Negative codes -103 and -101 show the character with its present picture, -102 with the cell
  // surface but no cell selected. Other negative cells, or a cell without a cell surface, hide it.
  if (cell == -103) {
    ShowChr(c);
  } else if (cell == -102) {
    SetSource(c, cellSurf);
    ShowChr(c);
  } else if (cell == -101) {
    ShowChr(c);  // no cell has that number: the picture stays as it is
  } else if (cell >= 0 && cellSurf > 0) {
    SetSource(c, cellSurf);
    ShowChr(c);
    DXGLselectCell(n, cell, -1);
  } else {
    HideChr(c);
  }
}

void WindowFrame(int32_t w) {
  int32_t* win = Windows[w];
  ClearBits(win[kGuiWinStatus], (1u << 8) | (1u << 9) | (1u << 28));
  const bool inUse = Has(win[kGuiWinFlags], kGuiWinInUse);
  if (!inUse) return;
  if (LockDepth(win) == 0) WindowRequests(win);
  uint32_t prevHover[kGuiControlCount];
  for (int i = 0; i < kGuiControlCount; ++i) {
    int32_t* ctl = win + kGuiControlBase + i * kGuiControlFields;
    prevHover[i] = U(ctl[kGuiCtlStatus]);
    // This loop clears statuses as it goes, so the linked control still has last frame's hover
    // mark here only if its number is not lower than i.
    if (Has(ctl[kGuiCtlFlags], kGuiCtlLinkPrevHover))
      if (const int32_t* link = Linked(win, ctl)) prevHover[i] |= U(link[kGuiCtlStatus]) & kGuiHovered;
    // These marks last one frame: a script has to read them before the next GuiFrame.
    ClearBits(ctl[kGuiCtlStatus], kGuiDecided | kGuiCancelled | kGuiValueChanged | (1u << 8) | (1u << 9) |
                                      (3u << kGuiPressShift) | kGuiHovered);
    std::memcpy(ctl + kGuiCtlPrevValue5, ctl + kGuiCtlValue5, 4 * sizeof(int32_t));
    ctl[kGuiCtlValue5] = ctl[kGuiCtlValue5 + 1] = ctl[kGuiCtlValue5 + 2] = -1;
    ctl[kGuiCtlHit] = 0;
  }
  // Comes after the clearing, so a locked window reports no hits, decisions or hover, while its
  // characters stay as they were.
  if (LockDepth(win) != 0) return;
  bool stopHits = false;
  uint32_t windowUsed = 0;
  // The four steps are done for one control before the next begins, so control order settles who
  // stops the hits and who uses an input first.
  for (int i = 0; i < kGuiControlCount; ++i) {
    int32_t* ctl = win + kGuiControlBase + i * kGuiControlFields;
    if (!Has(ctl[kGuiCtlFlags], kGuiCtlInUse)) continue;
    const KindTraits kind = Traits(ctl[kGuiCtlKind]);
    ChrRec* c = CharacterOf(ctl[kGuiCtlChr]);
    int32_t* source = Source(win, ctl);
    // A stopped hit test leaves the hit at 0, and hover then finds nothing, but press state and
    // bindings still run.
    if (kind.hit && !stopHits && c && Takes(win, ctl)) HitTest(ctl, c, &stopHits);
    if (kind.hover) Hover(win, ctl, source, prevHover[i]);
    if (kind.press) PressState(win, ctl, source);
    if (c && Takes(win, ctl)) Bindings(w, i, ctl, &windowUsed);
  }
  // A pass of its own, because a later control can still set the hover mark of an earlier one
  // through its link; the row is chosen from the final status.
  for (int i = 0; i < kGuiControlCount; ++i) {
    int32_t* ctl = win + kGuiControlBase + i * kGuiControlFields;
    if (!Has(ctl[kGuiCtlFlags], kGuiCtlInUse) || !Traits(ctl[kGuiCtlKind]).animate) continue;
    if (ChrRec* c = CharacterOf(ctl[kGuiCtlChr])) Animate(win, ctl, c);
  }
}

// ---- MenuCtrl's sub-commands ----

bool FieldOk(int32_t f, int32_t size) { return f >= 0 && f < size; }

// count comes from the script and is cut to the operands there are. Fields out of range are passed
// over one by one: first -1 with count 3 stores values[1] and values[2] in fields 0 and 1. The
// 64-bit index keeps first + i from overflowing.
void SetFields(int32_t* fields, int32_t size, int32_t first, int32_t count, const int32_t* values, int most) {
  if (count > most) count = most;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t f = int64_t{first} + i;
    if (f >= 0 && f < size) fields[f] = values[i];
  }
}

// Sub 0x13 / 0x1013 conditions over a set of records (window, then control).
bool TakesInput(const int32_t* win, const int32_t* ctl) {
  if (!Has(win[kGuiWinFlags], kGuiWinInUse) || !Takes(win, ctl)) return false;
  return !ctl || Has(ctl[kGuiCtlFlags], kGuiCtlInUse);
}
bool Visible(const int32_t* win, const int32_t* ctl) {
  if (!Has(win[kGuiWinFlags], kGuiWinInUse) || Has(win[kGuiWinStatus], kGuiHidden)) return false;
  return !ctl || (Has(ctl[kGuiCtlFlags], kGuiCtlInUse) && !Has(ctl[kGuiCtlStatus], kGuiHidden));
}
// For a and b alike, above 0 asks for the state, 0 for its opposite, and a negative number does
// not ask. a = 1, b = -1 tests for accepted input alone; both parts must hold.
int32_t StateTest(const int32_t* win, const int32_t* ctl, int32_t a, int32_t b) {
  const bool ca = a > 0 ? TakesInput(win, ctl) : a == 0 ? !TakesInput(win, ctl) : true;
  const bool cb = b > 0 ? Visible(win, ctl) : b == 0 ? !Visible(win, ctl) : true;
  return ca && cb;
}

// Test 1 asks for a bit shared with value, test 2 for a bit outside it. A test number not listed
// holds for every window.
bool LockHolds(int32_t x, int32_t value, int32_t test) {
  switch (test) {
    case 1: return (U(x) & U(value)) != 0;
    case 2: return (U(x) & ~U(value)) != 0;
    case 0xF0: return x == value;
    case 0xF1: return x != value;
    case 0xF2: return x > value;
    case 0xF3: return x >= value;
    case 0xF4: return x < value;
    case 0xF5: return x <= value;
    default: return true;
  }
}

// A positive mode adds a lock level to the windows in use that pass the test, 0 takes one level
// off and a negative mode removes them all. Releasing does not use test: it applies where the
// field is at most value.
void LockWindows(int32_t mode, int32_t field, int32_t value, int32_t test) {
  if (!FieldOk(field, kGuiWindowFields)) return;
  for (auto& win : Windows) {
    if (!Has(win[kGuiWinFlags], kGuiWinInUse)) continue;
    int32_t depth = LockDepth(win);
    if (mode > 0) {
      if (!LockHolds(win[field], value, test)) continue;
      // The depth has four bits; one more than 15 would spill into the next flag bits.
      if (depth < 15) ++depth;
    } else {
      if (win[field] > value) continue;
      depth = mode == 0 ? (depth > 0 ? depth - 1 : 0) : 0;
    }
    win[kGuiWinFlags] = S((U(win[kGuiWinFlags]) & ~kGuiWinLockMask) | (U(depth) << 8));
  }
}

void SetPulses(const int32_t* v) {
  GuiPulseState& p = GuiPulses;
  // Replaces the enable and finished bits of all generators, not just of the one set below. A v[1]
  // that is neither a generator nor -1 changes nothing else.
  p.control = U(v[0]);
  const int32_t r = v[1], target = v[2], count = v[3];
  const int32_t* d = v + 4;
  if (r >= 0 && r < kGuiPulseGens) {
    p.target[r] = target;
    p.gen[r] = {0, 0, count, {d[0], d[1], d[2], d[3], d[4], d[5]}};
  } else if (r == -1) {
    // Builds generators 0 to 4 from one pattern. With count 4 and durations 5, 2, 3, 2, k is 5:
    // generator 0 is on for one frame after 5 ticks, generator 1 for one frame after 12, generator
    // 2 for the 7 ticks between them, and 3 and 4 play the pattern itself. From count 6 on, k also
    // takes in the repeated pairs.
    int64_t k = count >= 4 ? int64_t{d[2]} + d[3] : 0;
    if (count >= 6) k += (int64_t{d[5]} + d[4]) * ((count - 4) / 2);
    const auto k32 = static_cast<int32_t>(k);
    const int32_t upTo2 = count < 2 ? count : 2;
    p.gen[0] = {0, 0, upTo2, {d[0], 1, 0, 0, 0, 0}};
    p.gen[1] = {0, 0, count >= 2 ? 2 : 0, {S(U(k32) + U(d[1]) + U(d[0])), 1, 0, 0, 0, 0}};
    p.gen[2] = {0, 0, upTo2, {d[0], S(U(k32) + U(d[1])), 0, 0, 0, 0}};
    p.gen[3] = p.gen[4] = {0, 0, count, {d[0], d[1], d[2], d[3], d[4], d[5]}};
    for (int g = 0; g < 5; ++g) p.target[g] = target;
  }
}

// Words 0 to 2 are tick, phase and count, 3 to 8 the six durations; anything out of range reads as
// 0.
int32_t PulseWord(int32_t r, int32_t i) {
  if (r < 0 || r >= kGuiPulseGens || i < 0 || i > 8) return 0;
  const GuiPulseGen& g = GuiPulses.gen[r];
  if (i == 0) return g.tick;
  if (i == 1) return g.phase;
  if (i == 2) return g.count;
  return g.duration[i - 3];
}

int32_t CursorOp(int32_t sub, const int32_t* v, int32_t* wait) {
  GuiCursorMove& m = GuiCursor;
  switch (sub) {
    case 0x2000:
      // Starting the drive takes over the present cursor position; otherwise DriveCursor would
      // throw the cursor to wherever the last move left m.x, m.y.
      if (v[0] && !m.drive) {
        m.x = CursorPos.x;
        m.y = CursorPos.y;
      }
      m.drive = v[0] != 0;
      m.override = v[1] != 0;
      return 0;
    case 0x2010:
      m.startX = CursorPos.x;
      m.startY = CursorPos.y;
      m.targetX = v[1];
      m.targetY = v[2];
      m.step = 0;
      m.count = v[3];
      // Dropping the upper half removes the finished mark of the move before. Mode 0 counts as
      // done at once.
      m.mode = U(v[0]) & 0xFFFF;
      return 0;
    case 0x2011:
      switch (v[0]) {
        case 0: return S(m.mode);
        case 1: return v[1] == 0 ? m.startX : v[1] == 1 ? m.startY : 0;
        case 2: return v[1] == 0 ? m.targetX : v[1] == 1 ? m.targetY : 0;
        case 3: return v[1] == 0 ? m.step : v[1] == 1 ? m.count : 0;
        default: return 0;
      }
    // A move advances only while drive is on, so waiting here with the drive off does not end by
    // itself.
    case 0x2012: {
      const int32_t done = MoveDone(m.mode);
      *wait = !done;
      return done;
    }
    case 0x2013: {
      // Takes the position from the input source. With drive on, the next frame puts the driven
      // position back.
      int32_t x = 0, y = 0;
      platform::GetInputSource().MousePosition(&x, &y);
      CursorPos = {x, y};
      return 0;
    }
    case 0x2020:
      SetPulses(v);
      return 0;
    case 0x2021:
      if (v[0] == 0) return S(GuiPulses.control);
      if (v[0] == 1) return v[1] >= 0 && v[1] < kGuiPulseGens ? GuiPulses.target[v[1]] : 0;
      if (v[0] == 2) return PulseWord(v[1], v[2]);
      return 0;
    case 0x2022: {
      const uint32_t c = GuiPulses.control;
      const int32_t done = (c & 0xFFFF) == 0 || (c >> 16) == (c & 0xFFFF);
      *wait = !done;
      return done;
    }
    // Waits for the engine's own pressed word; pulses change only the copy and do not end this
    // wait.
    case 0x203F:
      *wait = ActionWords.Pressed == 0;
      return 0;
    default:
      return 0;
  }
}

int32_t ControlOp(int32_t* win, int32_t w, int32_t sub, const int32_t* v, const char* text, int32_t* wait) {
  const int32_t c = v[0];
  int32_t* ctl = GuiControlFields(w, c);
  if (!ctl) return 0;
  switch (sub) {
    case 0x1000:
      // Only these head fields are set. Bindings, animation rows, link and texts keep what they
      // held before, so reusing a control number carries them along.
      ctl[kGuiCtlNumber] = c;
      ctl[kGuiCtlKind] = v[1];
      ctl[kGuiCtlFlags] = S(U(v[2]) | kGuiCtlInUse);
      ctl[kGuiCtlStatus] = 0;
      ctl[kGuiCtlChr] = v[3];
      for (int i = 0; i < 4; ++i) ctl[kGuiCtlValue1 + i] = v[4 + i];
      return 0;
    case 0x1001:
      StoreText(ctl + kGuiCtlName, kNameBytes, text);
      return 0;
    case 0x1002:
      StoreText(ctl + kGuiCtlText, kTextBytes, text);
      return 0;
    case 0x1010:
      if (!FieldOk(v[1], kGuiControlFields)) return 0;
      // The result is stored here; 0x1012 below computes the same but leaves the field as it is.
      ctl[v[1]] = FieldOp(ctl[v[1]], v[2], v[3]);
      return ctl[v[1]];
    case 0x1011:
      SetFields(ctl, kGuiControlFields, v[1], v[2], v + 3, kOperandBlock - 3);
      return 0;
    case 0x1012: {
      const int32_t r = FieldOk(v[1], kGuiControlFields) ? TestValue(FieldOp(ctl[v[1]], v[2], v[3]), v[4]) : 0;
      *wait = r == 0;
      return r;
    }
    case 0x1013: {
      const int32_t r = StateTest(win, ctl, v[1], v[2]);
      *wait = r == 0;
      return r;
    }
    case 0x1100:
      return GuiCtlEvent(w, c, v[1], v + 2, kOperandBlock - 2, nullptr);
    default:
      return 0;
  }
}

}  // namespace

// The pointer leads into the static table, so it stays valid and writes through it change the
// window directly.
int32_t* GuiWindowFields(int32_t w) { return w >= 0 && w < kGuiWindowCount ? Windows[w] : nullptr; }

int32_t* GuiControlFields(int32_t w, int32_t c) {
  int32_t* win = GuiWindowFields(w);
  if (!win || c < 0 || c >= kGuiControlCount) return nullptr;
  return win + kGuiControlBase + c * kGuiControlFields;
}

// Returns 1 for a known code even if nothing moved, so a binding that is already at its bound
// still uses up the input. used is added to, not set, and may be null.
int32_t GuiCtlEvent(int32_t w, int32_t c, int32_t code, const int32_t* args, int32_t count, int32_t* used) {
  int32_t* win = GuiWindowFields(w);
  int32_t* ctl = GuiControlFields(w, c);
  if (!ctl) return 0;
  // Missing arguments read as 0.
  const auto arg = [&](int i) { return args && i < count ? args[i] : 0; };
  int32_t& status = ctl[kGuiCtlStatus];
  const int32_t* source = Source(win, ctl);
  int32_t taken = 0;
  switch (code) {
    case 0x01:
      SetBits(status, kGuiDecided);
      if (Has(source[kGuiCtlFlags], kGuiCtlSoundOk)) PlaySound("SEok", kGuiSoundOkChannel);
      break;
    case 0x02:
      SetBits(status, kGuiCancelled);
      if (Has(source[kGuiCtlFlags], kGuiCtlSoundCancel)) PlaySound("SEcancel", kGuiSoundCancelChannel);
      break;
    case 0x0F:
      break;
    case 0x11: case 0x21: case 0x31: case 0x41:
    case 0x12: case 0x22: case 0x32: case 0x42:
    case 0x13: case 0x23: case 0x33: case 0x43:
    case 0x14: case 0x24: case 0x34: case 0x44: {
      const int low = code & 0xF;  // 1/2 values 5-8 down/up, 3/4 values 1-4 down/up
      // The high digit picks the value, the low digit the group and direction: 0x21 lowers value
      // 6, 0x33 lowers value 3. A step is 1 and stops at the bound; the changed mark is set only
      // when the value moved.
      const int32_t field = (low <= 2 ? kGuiCtlValue5 : kGuiCtlValue1) + ((code >> 4) - 1);
      const uint32_t changed = low <= 2 ? kGuiValueHitChanged : kGuiValueChanged;
      const int32_t bound = arg(0);
      taken = 1;
      const bool down = low == 1 || low == 3;
      if (down ? ctl[field] > bound : ctl[field] < bound) {
        ctl[field] += down ? -1 : 1;
        SetBits(status, changed);
      }
      break;
    }
    case 0xF1:
    case 0xF2:
    case 0xF3: {
      // Counted before the register is looked up, so a second event in the same binding finds its
      // arguments even when the register does not exist.
      taken = 2;
      int32_t* r = RegSlot(arg(0));
      if (!r) break;
      if (code == 0xF3) {
        *r = arg(1);
      } else if (code == 0xF1 ? *r > arg(1) : *r < arg(1)) {
        *r += code == 0xF1 ? -1 : 1;
      }
      break;
    }
    case 0xFF:
      taken = 1;
      CursorJump(win, c, U(arg(0)));
      break;
    default:
      return 0;
  }
  if (used) *used += taken;
  return 1;
}

int32_t GuiWinOp(int32_t w, int32_t sub, const int32_t* v, const char* text, int32_t* wait) {
  *wait = 0;
  // Handled before the window number is checked, so it works with any w.
  if (sub == 0xFFFF) {
    std::memset(Windows, 0, sizeof Windows);
    return w;
  }
  int32_t* win = GuiWindowFields(w);
  if (!win) {
    // Nothing happens, and a waiting sub-command waits on.
    const bool waits = sub == 0x12 || sub == 0x13 || sub == 0x1012 || sub == 0x1013 || sub == 0x2012 ||
                       sub == 0x2022;
    *wait = waits;
    return 0;
  }
  if ((sub >= 0x1000 && sub <= 0x1002) || (sub >= 0x1010 && sub <= 0x1013) || sub == 0x1100)
    return ControlOp(win, w, sub, v, text, wait);
  // These act on the one shared cursor and pulse state, yet they come after the window check and
  // so need a valid window number too.
  if ((sub >= 0x2010 && sub <= 0x2013) || (sub >= 0x2020 && sub <= 0x2022) || (sub >= 0x2030 && sub <= 0x2035) ||
      sub == 0x2000 || sub == 0x203F)
    return CursorOp(sub, v, wait);
  switch (sub) {
    case 0:
      // Only the head of the window is set; its controls, texts and script slots stay as they
      // were.
      win[kGuiWinNumber] = w;
      win[kGuiWinTag] = v[0];
      win[kGuiWinFlags] = S(U(v[1]) | kGuiWinInUse);
      win[kGuiWinStatus] = 0;
      win[kGuiWinChr] = v[2];
      for (int i = 0; i < 4; ++i) win[kGuiWinUser + i] = v[3 + i];
      return 0;
    case 1:
      StoreText(win + kGuiWinName, kNameBytes, text);
      return 0;
    case 2:
      StoreText(win + kGuiWinText, kTextBytes, text);
      return 0;
    case 3: {
      const int32_t n = v[0];
      if (n < 0 || n >= kGuiScriptSlots) return 0;
      // The label belongs to the script that runs this command, so its file name is stored next to
      // it. Without a script slot the name is empty, and a later call request on it starts
      // nothing.
      const ScrSlot* slot = ScrSlotGet(CurScriptId);
      StoreText(win + kGuiWinScripts + n * (kGuiScriptNameBytes / 4), kGuiScriptNameBytes, slot ? slot->fileName : "");
      StoreText(win + kGuiWinLabels + n * (kGuiLabelBytes / 4), kGuiLabelBytes, text);
      return 0;
    }
    case 0x10:
      if (!FieldOk(v[0], kGuiWindowFields)) return 0;
      win[v[0]] = FieldOp(win[v[0]], v[1], v[2]);
      return win[v[0]];
    case 0x11:
      SetFields(win, kGuiWindowFields, v[0], v[1], v + 2, kOperandBlock - 2);
      return 0;
    case 0x12: {
      const int32_t r = FieldOk(v[0], kGuiWindowFields) ? TestValue(FieldOp(win[v[0]], v[1], v[2]), v[3]) : 0;
      *wait = r == 0;
      return r;
    }
    case 0x13: {
      const int32_t r = StateTest(win, nullptr, v[0], v[1]);
      *wait = r == 0;
      return r;
    }
    case 0x18:
      LockWindows(v[0], v[1], v[2], v[3]);
      return 0;
    default:
      return w;
  }
}

// The cursor moves before the windows run, so hit tests use this frame's position.
void GuiFrame() {
  DriveCursor();
  if (!GuiCursor.override) {
    CopyEngineInput();
  } else {
    // RunPulses only ORs bits in, so the copy has to be emptied first. As it runs on this path
    // alone, pulses stand still while the override is off.
    std::memset(&GuiInputCopy, 0, sizeof GuiInputCopy);
    RunPulses();
  }
  for (int32_t w = 0; w < kGuiWindowCount; ++w) WindowFrame(w);
}

ArgCursor* MenuCtrl(ArgCursor* cursor) {
  int32_t reg = -1, w = 0, sub = 0;
  cursor = VMgetArgs(cursor, &reg, &w, &sub);
  if (VMSeekGuard()) return cursor;
  char text[kTextBytes] = "";
  switch (sub) {
    case 1:
    case 2:
      cursor = VMgetArgs(cursor, VMStrArg{text, sizeof text});
      break;
    case 3:
    case 0x1001:
    case 0x1002:
      // Writes the first operand and leaves the rest of the block, which later calls may still
      // rely on when they omit operands.
      cursor = VMgetArgs(cursor, &OperandBlock[0], VMStrArg{text, sizeof text});
      break;
    default:
      cursor = VMgetInts(cursor, OperandBlock);
      break;
  }
  int32_t wait = 0;
  const int32_t result = GuiWinOp(w, sub, OperandBlock, text, &wait);
  // Stored whether or not the script waits: a failed test writes 0 and then sets the wait bit.
  if (int32_t* out = VMResultReg(reg)) *out = result;
  if (wait) VMStatus |= kVMWait;
  return cursor;
}

void GuiBindCommands() { CmdBindRun("MenuCtrl", MenuCtrl); }

// Unlike sub-command 0xFFFF, which empties just the windows, this also forgets the kept operands,
// the cursor move, the pulses and the input copy.
void GuiReset() {
  std::memset(Windows, 0, sizeof Windows);
  std::memset(OperandBlock, 0, sizeof OperandBlock);
  GuiCursor = {};
  GuiPulses = {};
  std::memset(&GuiInputCopy, 0, sizeof GuiInputCopy);
}
