/*
 * Runs menus made of on-screen characters, one frame for each call of a script command. Scripts
 * fill a table of items, then call the run command until an item is chosen or the run is
 * cancelled; the answer goes to a register. MenuFrame serves both tables: it finds the item under
 * the mouse, lights it, then reads the action words. MenuTable also follows the hiding of the
 * message windows and has its store, check and load functions for the page snapshot; SMenuTable
 * has neither. Between frames, the run's state is kept in the table's active and result fields.
 */
#include "saves/sprite_menus.h"

#include <cstdio>
#include <cstring>

#include "core/action_map.h"
#include "core/cursor.h"
#include "files/byte_order.h"
#include "graphics/screen_commands.h"
#include "graphics/surface.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/script_report.h"
#include "script/tasks.h"
#include "sound/sound_front.h"
#include "text/message_window.h"

namespace {

// result must start at -1, since the zero left by the plain initialiser would mean a press
// recorded on item 0.
constexpr MenuTableRec EmptyTable() {
  MenuTableRec t{};
  t.result = -1;
  return t;
}

// Stored layout of the Menu tables (byte offsets inside their section).
constexpr int kSnapChrAt = 0;
constexpr int kSnapValueAt = 128;
constexpr int kSnapCompanionAt = 256;  // 32 words, the first 16 used
constexpr int kSnapCompanionCountAt = 384;
constexpr int kSnapStatusAt = 388;
constexpr int kSnapRectAt = 516;
// The rectangle's four words end the section: 516 + 16 = 532 bytes. A moved offset or a longer
// array changes the stored format.
static_assert(kSnapRectAt + 16 == kMenuSnapBytes);

// Action bits the menus read.
constexpr uint32_t kChooseActions = 0xC010;
constexpr uint32_t kDecideAction = 0x10;
constexpr uint32_t kCancelAction = 0x20;
constexpr uint32_t kUpActions = 0x40000005;
constexpr uint32_t kDownActions = 0x8000000A;

// Bits rebuilt in every frame. The defined, disabled, always-lit and never-lit bits are not among
// them, so they last from frame to frame.
constexpr uint32_t kFrameClears = kMenuHighlighted | kMenuHovered | 0x8000;
constexpr int32_t kNoPressItem = 0xFF;  // a press held over no item

// The interface sounds and their channels.
constexpr int32_t kMoveChannel = 31, kOkChannel = 30, kCancelChannel = 29;
void PlayInterfaceSound(const char* name, int32_t channel) { SndPlayLoaded(name, channel, -1, -1, 100, 100); }

// Chooses the command names for reports and, in MenuFrame, whether the message windows, register
// 94 and polling have a say; all three count for kSaved alone.
enum class Family { kSaved, kSystem };
const char* Name(Family f, const char* saved, const char* system) { return f == Family::kSaved ? saved : system; }

bool ItemInRange(int32_t item) { return item >= 0 && item < kMenuItems; }

void ReportItem(const char* command, int32_t item) {
  char line[96];
  std::snprintf(line, sizeof line, "%s: item %d is outside 0-%d; nothing is done", command, item, kMenuItems - 1);
  VMReportFault(line, nullptr);
}

// Marks the character changed only when its visibility really flips, so the calls made in every
// frame do not ask for a redraw each time. A null record is ignored.
void SetShown(ChrRec* c, int32_t on) {
  if (!c || (c->shown != 0) == (on != 0)) return;
  c->shown = on;
  c->changed = 1;
}

// This and SetHighlighted swap one bit for the other, so an item is never left both normal and
// highlighted by them.
void SetNormal(MenuTableRec& t, int i) { t.status[i] = (t.status[i] & ~kMenuHighlighted) | kMenuNormal; }
void SetHighlighted(MenuTableRec& t, int i) { t.status[i] = (t.status[i] & ~kMenuNormal) | kMenuHighlighted; }

// Every item with a value back to normal, its character hidden.
void LowerAll(MenuTableRec& t) {
  for (int i = 0; i < kMenuItems; ++i) {
    // An item with value 0 takes no part here or in the mouse test, so its character keeps
    // whatever visibility it has.
    if (!t.value[i]) continue;
    SetNormal(t, i);
    SetShown(ChrSprite(t.chr[i]), 0);
  }
}

// The range test comes first because it protects the index into status.
bool Choosable(const MenuTableRec& t, int32_t i) {
  return ItemInRange(i) && (t.status[i] & kMenuDefined) && !(t.status[i] & kMenuDisabled);
}

bool MessageWindowsHidden() { return MsgHideWords.hidden != 0; }

// The menu goes with the message windows: a pending hide request hides it,
// a pending show request brings it back; the message windows' own listed
// characters go and come back with it.
void FollowMessageWindows(MenuTableRec& t) {
  MsgHideStateRec& h = MsgHideWords;
  // A hide request is taken only while nothing is hidden yet and both the lowest and the highest
  // byte of curHideWord are zero; otherwise it stays pending for a later frame.
  const bool canHide = !(h.curHideWord & 0xFF0000FFu) && h.hidden == 0;
  if ((h.hideRequest & 0xFF) && canHide) {
    const int32_t request = h.hideRequest;
    for (int k = 0; k < t.companionCount; ++k) SetShown(ChrSprite(t.companion[k]), 0);
    LowerAll(t);
    // Here and in the show branch, the call is made while hidden and the request word still have
    // their old values.
    if (h.count > 0) MsgHideApply(0);
    h.hidden = uint32_t(request);
    h.hideRequest = 0;
  } else if (h.hidden && h.showRequest) {
    for (int k = 0; k < t.companionCount; ++k) SetShown(ChrSprite(t.companion[k]), 1);
    for (int i = 0; i < kMenuItems; ++i) {
      // Never-lit is applied before always-lit, so an item with both bits ends up shown. Items
      // with neither bit wait for the mouse test to light them.
      if (t.status[i] & kMenuNeverLit) {
        SetShown(ChrSprite(t.chr[i]), 0);
        SetNormal(t, i);
      }
      if (t.status[i] & kMenuAlwaysLit) {
        SetShown(ChrSprite(t.chr[i]), 1);
        SetHighlighted(t, i);
      }
    }
    if (h.count > 0) MsgHideApply(0);
    h.showRequest = 0;
    h.hidden = 0;
  } else {
    // Nothing was hidden or brought back, so the run and any recorded press must survive.
    return;
  }
  // A hide or show drops the recorded press and makes the next frame count as the first of a run,
  // which marks the companions changed again.
  t.result = -1;
  t.active = 0;
}

// 1 when the picture of character chr, drawn from surface h (else from p at
// the character's press cell), has a colour under the mouse.
bool UnderMouse(int32_t chr, ChrRec* c, int32_t h, int32_t p) {
  // Worked out in 64 bits so that extreme coordinates cannot overflow. With x 100, originX 20 and
  // srcW 50, left is 80 and the mouse hits from 80 to 129.
  const int64_t left = int64_t{c->x} - c->originX, top = int64_t{c->y} - c->originY;
  if (CursorPos.x < left || CursorPos.x >= left + c->srcW || CursorPos.y < top || CursorPos.y >= top + c->srcH)
    return false;
  // Surface h wins when it exists. With neither surface there is no picture to test, so the item
  // cannot be hovered.
  const bool high = DXGLgetSurf(h) != nullptr;
  if (!high && !DXGLgetSurf(p)) return false;
  // ChrHitTest is given only the character's number, so the live record itself is altered for the
  // test. The whole record is put back afterwards; a return added in between would leave the
  // character drawing from the wrong surface.
  const ChrRec saved = *c;
  c->colourKey = 0;
  if (high) {
    c->srcSurf = h;
  } else {
    c->srcSurf = p;
    c->srcX = c->work[0];
    c->srcY = c->work[1];
  }
  const bool hit = ChrHitTest(chr) != 0;
  *c = saved;
  return hit;
}

// The next defined, enabled item from start in steps of dir, over all count
// items cyclically (the start last); -1 when none.
int32_t KeySearch(const MenuTableRec& t, int32_t count, int32_t start, int32_t dir) {
  for (int32_t k = 1; k <= count; ++k) {
    // Adding count turns a negative remainder into a valid index: with count 4, start 0 and dir -1
    // the order is 3, 2, 1, 0.
    const int32_t i = ((start + dir * k) % count + count) % count;
    if (Choosable(t, i)) return i;
  }
  return -1;
}

void MoveMouseOnto(const ChrRec* c) {
  // A quarter of the shorter side is added to both coordinates: a character of 80 x 40 at (100,
  // 50) gives (110, 60).
  const int32_t q = (c->srcW < c->srcH ? c->srcW : c->srcH) / 4;
  const int32_t x = int32_t(uint32_t(c->x) + uint32_t(q)), y = int32_t(uint32_t(c->y) + uint32_t(q));
  CurWarp(x, y);
  // Set by hand as well, so that code reading CursorPos after this call already sees the new
  // place.
  CursorPos = {x, y};
}

enum class Outcome { kChosen, kCancelled, kPolled, kWaiting };

struct RunArgs {
  int32_t count, reg, flags, highSurf, pressSurf;
};

// Called on the first frame of a run only, so a bad argument is not reported again in every
// waiting frame. The run goes on with the count clamped by MenuFrame.
void Report(Family f, const RunArgs& a) {
  char line[120];
  const char* command = Name(f, "Menu", "SMenu");
  if (a.count < 0 || a.count > kMenuItems) {
    std::snprintf(line, sizeof line, "%s: item count %d is outside 0-%d; %s", command, a.count, kMenuItems,
                  a.count < 0 ? "no item takes part" : "items 0-31 take part");
    VMReportFault(line, nullptr);
  }
  if (!RegSlot(a.reg)) {
    std::snprintf(line, sizeof line, "%s: register %d is outside 0-%d; the result is not kept", command, a.reg,
                  kRegCount - 1);
    VMReportFault(line, nullptr);
  }
}

// An invalid register drops the value; the menu still ends normally.
void Result(const RunArgs& a, int32_t value) {
  if (int32_t* r = RegSlot(a.reg)) *r = value;
}

// Ends the run from any of the three cancel causes, each with its own sound flag. Unlike a choice,
// it does not call LowerAll, so the items keep their present look.
Outcome Cancel(MenuTableRec& t, const RunArgs& a, uint32_t soundFlag) {
  if (uint32_t(a.flags) & soundFlag) PlayInterfaceSound("SEcancel", kCancelChannel);
  Result(a, kMenuCancelled);
  t.active = 0;
  t.result = -1;
  return Outcome::kCancelled;
}

// One frame of a menu run over items 0 to count - 1.
Outcome MenuFrame(MenuTableRec& t, Family family, const RunArgs& a) {
  const uint32_t flags = uint32_t(a.flags);
  const int32_t n = a.count < 0 ? 0 : (a.count > kMenuItems ? kMenuItems : a.count);
  // Only the items taking part are reset; those from n upwards keep the bits of an earlier run.
  for (int i = 0; i < n; ++i) t.status[i] = (t.status[i] & ~kFrameClears) | kMenuNormal;
  // active is 0 on the first frame of a run and stays 1 across calls until a choice, a cancel, or
  // a hide or show of the message windows.
  if (!t.active) {
    for (int k = 0; k < t.companionCount; ++k)
      if (ChrRec* c = ChrSprite(t.companion[k])) c->changed = 1;
    t.active = 1;
    Report(family, a);
  }
  const bool saved = family == Family::kSaved;
  if (saved) FollowMessageWindows(t);
  const bool hidden = saved && MessageWindowsHidden();

  int32_t hovered = -1;
  for (int i = 0; i < n && !hidden; ++i) {
    if (!t.value[i]) continue;
    ChrRec* c = ChrSprite(t.chr[i]);
    if (!c) continue;
    if (UnderMouse(t.chr[i], c, a.highSurf, a.pressSurf)) {
      // Where items overlap, each one under the mouse gets the hovered bit, but the highest index
      // is the one that can be chosen.
      hovered = i;
      t.status[i] |= kMenuHovered;
      // A never-lit item still counts as hovered and can be chosen; only its look is left alone.
      if (t.status[i] & kMenuNeverLit) continue;
      // Must come before SetShown: a character not yet shown means the mouse has just arrived, so
      // the sound does not repeat while it rests there. An always-lit item already showing stays
      // silent.
      if (!c->shown && (flags & kMenuSoundMove)) PlayInterfaceSound("SEcmove", kMoveChannel);
      SetHighlighted(t, i);
      SetShown(c, 1);
    } else if (t.status[i] & kMenuAlwaysLit) {
      SetHighlighted(t, i);
      SetShown(c, 1);
    } else {
      SetShown(c, 0);
    }
  }
  // A hidden menu can be neither chosen nor cancelled, and waits even when polling was asked for.
  if (hidden) {
    VMStatus |= kVMWait;
    return Outcome::kWaiting;
  }

  // With register 94 set, a held decide action neither records nor chooses.
  const bool decideExcepted = saved && Reg[94] != 0 && (ActionWords.Down & kDecideAction);
  // While the action is held, the record follows the mouse: sliding from item 3 to empty space
  // changes it from 3 to 0xFF.
  if ((ActionWords.Down & kChooseActions) && !decideExcepted) t.result = hovered >= 0 ? hovered : kNoPressItem;
  if ((ActionWords.Pressed & kChooseActions) && !decideExcepted) {
    // The hovered item must match the recorded one. If the action is also down in this frame, the
    // line above has just made them equal; otherwise the record of an earlier frame decides.
    if (hovered >= 0 && hovered == t.result && Choosable(t, hovered)) {
      Result(a, hovered);
      if (flags & kMenuSoundOk) PlayInterfaceSound("SEok", kOkChannel);
      LowerAll(t);
      t.active = 0;
      t.result = -1;
      return Outcome::kChosen;
    }
    // 0xFF passes this test, so a press over no item counts as a miss, and so does one on a
    // disabled item. Only -1, no press recorded, does not.
    if ((flags & kMenuCancelMiss) && t.result >= 0) return Cancel(t, a, kMenuCancelMissSound);
  }
  if ((ActionWords.Pressed & kCancelAction) && (flags & kMenuCancelKey)) return Cancel(t, a, kMenuCancelKeySound);
  if (flags & kMenuCancelOutside) {
    const CursorPoint m = CursorPos;
    // The right and bottom edges lie outside. A rectangle of zero width or height holds no point,
    // so with this flag it cancels at once.
    if (m.x < t.rect[0] || m.x >= t.rect[2] || m.y < t.rect[1] || m.y >= t.rect[3])
      return Cancel(t, a, kMenuCancelOutsideSound);
  }

  if (n > 0) {
    int32_t found = -1;
    if (ActionWords.Repeat & kDownActions)
      found = KeySearch(t, n, hovered >= 0 ? hovered : n - 1, 1);
    else if (ActionWords.Repeat & kUpActions)
      found = KeySearch(t, n, hovered >= 0 ? hovered : 0, -1);
    // Keys only move the mouse; the lighting follows from the mouse test of the next frame. When
    // the search comes back to the hovered item, the mouse stays where it is.
    if (found >= 0 && found != hovered)
      if (const ChrRec* c = ChrSprite(t.chr[found])) MoveMouseOnto(c);
  }

  // Polling returns without the wait flag and leaves active at 1, so the next call carries on the
  // same run.
  if (saved && (flags & kMenuPolling)) {
    Result(a, kMenuNothingYet);
    return Outcome::kPolled;
  }
  VMStatus |= kVMWait;
  return Outcome::kWaiting;
}

// The table commands, alike for both families.

ArgCursor* InitCommand(ArgCursor* c, MenuTableRec& t) {
  // When the guard holds, the table is left untouched. The rectangle, active and result are not
  // cleared by this command in any case.
  if (VMSeekGuard()) return c;
  std::memset(t.chr, 0, sizeof t.chr);
  std::memset(t.value, 0, sizeof t.value);
  std::memset(t.status, 0, sizeof t.status);
  t.companionCount = 0;
  return c;
}

ArgCursor* SetCommand(ArgCursor* c, MenuTableRec& t, Family f) {
  int32_t item = 0, chr = 0, value = 0;
  c = VMgetArgs(c, &item, &chr, &value);
  // The arguments are read before the guard, here and in the commands below, so the returned
  // cursor has passed them even when nothing is done.
  if (VMSeekGuard()) return c;
  if (!ItemInRange(item)) {
    ReportItem(Name(f, "SetMenu", "SetSMenu"), item);
    return c;
  }
  t.chr[item] = chr;
  t.value[item] = value;
  // Added to the existing bits, so a disabled or lit setting made earlier survives a new character
  // or value.
  t.status[item] |= kMenuDefined;
  return c;
}

ArgCursor* CompanionSetCommand(ArgCursor* c, MenuTableRec& t) {
  int32_t chr = 0;
  c = VMgetArgs(c, &chr);
  if (VMSeekGuard()) return c;
  // A character already listed is not added twice, and one beyond the sixteenth is dropped without
  // a report.
  for (int k = 0; k < t.companionCount; ++k)
    if (t.companion[k] == chr) return c;
  if (t.companionCount < kMenuCompanions) t.companion[t.companionCount++] = chr;
  return c;
}

ArgCursor* CompanionResetCommand(ArgCursor* c, MenuTableRec& t) {
  int32_t chr = -1;
  c = VMgetArgs(c, &chr);
  if (VMSeekGuard()) return c;
  if (chr == -1) {
    t.companionCount = 0;
    return c;
  }
  // Closes the gaps in place, keeping the order: removing 7 from 5, 7, 9 leaves 5, 9 and a zeroed
  // third entry. kept never passes k, so no entry is overwritten before it is read.
  int kept = 0;
  for (int k = 0; k < t.companionCount; ++k)
    if (t.companion[k] != chr) t.companion[kept++] = t.companion[k];
  for (int k = kept; k < t.companionCount; ++k) t.companion[k] = 0;
  t.companionCount = kept;
  return c;
}

ArgCursor* StatusGetCommand(ArgCursor* c, MenuTableRec& t, Family f) {
  int32_t item = 0, reg = -1;
  c = VMgetArgs(c, &item, &reg);
  if (VMSeekGuard()) return c;
  if (!ItemInRange(item)) {
    ReportItem(Name(f, "MenuStsGet", "SMenuStsGet"), item);
    return c;
  }
  // The hovered and highlighted bits read here are those left by the last menu frame.
  if (int32_t* r = VMResultReg(reg)) *r = int32_t(t.status[item]);
  return c;
}

ArgCursor* StatusSetCommand(ArgCursor* c, MenuTableRec& t, Family f) {
  int32_t item = 0, bits = 0, op = 0;
  c = VMgetArgs(c, &item, &bits, &op);
  if (VMSeekGuard()) return c;
  if (!ItemInRange(item)) {
    ReportItem(Name(f, "MenuStsSet", "SMenuStsSet"), item);
    return c;
  }
  const uint32_t b = uint32_t(bits);
  // With status 6 and bits 3, op 1 gives 7, op 2 gives 4 and any other op gives 3. The last form
  // can also remove the defined bit, after which the item cannot be chosen.
  if (op == 1)
    t.status[item] |= b;
  else if (op == 2)
    t.status[item] &= ~b;
  else
    t.status[item] = b;
  return c;
}

// Moves the caller's cursor past the five arguments through the reference.
RunArgs ReadRunArgs(ArgCursor*& c) {
  RunArgs a{0, -1, 0, -1, -1};
  c = VMgetArgs(c, &a.count, &a.reg, &a.flags, &a.highSurf, &a.pressSurf);
  return a;
}

}  // namespace

MenuTableRec MenuTable = EmptyTable();
MenuTableRec SMenuTable = EmptyTable();

void MenuSnapStore(uint8_t* out) {
  // Clears the whole section first, so the companion words beyond the sixteenth are stored as
  // zeros.
  std::memset(out, 0, kMenuSnapBytes);
  const MenuTableRec& t = MenuTable;
  for (int i = 0; i < kMenuItems; ++i) {
    StoreLe32(out + kSnapChrAt + 4 * i, uint32_t(t.chr[i]));
    StoreLe32(out + kSnapValueAt + 4 * i, uint32_t(t.value[i]));
    StoreLe32(out + kSnapStatusAt + 4 * i, t.status[i]);
  }
  for (int k = 0; k < kMenuCompanions; ++k) StoreLe32(out + kSnapCompanionAt + 4 * k, uint32_t(t.companion[k]));
  StoreLe32(out + kSnapCompanionCountAt, uint32_t(t.companionCount));
  for (int k = 0; k < 4; ++k) StoreLe32(out + kSnapRectAt + 4 * k, uint32_t(t.rect[k]));
}

// The count is the one stored word used as a loop bound over an array, so it alone can make a
// section unacceptable. MenuSnapLoad does not test it again and relies on this check having
// passed.
int MenuSnapCheck(const uint8_t* in) {
  const int32_t count = int32_t(LoadLe32(in + kSnapCompanionCountAt));
  return count >= 0 && count <= kMenuCompanions;
}

void MenuSnapLoad(const uint8_t* in) {
  MenuTableRec& t = MenuTable;
  for (int i = 0; i < kMenuItems; ++i) {
    t.chr[i] = int32_t(LoadLe32(in + kSnapChrAt + 4 * i));
    t.value[i] = int32_t(LoadLe32(in + kSnapValueAt + 4 * i));
    t.status[i] = LoadLe32(in + kSnapStatusAt + 4 * i);
  }
  for (int k = 0; k < kMenuCompanions; ++k) t.companion[k] = int32_t(LoadLe32(in + kSnapCompanionAt + 4 * k));
  t.companionCount = int32_t(LoadLe32(in + kSnapCompanionCountAt));
  for (int k = 0; k < 4; ++k) t.rect[k] = int32_t(LoadLe32(in + kSnapRectAt + 4 * k));
  // active and result are not stored: a press held before the load must not choose an item after
  // it, and the next menu call starts a new run.
  t.active = 0;
  t.result = -1;
}

ArgCursor* MenuInitRun(ArgCursor* c) { return InitCommand(c, MenuTable); }
ArgCursor* SetMenuRun(ArgCursor* c) { return SetCommand(c, MenuTable, Family::kSaved); }
ArgCursor* MenuCSetRun(ArgCursor* c) { return CompanionSetCommand(c, MenuTable); }
ArgCursor* MenuCResetRun(ArgCursor* c) { return CompanionResetCommand(c, MenuTable); }
ArgCursor* MenuStsGetRun(ArgCursor* c) { return StatusGetCommand(c, MenuTable, Family::kSaved); }
ArgCursor* MenuStsSetRun(ArgCursor* c) { return StatusSetCommand(c, MenuTable, Family::kSaved); }
ArgCursor* SMenuInitRun(ArgCursor* c) { return InitCommand(c, SMenuTable); }
ArgCursor* SetSMenuRun(ArgCursor* c) { return SetCommand(c, SMenuTable, Family::kSystem); }
ArgCursor* SMenuCSetRun(ArgCursor* c) { return CompanionSetCommand(c, SMenuTable); }
ArgCursor* SMenuCResetRun(ArgCursor* c) { return CompanionResetCommand(c, SMenuTable); }
ArgCursor* SMenuStsGetRun(ArgCursor* c) { return StatusGetCommand(c, SMenuTable, Family::kSystem); }
ArgCursor* SMenuStsSetRun(ArgCursor* c) { return StatusSetCommand(c, SMenuTable, Family::kSystem); }

ArgCursor* SetMenuRectRun(ArgCursor* c) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  c = VMgetArgs(c, &x, &y, &w, &h);
  if (VMSeekGuard()) return c;
  MenuTable.rect[0] = x;
  MenuTable.rect[1] = y;
  // Stored as edges, not sizes: x 10 and w 100 give 10 and 110. The unsigned sum wraps instead of
  // overflowing a signed value.
  MenuTable.rect[2] = int32_t(uint32_t(x) + uint32_t(w));
  MenuTable.rect[3] = int32_t(uint32_t(y) + uint32_t(h));
  return c;
}

ArgCursor* MenuRun(ArgCursor* c) {
  const RunArgs a = ReadRunArgs(c);
  if (VMSeekGuard()) return c;
  MenuFrame(MenuTable, Family::kSaved, a);
  return c;
}

ArgCursor* SMenuRun(ArgCursor* c) {
  const RunArgs a = ReadRunArgs(c);
  // The cursor shows while a system menu runs, whatever hides it otherwise.
  CurForceShow = 1;
  if (VMSeekGuard()) return c;
  const Outcome o = MenuFrame(SMenuTable, Family::kSystem, a);
  // Waiting frames leave the cursor forced on, since the menu is called again; only the end of the
  // run releases it.
  if (o == Outcome::kChosen || o == Outcome::kCancelled) CurForceShow = 0;
  return c;
}

ArgCursor* SEKWaitSetRun(ArgCursor* c) {
  int32_t op = 0, value = 0;
  // The whole array replaces VoiceSlotChan below, so channels from an earlier call are not kept.
  int32_t channels[kSndVoiceSlots] = {-1, -1, -1, -1};
  c = VMgetArgs(c, &op, &value);
  c = VMgetInts(c, channels);
  if (VMSeekGuard()) return c;
  // RegFieldOp changes a signed word in place, hence the copy out of the unsigned setting and
  // back.
  int32_t word = int32_t(MsgCfg.voiceWait);
  RegFieldOp(&word, value, op);
  MsgCfg.voiceWait = uint32_t(word);
  std::memcpy(VoiceSlotChan, channels, sizeof channels);
  return c;
}

// Names containing SMenu act on SMenuTable and the other menu names on MenuTable; SEKWaitSet
// touches neither.
void MenuBindCommands() {
  CmdBindRun("MenuInit", MenuInitRun);
  CmdBindRun("SetMenu", SetMenuRun);
  CmdBindRun("Menu", MenuRun);
  CmdBindRun("MenuCSet", MenuCSetRun);
  CmdBindRun("MenuCReset", MenuCResetRun);
  CmdBindRun("MenuStsGet", MenuStsGetRun);
  CmdBindRun("MenuStsSet", MenuStsSetRun);
  CmdBindRun("SetMenuRect", SetMenuRectRun);
  CmdBindRun("SMenuInit", SMenuInitRun);
  CmdBindRun("SetSMenu", SetSMenuRun);
  CmdBindRun("SMenu", SMenuRun);
  CmdBindRun("SMenuCSet", SMenuCSetRun);
  CmdBindRun("SMenuCReset", SMenuCResetRun);
  CmdBindRun("SMenuStsGet", SMenuStsGetRun);
  CmdBindRun("SMenuStsSet", SMenuStsSetRun);
  CmdBindRun("SEKWaitSet", SEKWaitSetRun);
}

// Also clears the rectangle and ends any run, which the init commands do not; the command bindings
// stay.
void MenuReset() {
  MenuTable = EmptyTable();
  SMenuTable = EmptyTable();
}
