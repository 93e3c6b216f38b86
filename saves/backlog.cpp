/*
 * Runs the backlog window for the scripts through one command, HistoryCtrl, whose first argument
 * picks the step. The scripts reset and describe the parts, feed in the lines, lay the parts out
 * and show them, then call the input step again and again. That step turns the mouse and action
 * words into button states, at most one choice, and status bits. The scroll position lives in a
 * script register, so both sides can change it. Parts name their characters by number, and the
 * character is looked up anew at each use.
 */
#include "saves/backlog.h"

#include <cstring>

#include "core/action_map.h"
#include "graphics/screen_commands.h"
#include "graphics/surface.h"
#include "saves/global_save.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "sound/sound_commands.h"
#include "sound/sound_front.h"
#include "text/message_window.h"

BacklogLineRec BacklogLine[kBacklogLines];
int32_t BacklogLineCount = 0;
BacklogPartRec BacklogPart[kBacklogParts];
int32_t BacklogPartState[kBacklogParts];
int32_t BacklogLineState[kBacklogLines];
int32_t BacklogHighlight = 0;

namespace {

constexpr uint32_t kDecide = 0x10, kCancel = 0x20, kUpActions = 0x40000004, kDownActions = 0x80000008;
// Shared with the scripts: 180 line count, 181 scroll position, 182 and 183 first and last line of
// the range, 196 and 197 slot and speaker of the voice button.
constexpr int kLineRegs = 180, kScrollReg = 181, kRangeFirstReg = 182, kRangeLastReg = 183;
constexpr int kVoiceSlotReg = 196, kVoiceChrReg = 197;

// What the bars were last drawn for: registers 180, 181 / 180, 182, 183.
struct BarSeen {
  int32_t lines, first, last;
};
// Entry 0 is for the scroll bar, entry 1 for the range bar. The input step compares them with the
// registers to redo a slice only after a change.
BarSeen BarLast[2];
// The highlight the mark was last set for; the mark's character is touched only when the new one
// differs.
int32_t HighlightLast = 0;

// Can be null, so test the result before use.
ChrRec* PartChr(int part) { return ChrSprite(BacklogPart[part].w[1]); }
uint32_t Flags(int part) { return uint32_t(BacklogPart[part].w[0]); }

// Keeps the low 32 bits, so a result out of range wraps round instead of overflowing: 2147483648
// gives -2147483648.
int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// The cell the bar picture of part 0 or 1 is, or null.
const DXGLCell* BarCell(int part) {
  const ChrRec* chr = PartChr(part);
  if (!chr) return nullptr;
  const int32_t* w = BacklogPart[part].w;
  const DXGLSurf* s = DXGLgetSurf(DXGLmapPage(w[4] >= 0 ? w[4] : chr->srcSurf));
  // Negative words fall back: the surface to the character's own, the cell to the part's number, 0
  // for the bar and 1 for the range.
  const int32_t cell = w[5] >= 0 ? w[5] : part;
  if (!s || !s->cells || cell >= DXGLcellCount(s->cells)) return nullptr;
  return &s->cells[cell];
}

// A bar with no lines shows its whole cell, as if it had one.
int32_t Lines() { return Reg[kLineRegs] >= 1 ? Reg[kLineRegs] : 1; }

// Part 0 shows the slice of its cell for the scroll position, part 1 the
// slice for the visible range.
void BarSlice(int part) {
  ChrRec* chr = PartChr(part);
  const DXGLCell* cell = BarCell(part);
  if (!chr || !cell) return;
  const int64_t n = Lines(), h = cell->height;
  const int64_t from = part == kBacklogBar ? Reg[kScrollReg] : Reg[kRangeFirstReg];
  const int64_t to = part == kBacklogBar ? Reg[kScrollReg] : Reg[kRangeLastReg];
  chr->srcX = cell->x;
  chr->srcY = Wrap(from * h / n + cell->y);
  chr->srcW = cell->width;
  // The height is the next slice's start less this one's, so neighbouring slices meet without gaps
  // despite the rounding. A cell 100 high with 3 lines gives heights of 33, 33 and 34.
  chr->srcH = Wrap((to + 1) * h / n + cell->y - chr->srcY);
  chr->originX = chr->originY = 0;
  chr->changed = 1;
}

void BarNoteSeen() {
  BarLast[0] = {Reg[kLineRegs], Reg[kScrollReg], Reg[kScrollReg]};
  BarLast[1] = {Reg[kLineRegs], Reg[kRangeFirstReg], Reg[kRangeLastReg]};
}

// The right and bottom edges lie outside, so touching rectangles never both hit and an empty one
// never does.
bool InRect(int64_t x, int64_t y, int64_t left, int64_t top, int64_t width, int64_t height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

// Whether the mouse is over the part; the character is left exactly as it was.
bool Hit(int part) {
  const uint32_t flags = Flags(part);
  ChrRec* chr = PartChr(part);
  if (!(flags & kPartHit) || !chr) return false;
  // The tests below read the character itself, so another hit picture has to be put into it for a
  // moment.
  const ChrRec saved = *chr;
  if (flags & kPartHitOther) {
    chr->srcSurf = BacklogPart[part].w[4];
    DXGLselectCell(BacklogPart[part].w[1], BacklogPart[part].w[5], -1);
    if (flags & kPartHitPixel) chr->colourKey = 0;
  }
  bool hit = false;
  if (DXGLgetSurf(DXGLmapPage(chr->srcSurf))) {
    if (flags & kPartHitPixel) {
      uint32_t colour = ChrHitTest(BacklogPart[part].w[1]);
      // Only the low 24 bits count on the other surface: a pixel with nothing but its top byte set
      // is a miss.
      if (flags & kPartHitOther) colour &= 0xFFFFFFu;
      hit = colour != 0;
    } else {
      // With kPartHitSource the source position is taken as the place on screen, instead of where
      // the character stands.
      const bool source = flags & kPartHitSource;
      const int64_t x = source ? chr->srcX : chr->x, y = source ? chr->srcY : chr->y;
      hit = InRect(CursorPos.x, CursorPos.y, x - chr->originX, y - chr->originY, chr->srcW, chr->srcH);
    }
  }
  *chr = saved;
  return hit;
}

// A part under the mouse can keep a decide press from choosing a voice; the voice buttons still
// change state.
bool VoiceBlocked() {
  for (int p = 0; p < kBacklogParts; ++p)
    if ((Flags(p) & kPartBlocksVoice) && Hit(p)) return true;
  return false;
}

// The next state of a button from its base state (off, normal or active) and the mouse.
int32_t NextState(int32_t base, bool hit) { return base == kButtonOff ? kButtonOff : base + (hit ? 1 : 0); }
bool Hovered(int32_t state) { return state == kButtonHover || state == kButtonActiveHover; }

// Sets a part's state; a change shows cell word 3 + state.
void SetState(int part, int32_t state) {
  if (BacklogPartState[part] == state) return;
  BacklogPartState[part] = state;
  // With a first cell of 10, off shows cell 10 and hover cell 12. A negative first cell keeps the
  // picture, though the state is still recorded.
  const int32_t first = BacklogPart[part].w[3];
  ChrRec* chr = PartChr(part);
  if (!chr || first < 0) return;
  if (DXGLselectCell(BacklogPart[part].w[1], first + state, -1)) chr->changed = 1;
}

// A plain button: enabled or not, its active state kept.
int32_t PlainButton(int part, bool enabled) {
  const int32_t s = BacklogPartState[part];
  // Hover is stripped here and decided afresh from the mouse, so a button the mouse has left falls
  // from 2 back to 1.
  const int32_t base = !enabled ? kButtonOff : (s == kButtonActive || s == kButtonActiveHover) ? kButtonActive : kButtonNormal;
  SetState(part, NextState(base, Hit(part)));
  return BacklogPartState[part];
}

// A voice of slot and speaking character: off without one or while the
// character's voice is switched off, active while its channel plays.
int32_t VoiceBase(int32_t slot, int32_t speaker) {
  if (slot < 0) return kButtonOff;
  if (speaker < 0 || speaker >= kVoiceChrCount || !IGblFlgTest(VoiceChrRec[speaker].voiceFlag)) return kButtonOff;
  // The slot is checked before it indexes the channels. One past the end counts as not playing,
  // yet its button stays enabled.
  const bool playing = slot < kSndVoiceSlots && SndIsPlaying(VoiceSlotChan[slot]);
  return playing ? kButtonActive : kButtonNormal;
}

void ShowParts(int32_t shown) {
  for (int p = 0; p < kBacklogParts; ++p)
    if (Flags(p) & kPartShown)
      if (ChrRec* chr = PartChr(p)) {
        chr->shown = shown;
        chr->changed = 1;
      }
}

void Layout() {
  for (int p = 0; p < kBacklogParts; ++p) {
    ChrRec* chr = PartChr(p);
    if (!(Flags(p) & kPartLaidOut) || !chr) continue;
    const int32_t* w = BacklogPart[p].w;
    if (Flags(p) & kPartTakesSource) {
      // A missing surface is passed over, and the character keeps the one it has.
      if (DXGLisSurf(DXGLmapPage(w[2])) && chr->srcSurf != w[2]) {
        chr->srcSurf = w[2];
        chr->changed = 1;
      }
      const DXGLSurf* s = DXGLgetSurf(DXGLmapPage(chr->srcSurf));
      if (w[3] >= 0 && s && s->cells) DXGLselectCell(w[1], w[3], -1);
    }
  }
  // The bars come after the loop, because a bar with a negative word 4 takes its cell from the
  // surface just assigned. Noting the registers then spares the next input step the same work.
  BarSlice(kBacklogBar);
  BarSlice(kBacklogRange);
  BarNoteSeen();
}

// The input step; gives the status bits of what was chosen.
uint32_t InputStep() {
  const uint32_t held = ActionWords.Down, repeat = ActionWords.Repeat;
  // Close, up, down, jump, voice and line are tested in that order and the first to succeed wins.
  // The later buttons still get their states, so their pictures stay right.
  enum Choice { kNone, kClose, kUp, kDown, kJump, kVoice, kLine } choice = kNone;
  int32_t jumpTo = 0, line = 0;

  const int32_t close = PartChr(kBacklogClose) ? PlainButton(kBacklogClose, true) : kButtonOff;
  // Cancel closes even when the close part has no character.
  if ((close == kButtonHover && (held & kDecide)) || (held & kCancel)) choice = kClose;

  const int32_t up = PlainButton(kBacklogUp, Reg[kScrollReg] > 0);
  // Decide needs the mouse over the button, the up actions do not. At scroll position 0 the button
  // is off and neither scrolls.
  if (choice == kNone && ((up == kButtonHover && (repeat & kDecide)) || (up != kButtonOff && (repeat & kUpActions))))
    choice = kUp;
  // With 5 lines the button goes off at position 4. The 64-bit arithmetic keeps the subtraction
  // from overflowing.
  const int32_t down = PlainButton(kBacklogDown, int64_t{Reg[kScrollReg]} < int64_t{Reg[kLineRegs]} - 1);
  if (choice == kNone &&
      ((down == kButtonHover && (repeat & kDecide)) || (down != kButtonOff && (repeat & kDownActions))))
    choice = kDown;

  // Scripts may have written the registers since the last call. The slice is refreshed before the
  // hit test, which can depend on its size.
  if (Reg[kLineRegs] != BarLast[0].lines || Reg[kScrollReg] != BarLast[0].first) {
    BarSlice(kBacklogBar);
    BarLast[0] = {Reg[kLineRegs], Reg[kScrollReg], Reg[kScrollReg]};
  }
  if (choice == kNone && (held & kDecide) && Hit(kBacklogBar))
    if (const DXGLCell* cell = BarCell(kBacklogBar)) {
      // The first line i whose slice ends below the mouse: (i + 1) * height / lines + y > mouse y.
      const int64_t n = Reg[kLineRegs], h = cell->height, t = int64_t{CursorPos.y} - cell->y;
      if (n > 0 && h > 0) {
        const int64_t i = t < 0 ? 0 : ((t + 1) * n + h - 1) / h - 1;
        // Pressing on the current line is no choice, which leaves the press free for a voice
        // button.
        if (i < n && i != Reg[kScrollReg]) {
          choice = kJump;
          jumpTo = int32_t(i);
        }
      }
    }
  if (Reg[kLineRegs] != BarLast[1].lines || Reg[kRangeFirstReg] != BarLast[1].first ||
      Reg[kRangeLastReg] != BarLast[1].last) {
    BarSlice(kBacklogRange);
    BarLast[1] = {Reg[kLineRegs], Reg[kRangeFirstReg], Reg[kRangeLastReg]};
  }

  const bool blocked = VoiceBlocked();
  const int32_t voice = NextState(VoiceBase(Reg[kVoiceSlotReg], Reg[kVoiceChrReg]), Hit(kBacklogVoice));
  SetState(kBacklogVoice, voice);
  if (choice == kNone && !blocked && (held & kDecide) &&
      (Hovered(voice) || ((Flags(kBacklogVoice) & kPartVoiceAnyState) && voice != kButtonOff)))
    choice = kVoice;

  // The lines' voice buttons depend on this part: without its character their states stay as they
  // are and no line can be chosen.
  if (ChrRec* mark = PartChr(kBacklogHighlight)) {
    int32_t highlight = 0;
    for (int i = 0; i < BacklogLineCount; ++i) {
      const int32_t* n = BacklogLine[i].n;
      const int32_t state = NextState(VoiceBase(n[0], n[1]), InRect(CursorPos.x, CursorPos.y, n[4], n[5], n[6], n[7]));
      BacklogLineState[i] = state;
      // Where buttons overlap, the first hovered line gets the highlight and the press; later
      // lines only get their state.
      if (highlight || !Hovered(state)) continue;
      highlight = i + 1;
      if (choice == kNone && !blocked && (held & kDecide)) {
        choice = kLine;
        line = i;
      }
    }
    BacklogHighlight = highlight;
    if (highlight != HighlightLast) {
      HighlightLast = highlight;
      if (highlight == 0) {
        mark->shown = 0;
      } else {
        const int32_t* n = BacklogLine[highlight - 1].n;
        // One rectangle is both source and place, so the mark's surface must be laid out like the
        // page, with the lit picture where the button stands.
        mark->srcX = n[4], mark->srcY = n[5], mark->srcW = n[6], mark->srcH = n[7];
        mark->x = n[4], mark->y = n[5];
        mark->originX = mark->originY = 0;
        mark->shown = 1;
      }
      mark->changed = 1;
    }
  }

  uint32_t status = 0;
  switch (choice) {
    case kJump: Reg[kScrollReg] = jumpTo; break;
    case kUp: Reg[kScrollReg] = Wrap(int64_t{Reg[kScrollReg]} - 1); break;
    case kDown: Reg[kScrollReg] = Wrap(int64_t{Reg[kScrollReg]} + 1); break;
    case kClose: status = kBacklogClosed; break;
    case kVoice: status = kBacklogVoiceChosen; break;
    case kLine: status = kBacklogLineVoice | uint32_t(line & 0xFF) << 20; break;
    case kNone: break;
  }
  if (choice == kJump || choice == kUp || choice == kDown) {
    status = kBacklogScrolled;
    // Redrawn and noted at once, so the bar follows in this call and the next one finds nothing to
    // do.
    BarSlice(kBacklogBar);
    BarLast[0] = {Reg[kLineRegs], Reg[kScrollReg], Reg[kScrollReg]};
  }
  return status;
}

}  // namespace

ArgCursor* HistoryCtrl(ArgCursor* c) {
  int32_t sub = 0, reg = -1;
  c = VMgetArgs(c, &sub, &reg);
  int32_t* out = RegSlot(reg);
  // The low half carries the laid-out and shown bits from call to call. The upper half tells of
  // one call only, so the old bits are dropped here.
  uint32_t status = out ? uint32_t(*out) & 0xFFFFu : 0;
  switch (sub) {
    case 0:
      // The lines are left alone; step 8 clears those.
      std::memset(BacklogPart, 0, sizeof BacklogPart);
      std::memset(BacklogPartState, 0, sizeof BacklogPartState);
      HighlightLast = BacklogHighlight = 0;
      status = 0;
      break;
    case 1: {
      int32_t part = -1, w[16] = {};
      // Everything is read before the range check, so the cursor moves on even when the part is
      // refused.
      c = VMgetArgs(c, &part);
      c = VMgetInts(c, w);
      if (part >= 0 && part < kBacklogParts) {
        std::memcpy(BacklogPart[part].w, w, sizeof w);
        BacklogPartState[part] = kButtonOff;
      }
      break;
    }
    case 8:
      BacklogLineCount = 0;
      HighlightLast = BacklogHighlight = 0;
      break;
    case 9: {
      BacklogLineRec line{};
      for (char* text : line.text) c = VMgetArgs(c, VMStrArg{text, kBacklogLineText});
      c = VMgetInts(c, line.n);
      // Once 256 lines are held, further ones are read and dropped.
      if (BacklogLineCount < kBacklogLines) {
        BacklogLineState[BacklogLineCount] = kButtonOff;
        BacklogLine[BacklogLineCount++] = line;
      }
      break;
    }
    case 10: {
      int32_t index = -1, strRegs[4] = {-1, -1, -1, -1}, numRegs[16];
      for (int32_t& r : numRegs) r = -1;
      c = VMgetArgs(c, &index);
      c = VMgetInts(c, strRegs);
      c = VMgetInts(c, numRegs);
      if (index < 0 || index >= BacklogLineCount) break;
      const BacklogLineRec& line = BacklogLine[index];
      for (int k = 0; k < 4; ++k)
        if (strRegs[k] >= 0 && strRegs[k] < kRegCount) {
          // The store takes whole registers of four bytes, the terminating zero included: 3 bytes
          // of text need one register, 4 need two.
          const int length = int(strnlen(line.text[k], kBacklogLineText - 1));
          RegStrStore(strRegs[k], (length + 4) / 4, line.text[k], length + 1);
        }
      for (int k = 0; k < 16; ++k)
        if (int32_t* r = RegSlot(numRegs[k])) *r = line.n[k];
      break;
    }
    case 15:
      Layout();
      status |= kBacklogChanged | kBacklogLaidOut;
      break;
    case 16:
      ShowParts(1);
      status |= kBacklogChanged | kBacklogShownBit;
      break;
    case 32:
      ShowParts(0);
      status = (status & ~kBacklogShownBit) | kBacklogChanged;
      break;
    // Only the status changes; the characters stay as they were laid out.
    case 48:
      status = (status & ~kBacklogLaidOut) | kBacklogChanged;
      break;
    case 64:
      status |= InputStep();
      break;
    case 128: {
      // The third value is read just to move the cursor past it.
      int32_t x = 0, y = 0, unused = 0;
      c = VMgetArgs(c, &x, &y, &unused);
      TextDrawOffset[0][0] = x;
      TextDrawOffset[0][1] = y;
      break;
    }
    default:
      break;
  }
  if (out) *out = int32_t(status);
  return c;
}

void BacklogBindCommands() { CmdBindRun("HistoryCtrl", HistoryCtrl); }

// Registers and characters keep their values.
void BacklogReset() {
  std::memset(BacklogLine, 0, sizeof BacklogLine);
  BacklogLineCount = 0;
  std::memset(BacklogPart, 0, sizeof BacklogPart);
  std::memset(BacklogPartState, 0, sizeof BacklogPartState);
  std::memset(BacklogLineState, 0, sizeof BacklogLineState);
  BacklogHighlight = HighlightLast = 0;
  std::memset(BarLast, 0, sizeof BarLast);
}
