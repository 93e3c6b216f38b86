#include "text/msg_out.h"

#include <cstdio>
#include <cstring>

#include "core/action_map.h"
#include "core/app.h"
#include "platform/shift_jis.h"
#include "saves/page_state.h"
#include "saves/skip.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "text/glyph_draw.h"
#include "text/message_window.h"

namespace {

// The task's text position: 0 none; a string-pool offset + 1; or, with
// kRegText set, a byte offset into the register file. Offsets rather than
// pointers, so the field saves and loads.
constexpr int32_t kRegText = 0x40000000;
constexpr int32_t kUntimedBuffer = 1024;

struct TextAt {
  const uint8_t* p = nullptr;
  int32_t room = 0;  // bytes readable from p
};

TextAt Resolve(int32_t pos) {
  TextAt t;
  if (pos <= 0) return t;
  if (pos & kRegText) {
    const int32_t off = pos & ~kRegText;
    if (off >= kRegBytes) return t;
    t.p = RegBytes() + off;
    t.room = kRegBytes - off;
    return t;
  }
  const VMInsn cell{kRelocPool, 0, kOperandString, static_cast<uint32_t>(pos - 1)};
  const char* s = VMOperandText(cell);
  if (!s) return t;
  t.p = reinterpret_cast<const uint8_t*>(s);
  t.room = static_cast<int32_t>(std::strlen(s)) + 1;  // pool strings are terminated
  return t;
}

// The text operand of a first run as a position; 0 for an operand that names no text.
int32_t TextOperand(ArgCursor*& cursor) {
  ArgCursor probe = *cursor;
  int32_t n = -1;
  VMgetInt(&probe, &n);
  VMInsn cell{};
  cursor = VMgetRaw(cursor, &cell);
  switch (cell.opcode) {
    case kOperandString:
      return cell.value < static_cast<uint32_t>(kRegText - 1) && VMOperandText(cell)
                 ? static_cast<int32_t>(cell.value) + 1
                 : 0;
    case kOperandInt:
    case kOperandFloat:
    case kOperandReg:
    case kOperandRegFloat:
    case kOperandLocal:
    case kOperandLocalFloat:
      // A string register by number (held by a register or local for those kinds).
      return n >= 0 && n < kRegCount ? kRegText | (4 * n) : 0;
    default: return 0;
  }
}

int32_t Advance(int32_t pos, int32_t bytes) { return pos + bytes; }

void CounterAfterDraw(int32_t& c, int32_t delay) {
  if (delay < 1) {
    c = 0;
  } else if (delay <= c) {
    c -= delay;
  }
}

// Once per window and id, so a story typed into nothing says it once.
void ReportNoCharacter(const MsgWinRec* win) {
  static int64_t reported[kMsgWinCount];  // id + 1 last reported, 0 none
  const auto index = static_cast<size_t>(win - MsgWin);
  const int32_t id = win->f[kMsgId];
  if (index >= kMsgWinCount || reported[index] == int64_t{id} + 1) return;
  reported[index] = int64_t{id} + 1;
  if (id == 0)
    std::fprintf(stderr, "MsgOut: message window %d is not defined (no TSet): its text is not drawn\n",
                 static_cast<int>(index));
  else
    std::fprintf(stderr, "MsgOut: message window %d names character %d, which does not exist: its text is not drawn\n",
                 static_cast<int>(index), id);
}

// Draws one unit of n bytes.
void DrawUnit(MsgWinRec* win, const uint8_t* p, int32_t n) {
  char unit[4] = {};
  std::memcpy(unit, p, static_cast<size_t>(n));
  TextDrawStrOn(win, unit);
}

// Draws everything from t on, in pieces of whole units that fit the buffer.
void DrawRest(MsgWinRec* win, TextAt t) {
  char buffer[kUntimedBuffer];
  int32_t used = 0;
  for (;;) {
    const int32_t n = MsgTextUnitLength(t.p, t.room);
    if (n == 0 || used + n > kUntimedBuffer - 1) {
      buffer[used] = 0;
      if (used) TextDrawStrOn(win, buffer);
      used = 0;
      if (n == 0) return;
    }
    std::memcpy(buffer + used, t.p, static_cast<size_t>(n));
    used += n;
    t.p += n;
    t.room -= n;
  }
}

bool Timed(const MsgWinRec* win) { return MsgTextTimed(win); }

void SetPause(int32_t v) {
  if (MsgWinCur) MsgWinCur->f[kMsgPause] = v;
}

// \t and \tk: the running task's counter; fast = 1 for \tk.
void Pause(int32_t n, int fast) {
  if (!CurChr || !MsgWinCur) return;
  int32_t& counter = CurChr->waitMs;
  const int32_t* f = MsgWinCur->f;
  if (VMSeekGuard() || f[kMsgDelay] <= 0 || MsgSkipHeldActive() || f[kMsgInstant] || (SkipWord & 0x800)) {
    counter = 0;
    return;
  }
  const auto step = static_cast<uint32_t>(FrameStep);
  if (counter <= 0) counter = static_cast<int32_t>(static_cast<uint32_t>(n) * step + step);
  uint32_t minus = step;
  if (fast && (ActionWords.Down & 0x20)) {
    minus = 16 * step;
  } else if (fast && (ActionWords.Down & 0x10)) {
    minus = 4 * step;
  }
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) - minus);
  if (counter > 0) {
    SetPause(1);
    VMStatus |= kVMWait;
    return;
  }
  // The pause is over: a page wait after it must not take it for a held key.
  counter = 0;
  SetPause(0);
}

}  // namespace

int32_t MsgTextUnitLength(const uint8_t* p, int32_t room) {
  if (!p || room <= 0 || p[0] == 0) return 0;
  if (room < 2 || p[1] == 0) return 1;
  if (p[0] == '#' || p[0] == '\\' || platform::IsSjisLeadByte(p[0])) return 2;
  return 1;
}

bool MsgTextTimed(const MsgWinRec* win) {
  return win && win->f[kMsgDelay] > 0 && !MsgSkipHeldActive() && win->f[kMsgInstant] == 0 && !(SkipWord & 0x800) &&
         !VMSeekGuard();
}

bool MsgSkipHeldActive() { return (MsgKeyStatus & 1) && (ActionWords.RepeatSlow & MsgInputMask[kMaskSkipHeld]); }
bool MsgPageKeyEnabled() { return (MsgKeyStatus & 2) != 0; }
bool MsgPageKeyActive() { return MsgPageKeyEnabled() && (ActionWords.RepeatSlow & MsgInputMask[kMaskPage]); }

ArgCursor* MsgOutRun(ArgCursor* cursor) {
  MsgBindWindow();
  MsgWinRec* win = MsgWinCur;
  int32_t pos = CurChr ? CurChr->textPos : 0;
  if (pos == 0) {
    pos = TextOperand(cursor);
  } else {
    VMInsn ignored{};
    cursor = VMgetRaw(cursor, &ignored);
  }
  MsgBindOutsideSeek();
  TextAt t = Resolve(pos);
  ChrRec* chr = MsgWinChr(win);
  if (!chr) {
    if (t.p && MsgTextUnitLength(t.p, t.room)) ReportNoCharacter(win);
    if (CurChr) CurChr->textPos = 0;
    return cursor;
  }
  if (MsgTextUnitLength(t.p, t.room) == 0) {
    if (CurChr) CurChr->textPos = 0;
    return cursor;
  }
  int32_t& c = chr->waitMs;
  const int32_t delay = win->f[kMsgDelay];
  if (CurChr && Timed(win)) {
    if (c < delay) {
      c = static_cast<int32_t>(static_cast<uint32_t>(c) + static_cast<uint32_t>(FrameStep));
      CurChr->textPos = pos;
      VMStatus |= kVMWait;
      return cursor;
    }
    const int32_t n = MsgTextUnitLength(t.p, t.room);
    DrawUnit(win, t.p, n);
    CounterAfterDraw(c, delay);
    chr->changed = 1;
    if (MsgTextUnitLength(t.p + n, t.room - n) == 0) {
      CurChr->textPos = 0;
      return cursor;
    }
    CurChr->textPos = Advance(pos, n);
    VMStatus |= kVMRepeat;
    return cursor;
  }
  DrawRest(win, t);
  CounterAfterDraw(c, delay);
  chr->changed = 1;
  if (CurChr) CurChr->textPos = 0;
  return cursor;
}

ArgCursor* TextWaitRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t n = -1;
  cursor = VMgetArgs(cursor, &n);
  MsgBindOutsideSeek();
  MsgWinCur->f[kMsgDelay] = n >= 0 ? n : MsgCfg.textSpeed[PageReadState == 1 ? 1 : 0];
  if (ChrRec* chr = MsgWinChr(MsgWinCur)) chr->waitMs = 0;
  return cursor;
}

ArgCursor* InstantOnRun(ArgCursor* cursor) {
  MsgBind();
  MsgWinCur->f[kMsgInstant] = 1;
  return cursor;
}

ArgCursor* InstantOffRun(ArgCursor* cursor) {
  MsgBind();
  MsgWinCur->f[kMsgInstant] = 0;
  return cursor;
}

ArgCursor* TextPauseRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t n = 0;
  cursor = VMgetArgs(cursor, &n);
  MsgBindOutsideSeek();
  Pause(n, 0);
  return cursor;
}

ArgCursor* TextPauseKeyRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t n = 0;
  cursor = VMgetArgs(cursor, &n);
  MsgBindOutsideSeek();
  Pause(n, 1);
  return cursor;
}

// The page wait's field 141 while the windows are hidden or a system window is open.
constexpr int32_t kPauseHidden = 2;

ArgCursor* PageWaitRun(ArgCursor* cursor) {
  MsgBind();
  int32_t* f = MsgWinCur->f;
  if (VMSeekGuard()) {
    f[kMsgPause] = f[kMsgIconShown] = 0;
    return cursor;
  }
  const bool takesPart = !(static_cast<uint32_t>(f[kMsgFlags]) & 0x80000000u);
  MsgHideStateRec& h = MsgHideWords;
  if (takesPart && h.count > 0) {
    if (h.hidden && h.showRequest) {
      MsgHideApply(0);
      f[kMsgPause] = 0;
      VMStatus |= kVMWait;
      return cursor;
    }
    if (!h.hidden && (h.hideRequest & 0xFF)) {
      MsgHideApply(0);
      f[kMsgPause] = 1;
      VMStatus |= kVMWait;
      return cursor;
    }
  }
  // While a system window is open or the windows are hidden the wait holds.
  // It is marked 2, not "key held" (1): a held key ends the wait when it is
  // let go, and the click that closes the window must not turn the page.
  if (takesPart && (((h.curHideWord >> 16) & 0xFF) || h.hidden)) {
    f[kMsgPause] = kPauseHidden;
    VMStatus |= kVMWait;
    return cursor;
  }
  if (f[kMsgPause] == kPauseHidden) {
    // Back from hiding: the key still down from closing the window is let go
    // first; then the wait goes on for a press of its own.
    if (MsgPageKeyActive()) {
      VMStatus |= kVMWait;
      return cursor;
    }
    f[kMsgPause] = 0;
  }
  if (SkipWord & 0x800) {
    f[kMsgPause] = f[kMsgIconShown] = 0;
    VMStatus |= kVMYield;
    return cursor;
  }
  if (f[kMsgIconShown] == 0 && f[kMsgPause] == 0) {
    if (MsgPageKeyActive()) f[kMsgPause] = 1;
    f[kMsgIconShown] = 1;
    const int32_t s = TextDrawScale(MsgWinCur);
    const ChrRec* chr = MsgWinChr(MsgWinCur);
    const uint32_t mode = static_cast<uint32_t>(f[kMsgWaitPosMode]);
    int32_t x = 0, y = 0;
    if (!(mode & 0x1)) x += f[kMsgWaitPosX];
    if (mode & 0x2) x += f[kMsgCursorX] / s;
    if ((mode & 0x4) && chr) x += chr->x;
    if (!(mode & 0x100)) y += f[kMsgWaitPosY];
    if (mode & 0x200) y += f[kMsgCursorY] / s;
    if ((mode & 0x400) && chr) y += chr->y;
    f[kMsgIconX] = x;
    f[kMsgIconY] = y;
    // The kind comes from the current page's mode word; 0 without a page.
    f[kMsgIconKind] = PageWord == kNoPage ? 0 : static_cast<int32_t>((PageModeOf(PageWord) >> 8) & 15);
  }
  if (f[kMsgPause] == 1) {
    if (MsgPageKeyEnabled() && !MsgPageKeyActive()) {
      f[kMsgPause] = 0;
      return cursor;
    }
    VMStatus |= kVMWait;
    return cursor;
  }
  if (MsgPageKeyActive()) {
    f[kMsgPause] = f[kMsgIconShown] = 0;
    VMStatus |= kVMYield;
    return cursor;
  }
  VMStatus |= kVMWait;
  return cursor;
}

ArgCursor* WaitPosRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t* f = MsgWinCur->f;
  int32_t mode = f[kMsgWaitPosMode], x = f[kMsgWaitPosX], y = f[kMsgWaitPosY];
  cursor = VMgetArgs(cursor, &mode, &x, &y);
  MsgBindOutsideSeek();
  f[kMsgWaitPosMode] = mode;
  f[kMsgWaitPosX] = x;
  f[kMsgWaitPosY] = y;
  return cursor;
}

void MsgOutBindCommands() {
  CmdBindRunAt(kOpMsgOut, MsgOutRun);
  CmdBindRun("\\TextWait(", TextWaitRun);
  CmdBindRun("\\w", InstantOnRun);
  CmdBindRun("\\r", InstantOffRun);
  CmdBindRun("\\t", TextPauseRun);
  CmdBindRun("\\tk", TextPauseKeyRun);
  CmdBindRun("\\p", PageWaitRun);
  CmdBindRun("\\WaitPos(", WaitPosRun);
}
