/*
 * Keeps the table of message windows and the text state shared around it, and runs the script
 * commands that change them. A block open finds a window by id, stores its index in the running
 * task's character and binds it; MsgBindWindow later finds the same window again from that index,
 * and the block close drops the binding. Hiding takes two steps: MsgHideSet only notes a request,
 * and MsgHideApply carries it out on the listed characters. Most commands read their operands
 * first and then return in seek mode, so the cursor moves on while the state stays as it was. The
 * store and load functions turn the windows and the hide list into fixed-size little-endian blocks
 * and back.
 */
#include "text/message_window.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/action_map.h"
#include "files/byte_order.h"
#include "graphics/layer.h"
#include "graphics/screen_commands.h"
#include "graphics/surface.h"
#include "saves/global_save.h"
#include "saves/skip.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "sound/sound.h"

MsgWinRec MsgWin[kMsgWinCount];
MsgWinRec* MsgWinCur = nullptr;
int32_t MsgWinId = 0;
MsgCfgRec MsgCfg;
int32_t PageReadState = 0;
uint32_t MsgInputMask[9];
uint32_t MsgKeyStatus;
MsgHideStateRec MsgHideWords;
MsgHideEntry MsgHideList[kMsgHideMax];
int32_t TextSmoothSetting = 0;
int32_t TextNoSuperSample = 0;
// A single slot shared by MsgHideApply, which saves at a hide and restores at a show, and by
// MsgSmooth 128 and 129; whichever saves last decides what the next restore brings back.
int32_t TextSmoothSaved = 0;
TextRect TextExtentRect[4];
TextRect BacklogTextRect[kBacklogEntries][2];
int32_t BacklogVoice[kBacklogEntries][4];
int32_t MsgFacePair[2];
LastVoiceRec LastVoice, LastVoiceSaved;
// Cleared by MsgBindOutsideSeek, so an offset set here lasts only until the next bind outside seek
// mode.
int32_t TextDrawOffset[2][2];
MsgButtonRec MsgButtonTbl[kMsgButtons];

namespace {

// In stored order, not in the operand order of MsgKeySet: entry 6, the auto key, starts as 0x2000.
constexpr uint32_t kInputMaskDefaults[9] = {0xA010, 0xA010, 0x400000, 0x8000, 0, 0, 0x2000, 0xA03F, 0xA03F};
// Binary 1100 1111: bits 0 to 3, 6 and 7 are on, while bits 4 and 5 are off, and the default masks
// 4 and 5 are zero as well.
constexpr uint32_t kKeyStatusDefault = 0xCF;

bool RegOk(int32_t r) { return r >= 0 && r < kRegCount; }

// Seek mode with the seeking task running.
bool Seeking() { return VMSeekGuard() != 0; }

// Returns the first match, so asking for id 0 gives the lowest free record; TSetRun relies on this
// to allocate one. The result is -1 when nothing matches.
int32_t WindowIndexOf(int32_t id) {
  for (int i = 0; i < kMsgWinCount; ++i)
    if (MsgWin[i].f[kMsgId] == id) return i;
  return -1;
}

void Unbind() {
  MsgWinCur = nullptr;
  MsgWinId = 0;
}

// Undoes HideRemember for the listed characters. Modes 0 and 1 force the result; another mode
// takes the remembered value off the character's own stack. With request 2, or with an empty
// stack, such a character keeps the shown value it has. Entries whose character does not exist are
// skipped.
void ShowRestore(int32_t request) {
  for (int i = 0; i < MsgHideWords.count && i < kMsgHideMax; ++i) {
    ChrRec* c = ChrSprite(MsgHideList[i].chr);
    if (!c) continue;
    const int32_t mode = MsgHideList[i].mode;
    if (mode == 0) {
      c->shown = 0;
    } else if (mode == 1) {
      c->shown = 1;
    } else if (request != 2 && c->showDepth > 0) {
      // The clamp comes before the decrement so that the index stays within the three stack slots:
      // a depth of 5 becomes 3, then 2, and showStack[2] is read.
      c->showDepth = c->showDepth > 3 ? 3 : c->showDepth;
      c->shown = c->showStack[--c->showDepth];
    }
    c->changed = 1;
  }
}

void HideRemember(int32_t request) {
  for (int i = 0; i < MsgHideWords.count && i < kMsgHideMax; ++i) {
    ChrRec* c = ChrSprite(MsgHideList[i].chr);
    if (!c) continue;
    // The push happens only at depths 0 to 2, which are the slots the stack has. Request 2 pushes
    // nothing, so a later pop still finds the value of an earlier hide.
    if (request != 2 && c->showDepth >= 0 && c->showDepth < 3) c->showStack[c->showDepth++] = c->shown;
    c->shown = 0;
    c->changed = 1;
  }
}

}  // namespace

// Example with UserFont 1: -1 and -2 give 1 because the division truncates to 0, -3 to -5 give 4,
// and -6 gives 7.
int32_t MsgFontNumber(int32_t font) {
  if (font >= 0) return font;
  // The sum is done in 64 bits because negating INT32_MIN does not fit in 32; a result that is too
  // large is held at INT32_MAX.
  const int64_t n = static_cast<int64_t>(UserFont) + 3 * (-static_cast<int64_t>(font) / 3);
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

const FontFaceRec& MsgDefaultSize(int32_t font) {
  if (font < 0) font = 0;
  if (font >= kFontDefaultRows) font = kFontDefaultRows - 1;
  return FontDefaultRow[font];
}

// Leaves MsgWinCur non-null whatever the task holds: without a current character, or with an index
// outside the table, window 0 is taken.
void MsgBindWindow() {
  int32_t index = CurChr ? CurChr->msgWin : 0;
  if (index < 0 || index >= kMsgWinCount) index = 0;
  MsgWinCur = &MsgWin[index];
  MsgWinId = MsgWinCur->f[kMsgId];
}

void MsgBindOutsideSeek() {
  if (Seeking()) return;
  SkipOneShotStops();
  std::memset(TextDrawOffset, 0, sizeof TextDrawOffset);
}

void MsgBind() {
  MsgBindWindow();
  MsgBindOutsideSeek();
}

// Id 0 marks a free record, never character 0.
ChrRec* MsgWinChr(const MsgWinRec* win) { return win && win->f[kMsgId] > 0 ? ChrSprite(win->f[kMsgId]) : nullptr; }

int32_t MsgCfgIO(int32_t op, int32_t r1, int32_t r2, int32_t r3, int32_t r4, int32_t r5, int32_t r6, int32_t r7,
                 int32_t r8) {
  // Each field as a value and, for flags, the word and bit that hold it.
  struct Item {
    int32_t reg;
    int32_t* value;
    uint32_t* word;
    uint32_t bit;
  };
  // In each row exactly one of value and word is set, and the loop tells numbers from flags by
  // that. Registers r1 to r4 cover the first setting of each kind, r5 to r8 the second. The skip
  // flags live in SkipWord, outside MsgCfg.
  const Item items[8] = {
      {r1, &MsgCfg.textSpeed[0], nullptr, 0}, {r2, &MsgCfg.autoDelay[0], nullptr, 0},
      {r3, nullptr, &MsgCfg.voiceWait, 0x1},  {r4, nullptr, &SkipWord, 0x20000},
      {r5, &MsgCfg.textSpeed[1], nullptr, 0}, {r6, &MsgCfg.autoDelay[1], nullptr, 0},
      {r7, nullptr, &MsgCfg.voiceWait, 0x2},  {r8, nullptr, &SkipWord, 0x200000},
  };
  for (const Item& it : items) {
    if (!RegOk(it.reg)) continue;
    if (op == 0) {
      // A flag is reported as 0 or 1, never as its bit value; in the other direction any non-zero
      // register sets the bit.
      Reg[it.reg] = it.value ? *it.value : ((*it.word & it.bit) ? 1 : 0);
    } else if (op == 1) {
      if (it.value) {
        *it.value = Reg[it.reg];
      } else if (Reg[it.reg] != 0) {
        *it.word |= it.bit;
      } else {
        *it.word &= ~it.bit;
      }
    }
  }
  return 0;
}

// For the listed operations a[i] is the value to combine with the field. For any other op it is a
// register number that receives the field, so an operand left at -1 skips that field. With fields
// {10, 20}, op 0x10 and operands {1, -1} the record becomes {11, 19}.
void RecOp(int32_t* fields, int n, int32_t op, const int32_t* a) {
  for (int i = 0; i < n; ++i) {
    int32_t& f = fields[i];
    // Sums, differences and products are formed unsigned so that an overflow wraps: INT_MAX plus 1
    // becomes INT_MIN instead of undefined behaviour.
    const auto uf = static_cast<uint32_t>(f), ua = static_cast<uint32_t>(a[i]);
    switch (op) {
      case 0: f = a[i]; break;
      case 1: f = static_cast<int32_t>(uf | ua); break;
      case 2: f = static_cast<int32_t>(uf & ~ua); break;
      case 3: f = static_cast<int32_t>(uf & ua); break;
      case 4: f = static_cast<int32_t>(uf ^ ua); break;
      case 0x10: f = static_cast<int32_t>(uf + ua); break;
      case 0x11: f = static_cast<int32_t>(uf - ua); break;
      // One case serves both codes because the low 32 bits of a product are the same for signed
      // and unsigned factors.
      case 0x12:
      case 0x22: f = static_cast<int32_t>(uf * ua); break;
      // Division by zero and INT_MIN / -1 leave the field as it is.
      case 0x13:
        if (a[i] != 0 && !(f == INT_MIN && a[i] == -1)) f /= a[i];
        break;
      case 0x14:
        if (a[i] != 0 && !(f == INT_MIN && a[i] == -1)) f %= a[i];
        break;
      // Unsigned division: a field of -2 divided by 2 gives 0x7FFFFFFF here, where op 0x13 gives
      // -1.
      case 0x23:
        if (ua != 0) f = static_cast<int32_t>(uf / ua);
        break;
      default:
        if (RegOk(a[i])) Reg[a[i]] = f;
        break;
    }
  }
}

// Makes at most one change per call, with a show tested first. A request that does not fit the
// present state, or that arrives while the list is empty, stays pending for a later call.
void MsgHideApply(int redraw) {
  MsgHideStateRec& h = MsgHideWords;
  if (h.count <= 0) return;
  if (h.hidden && h.showRequest) {
    ShowRestore(h.showRequest);
    h.showRequest = 0;
    h.hidden = 0;
    if (redraw) FullRedraw = 1;
    TextNoSuperSample = TextSmoothSaved;
  } else if (!h.hidden && (h.hideRequest & 0xFF)) {
    HideRemember(h.hideRequest);
    // Keeps the request number itself, so the hidden word is non-zero while hidden, and MsgHideGet
    // can tell 1 from 2.
    h.hidden = static_cast<uint32_t>(h.hideRequest);
    TextSmoothSaved = TextNoSuperSample;
    h.hideRequest = 0;
    if (redraw) FullRedraw = 1;
  }
}

// Each output pointer may be null. When no window shows an icon the outputs are left unwritten, so
// the return value must be checked first.
int32_t MsgKeyIconFind(int32_t* kind, int32_t* x, int32_t* y) {
  for (const MsgWinRec& w : MsgWin) {
    if (!w.f[kMsgIconShown]) continue;
    if (kind) *kind = w.f[kMsgIconKind];
    if (x) *x = w.f[kMsgIconX];
    if (y) *y = w.f[kMsgIconY];
    return 1;
  }
  return 0;
}

ArgCursor* MsgBlockOpenRun(ArgCursor* cursor) {
  int32_t id = 0;
  cursor = VMgetArgs(cursor, &id);
  // The operand has already been read, so the cursor is right; in seek mode the window being
  // sought replaces the one the script names.
  if (Seeking()) id = SeekWindowId;
  int32_t index = WindowIndexOf(id);
  if (index < 0) index = 0;
  // This is what makes the binding last: MsgBindWindow reads the index back, so escapes inside the
  // block reach this window even after another task has rebound MsgWinCur.
  if (CurChr) CurChr->msgWin = index;
  MsgWinCur = &MsgWin[index];
  MsgWinId = MsgWinCur->f[kMsgId];
  // Any state other than 1 counts as unread and takes the first text speed.
  const int32_t state = PageReadState == 1 ? 1 : 0;
  MsgWinCur->f[kMsgDelay] = MsgCfg.textSpeed[state];
  MsgWinCur->f[kMsgInstant] = 0;
  MsgWinCur->f[kMsgPause] = 0;
  MsgBindOutsideSeek();
  return cursor;
}

// Clears only the global binding. The character keeps its msgWin index, so a later MsgBindWindow
// returns to the same window.
ArgCursor* MsgBlockCloseRun(ArgCursor* cursor) {
  if (!Seeking()) MsgBindOutsideSeek();
  Unbind();
  return cursor;
}

// Defines a window or redefines one: a known id reuses its record, a new id takes a free one. The
// base width, height, pitch, line and ruby fields are not written here, so values already in the
// record stay in force. When no record is free the command reports it and changes nothing.
ArgCursor* TSetRun(ArgCursor* cursor) {
  int32_t id = 0, font = 0, a = 0, b = 0, c = 0, colour = 0, ignored = 0, flags = 0;
  cursor = VMgetArgs(cursor, &id, &font, &a, &b, &c, &colour, &ignored, &flags);
  if (VMSeekGuard()) return cursor;
  int32_t index = WindowIndexOf(id);
  if (index < 0) index = WindowIndexOf(0);
  if (index < 0) {
    std::fprintf(stderr, "TSet: all %d message windows are in use: window %d is not defined\n", kMsgWinCount, id);
    return cursor;
  }
  int32_t* f = MsgWin[index].f;
  f[kMsgId] = id;
  f[kBaseFont] = font;
  f[kMsgLayoutA] = a;
  f[kMsgLayoutB] = b;
  f[kMsgLayoutC] = c;
  f[kBaseColour] = colour;
  f[kBaseBack] = -1;
  f[kBaseShadow] = 0;
  f[kBaseColourD] = -1;
  f[kBaseColourE] = -1;
  f[kBaseShadowFirst] = 0;
  f[kBaseShadowLast] = 0;
  f[kMsgFlags] = flags;
  // The base field keeps the number as given and the current field the resolved one: font -3 with
  // UserFont 2 stores -3 and 5. The size row must be looked up with the resolved number, since
  // MsgDefaultSize turns negatives into row 0.
  f[kCurFont] = MsgFontNumber(font);
  const FontFaceRec& row = MsgDefaultSize(f[kCurFont]);
  // A positive base value wins, otherwise the font's row supplies it. Pitch falls back to the
  // row's width and line to its height: with a base pitch of 0 and a row width of 24, the current
  // pitch is 24.
  f[kCurWidth] = f[kBaseWidth] > 0 ? f[kBaseWidth] : row.width;
  f[kCurPitch] = f[kBasePitch] > 0 ? f[kBasePitch] : row.width;
  f[kCurHeight] = f[kBaseHeight] > 0 ? f[kBaseHeight] : row.height;
  f[kCurLine] = f[kBaseLine] > 0 ? f[kBaseLine] : row.height;
  f[kCurColour] = colour;
  f[kCurBack] = -1;
  f[kCurShadow] = 0;
  f[kCurColourD] = -1;
  f[kCurColourE] = -1;
  f[kCurShadowFirst] = 0;
  f[kCurShadowLast] = 0;
  return cursor;
}

ArgCursor* MsgKeySetRun(ArgCursor* cursor) {
  int32_t m[9];
  // The operands are read into a copy that starts from the present masks. A seek can then return
  // with the masks untouched, and an operand the reader leaves unwritten keeps its old mask.
  for (int i = 0; i < 9; ++i) m[i] = static_cast<int32_t>(MsgInputMask[i]);
  // Operands 7 and 8 are the one-shot skip and the auto key.
  int32_t* order[9] = {&m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[kMaskOneShotSkip], &m[kMaskAuto],
                       &m[kMaskOneShotAuto]};
  for (int32_t* p : order) cursor = VMgetInt(cursor, p);
  if (VMSeekGuard()) return cursor;
  for (int i = 0; i < 9; ++i) MsgInputMask[i] = static_cast<uint32_t>(m[i]);
  return cursor;
}

// Operation 1 sets bits, 2 clears them, and 3 treats v as the number of the register to fill; any
// other operation replaces the whole word.
ArgCursor* MsgKeyStsRun(ArgCursor* cursor) {
  int32_t v = 0, op = 0;
  cursor = VMgetArgs(cursor, &v, &op);
  if (VMSeekGuard()) return cursor;
  switch (op) {
    case 1: MsgKeyStatus |= static_cast<uint32_t>(v); break;
    case 2: MsgKeyStatus &= ~static_cast<uint32_t>(v); break;
    case 3:
      if (RegOk(v)) Reg[v] = static_cast<int32_t>(MsgKeyStatus);
      break;
    default: MsgKeyStatus = static_cast<uint32_t>(v); break;
  }
  return cursor;
}

// A character is listed once. Adding it again returns early, so its first mode stays; to change
// the mode, MsgCReset must remove it first. The default mode -1 means its earlier visibility is
// restored.
ArgCursor* MsgCSetRun(ArgCursor* cursor) {
  int32_t chr = 0, mode = -1;
  cursor = VMgetArgs(cursor, &chr, &mode);
  if (VMSeekGuard()) return cursor;
  int32_t& n = MsgHideWords.count;
  if (n < 0 || n > kMsgHideMax) return cursor;
  for (int i = 0; i < n; ++i)
    if (MsgHideList[i].chr == chr) return cursor;
  if (n == kMsgHideMax) {
    std::fprintf(stderr, "MsgCSet: the hide list holds %d characters already: character %d is not added\n",
                 kMsgHideMax, chr);
    return cursor;
  }
  MsgHideList[n++] = {chr, mode};
  return cursor;
}

ArgCursor* MsgCResetRun(ArgCursor* cursor) {
  int32_t chr = 0;
  cursor = VMgetArgs(cursor, &chr);
  if (VMSeekGuard()) return cursor;
  int32_t& n = MsgHideWords.count;
  // Only the count is cleared; the old entries stay in the array but are no longer read as part of
  // the list.
  if (chr == -1) {
    n = 0;
    return cursor;
  }
  for (int i = 0; i < n && i < kMsgHideMax; ++i) {
    if (MsgHideList[i].chr != chr) continue;
    // Closes the gap and keeps the order: removing 7 from 5, 7, 9 leaves 5, 9 with a count of 2.
    for (int j = i; j + 1 < n && j + 1 < kMsgHideMax; ++j) MsgHideList[j] = MsgHideList[j + 1];
    --n;
    break;
  }
  return cursor;
}

ArgCursor* MsgHideGetRun(ArgCursor* cursor) {
  int32_t r = -1;
  cursor = VMgetArgs(cursor, &r);
  if (VMSeekGuard()) return cursor;
  if (RegOk(r)) Reg[r] = static_cast<int32_t>(MsgHideWords.hidden);
  return cursor;
}

// Only notes the request, and nothing on screen changes until MsgHideApply runs. 0 and 128 ask to
// show, 129 and all other values ask to hide; 128 and 129 are the forms that leave the remembered
// visibility alone.
ArgCursor* MsgHideSetRun(ArgCursor* cursor) {
  int32_t v = 0;
  cursor = VMgetArgs(cursor, &v);
  if (VMSeekGuard()) return cursor;
  switch (v) {
    case 0: MsgHideWords.showRequest = 1; break;
    case 128: MsgHideWords.showRequest = 2; break;
    case 129: MsgHideWords.hideRequest = 2; break;
    default: MsgHideWords.hideRequest = 1; break;
  }
  return cursor;
}

ArgCursor* MsgHideUpdRun(ArgCursor* cursor) {
  if (VMSeekGuard()) return cursor;
  MsgHideApply(1);
  return cursor;
}

// Has no seek test, so it works in seek mode too. Clearing the record sets the count to 0, which
// empties the hide list, and also drops pending requests and the cursor-hide word. The characters'
// own shown values are not touched.
ArgCursor* MsgHideResetRun(ArgCursor* cursor) {
  MsgHideWords = MsgHideStateRec{};
  return cursor;
}

ArgCursor* CurHideGetRun(ArgCursor* cursor) {
  int32_t r = -1;
  cursor = VMgetArgs(cursor, &r);
  if (VMSeekGuard()) return cursor;
  if (RegOk(r)) Reg[r] = static_cast<int32_t>(MsgHideWords.curHideWord);
  return cursor;
}

ArgCursor* CurHideSetRun(ArgCursor* cursor) {
  int32_t v = 0;
  cursor = VMgetArgs(cursor, &v);
  if (VMSeekGuard()) return cursor;
  MsgHideWords.curHideWord = static_cast<uint32_t>(v);
  return cursor;
}

ArgCursor* MsgSmoothRun(ArgCursor* cursor) {
  int32_t v = -1;
  cursor = VMgetArgs(cursor, &v);
  if (VMSeekGuard()) return cursor;
  switch (v) {
    case 0:
    case 1:
      Reg[9] = v;
      IGblValWrite(32, v);
      // The script's value and the setting have opposite senses: 0 from the script stores 1, which
      // means smoothing off. TextNoSuperSample does not change here.
      TextSmoothSetting = v == 0 ? 1 : 0;
      break;
    case 128: TextSmoothSaved = TextNoSuperSample; break;
    case 129: TextNoSuperSample = TextSmoothSaved; break;
    default: break;
  }
  return cursor;
}

ArgCursor* MsgRectRun(ArgCursor* cursor) {
  int32_t sel = 0, op = 0, a[4] = {-1, -1, -1, -1};
  cursor = VMgetArgs(cursor, &sel, &op);
  cursor = VMgetInts(cursor, a, 4);
  if (VMSeekGuard()) return cursor;
  // The selector packs three parts: bits 20 to 23 choose the backlog, 16 to 19 the rectangle and 0
  // to 15 the entry. 0x110005 is rectangle 1 of entry 5. The plain selectors 0 and 1 reach the
  // script rectangles, elements 2 and 3 of TextExtentRect.
  const int32_t k = (sel >> 16) & 15;
  TextRect* r = nullptr;
  if ((sel & 0xF00000) == 0x100000) {
    const int32_t entry = sel & 0xFFFF;
    if (entry < kBacklogEntries && k <= 1) r = &BacklogTextRect[entry][k];
  } else if (sel == 0 || sel == 1) {
    r = &TextExtentRect[2 + sel];
  }
  if (!r) return cursor;
  // RecOp needs a plain array, so the rectangle is copied out and back; an operation that only
  // fills registers writes the same values back.
  int32_t fields[4] = {r->x0, r->y0, r->x1, r->y1};
  RecOp(fields, 4, op, a);
  *r = {fields[0], fields[1], fields[2], fields[3]};
  return cursor;
}

ArgCursor* MsgFaceRun(ArgCursor* cursor) {
  int32_t ignored = 0, op = 0, a[2] = {-1, -1};
  cursor = VMgetArgs(cursor, &ignored, &op);
  cursor = VMgetInts(cursor, a, 2);
  if (VMSeekGuard()) return cursor;
  RecOp(MsgFacePair, 2, op, a);
  return cursor;
}

ArgCursor* MsgVoiceRun(ArgCursor* cursor) {
  int32_t sel = 0, op = 0, a[4] = {-1, -1, -1, -1};
  cursor = VMgetArgs(cursor, &sel, &op);
  cursor = VMgetInts(cursor, a, 4);
  if (VMSeekGuard()) return cursor;
  const int32_t kind = sel & 0xF00000;
  if (kind == 0x100000) {
    const int32_t entry = sel & 0xFFFF;
    if (entry < kBacklogEntries) RecOp(BacklogVoice[entry], 4, op, a);
    return cursor;
  }
  // The copy is made before the operation, so the saved voice keeps the values from before this
  // command's change. Selector 0x900000 likewise restores first and then applies the operation to
  // the restored voice.
  if (kind == 0x800000) LastVoiceSaved = LastVoice;
  if (kind == 0x900000) LastVoice = LastVoiceSaved;
  if (LastVoice.valid) {
    RecOp(LastVoice.v, 4, op, a);
  } else {
    // Without a valid last voice the operation runs on a throwaway record: a read puts -1 into its
    // registers, and a change is dropped.
    int32_t scratch[4] = {-1, -1, -1, -1};
    RecOp(scratch, 4, op, a);
  }
  return cursor;
}

ArgCursor* MsgReinitRun(ArgCursor* cursor) {
  int32_t ignored = 0;
  cursor = VMgetArgs(cursor, &ignored);
  VMSeekGuard();
  return cursor;
}

ArgCursor* MWBTSetRun(ArgCursor* cursor) {
  int32_t i = -1, chr = 0, cell = 0, hit = 0;
  cursor = VMgetArgs(cursor, &i, &chr, &cell, &hit);
  if (VMSeekGuard()) return cursor;
  if (i >= 0 && i < kMsgButtons) MsgButtonTbl[i] = {chr, cell, hit};
  return cursor;
}

// Finds the hovered button, then picks a cell for each one. Register 94 returns the hover mask and
// 95 the mask of the previous call; 90 and 96 enable and disable buttons, 97 and 98 select states
// 2 and 3. A count of zero or less leaves 94 at 0.
ArgCursor* MWBTUpdateRun(ArgCursor* cursor) {
  int32_t count = 0, m[4] = {0, 0, 0, 0}, flags = 0;
  cursor = VMgetArgs(cursor, &count);
  cursor = VMgetInts(cursor, m, 4);
  cursor = VMgetArgs(cursor, &flags);
  if (VMSeekGuard()) return cursor;
  // The limit keeps both the table index and the shift by i below 32.
  if (count > kMsgButtons) count = kMsgButtons;
  // The old mask must be moved before 94 is cleared, since the sound test below compares against
  // it.
  Reg[95] = Reg[94];
  Reg[94] = 0;
  uint32_t hover = 0;
  int32_t previous = INT_MIN;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t hit = MsgButtonTbl[i].hit;
    // Neighbouring entries with the same hit character need only one test; the scan ends at the
    // first test that reports a button.
    if (hit == previous) continue;
    previous = hit;
    // Bits 2 to 7 of the result hold a button number counted from 1, with 0 for none. A result of
    // 0x0C gives 3, so the hover mask becomes 1 << 2, which is 4.
    const uint32_t n = (ChrHitTest(hit) >> 2) & 63;
    if (n != 0) {
      hover = 1u << ((n - 1) & 31);
      break;
    }
  }
  const uint32_t enabled = static_cast<uint32_t>(Reg[90]) & ~static_cast<uint32_t>(Reg[96]);
  hover &= enabled;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t bit = 1u << i;
    const int32_t chr = MsgButtonTbl[i].chr;
    ChrRec* c = ChrSprite(chr);
    if (!c) continue;
    // The order gives priority: register 98 beats 97, and both beat plain enabled. A button in
    // state 2 or 3 can still be hovered only if it is also enabled, as the hover mask was cut down
    // above.
    const int state = (static_cast<uint32_t>(Reg[98]) & bit) ? 3
                      : (static_cast<uint32_t>(Reg[97]) & bit) ? 2
                      : (enabled & bit) ? 1
                                        : 0;
    // m[state] says which buttons may be hovered in that state. The ~bit part protects the others:
    // for button 2 with m[state] 0, the mask is 0xFFFFFFFB and only bit 2 is cleared.
    hover &= (static_cast<uint32_t>(m[state]) & bit) | ~bit;
    // Each state has two cells, plain and hovered: state 2 uses cell offsets 4 and 5.
    int32_t cell = 2 * state;
    if (hover & bit) {
      cell += 1;
      // Tested against the previous mask, so the sound plays as the pointer enters a button and
      // not on each update while it stays there.
      if ((flags & 0x40000) && !(static_cast<uint32_t>(Reg[95]) & bit)) SndPlayLoaded("SEcmove", 31, -1, -1, 100, 100);
    }
    const int32_t changed = c->changed;
    const ChrRec before = *c;
    DXGLselectCell(chr, MsgButtonTbl[i].cell + cell, -1);
    const bool same = before.srcX == c->srcX && before.srcY == c->srcY && before.srcW == c->srcW &&
                      before.srcH == c->srcH && before.originX == c->originX && before.originY == c->originY;
    // If the source rectangle and origin came out the same, the earlier changed flag is put back,
    // so reselecting the same cell does not mark the character as changed.
    c->changed = same ? changed : 1;
  }
  Reg[94] = static_cast<int32_t>(hover);
  return cursor;
}

// The block braces are bound by opcode number, the other commands by name.
void MsgWinBindCommands() {
  CmdBindRunAt(kOpBlockOpen, MsgBlockOpenRun);
  CmdBindRunAt(kOpBlockClose, MsgBlockCloseRun);
  CmdBindRun("TSet", TSetRun);
  CmdBindRun("MsgKeySet", MsgKeySetRun);
  CmdBindRun("MsgKeySts", MsgKeyStsRun);
  CmdBindRun("MsgCSet", MsgCSetRun);
  CmdBindRun("MsgCReset", MsgCResetRun);
  CmdBindRun("MsgHideGet", MsgHideGetRun);
  CmdBindRun("MsgHideSet", MsgHideSetRun);
  CmdBindRun("MsgHideUpd", MsgHideUpdRun);
  CmdBindRun("MsgHideReset", MsgHideResetRun);
  CmdBindRun("CurHideGet", CurHideGetRun);
  CmdBindRun("CurHideSet", CurHideSetRun);
  CmdBindRun("MsgSmooth", MsgSmoothRun);
  CmdBindRun("MsgRect", MsgRectRun);
  CmdBindRun("MsgFace", MsgFaceRun);
  CmdBindRun("MsgVoice", MsgVoiceRun);
  CmdBindRun("MsgReinit", MsgReinitRun);
  CmdBindRun("MWBTSet", MWBTSetRun);
  CmdBindRun("MWBTUpdate", MWBTUpdateRun);
}

// Changing the window or field count alters the saved layout; this stops the build when that
// happens.
static_assert(kMsgWinSnapBytes == 19072);

// The buffer must have room for kMsgWinSnapBytes.
void MsgWinStore(uint8_t* out) {
  for (const MsgWinRec& w : MsgWin)
    for (int32_t v : w.f) {
      StoreLe32(out, static_cast<uint32_t>(v));
      out += 4;
    }
}

void MsgWinLoad(const uint8_t* in) {
  for (MsgWinRec& w : MsgWin)
    for (int32_t& v : w.f) {
      v = static_cast<int32_t>(LoadLe32(in));
      in += 4;
    }
  // The bound window is found again from the task's window index.
  MsgWinCur = nullptr;
  MsgWinId = 0;
}

// Writes all 32 entries, used or not, so the five words always begin at byte 256. The iconDrawn
// word is not stored.
void MsgHideStore(uint8_t* out) {
  for (const MsgHideEntry& e : MsgHideList) {
    StoreLe32(out, static_cast<uint32_t>(e.chr));
    StoreLe32(out + 4, static_cast<uint32_t>(e.mode));
    out += 8;
  }
  const uint32_t words[5] = {static_cast<uint32_t>(MsgHideWords.count), static_cast<uint32_t>(MsgHideWords.hideRequest),
                             static_cast<uint32_t>(MsgHideWords.showRequest), MsgHideWords.hidden,
                             MsgHideWords.curHideWord};
  for (uint32_t w : words) {
    StoreLe32(out, w);
    out += 4;
  }
}

int MsgHideLoad(const uint8_t* in) {
  const uint8_t* words = in + kMsgHideMax * 8;
  const auto count = static_cast<int32_t>(LoadLe32(words));
  // The count lies behind the entries but is checked before anything is written, so a refused
  // block leaves the present list and state whole.
  if (count < 0 || count > kMsgHideMax) return 0;
  for (MsgHideEntry& e : MsgHideList) {
    e.chr = static_cast<int32_t>(LoadLe32(in));
    e.mode = static_cast<int32_t>(LoadLe32(in + 4));
    in += 8;
  }
  MsgHideWords.count = count;
  MsgHideWords.hideRequest = static_cast<int32_t>(LoadLe32(words + 4));
  MsgHideWords.showRequest = static_cast<int32_t>(LoadLe32(words + 8));
  MsgHideWords.hidden = LoadLe32(words + 12);
  MsgHideWords.curHideWord = LoadLe32(words + 16);
  return 1;
}

void MsgWinReset() {
  std::memset(MsgWin, 0, sizeof MsgWin);
  Unbind();
  MsgCfg = MsgCfgRec{};
  PageReadState = 0;
  std::memcpy(MsgInputMask, kInputMaskDefaults, sizeof MsgInputMask);
  MsgKeyStatus = kKeyStatusDefault;
  MsgHideWords = MsgHideStateRec{};
  std::memset(MsgHideList, 0, sizeof MsgHideList);
  TextSmoothSetting = TextNoSuperSample = TextSmoothSaved = 0;
  std::memset(TextExtentRect, 0, sizeof TextExtentRect);
  std::memset(BacklogTextRect, 0, sizeof BacklogTextRect);
  for (auto& v : BacklogVoice) v[0] = -1, v[1] = v[2] = v[3] = 0;
  MsgFacePair[0] = MsgFacePair[1] = 0;
  LastVoice = LastVoiceSaved = LastVoiceRec{};
  std::memset(TextDrawOffset, 0, sizeof TextDrawOffset);
  std::memset(MsgButtonTbl, 0, sizeof MsgButtonTbl);
}

// The tables start as the reset leaves them.
namespace {
// Runs during static initialisation. The reset writes only variables defined above in this file,
// so it does not depend on the order in which other files are initialised.
const bool kStarted = [] {
  MsgWinReset();
  return true;
}();
}  // namespace
