/*
 * Carries out the scripts' key, mouse and cursor commands. A handler with arguments takes them off
 * the cursor with VMgetArgs and returns the cursor that results, so the script goes on behind
 * them. Most handlers that change state then ask VMSeekGuard and leave everything alone when it
 * returns true; KeyJumpRun and MouseResetRun do not ask. The key handlers work on the shared
 * ActionWords, the cursor ones on CurMode, CurForceShow and the animation tables, and
 * InputBindCommands ties the script names to the functions.
 */
#include "core/input_commands.h"

#include <cstring>

#include "core/action_map.h"
#include "core/cursor.h"
#include "core/input_devices.h"
#include "core/window.h"
#include "graphics/loader.h"
#include "platform/input.h"
#include "saves/gui_input.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "script/tasks.h"

namespace {

constexpr int kNameSize = 260;

// Returns a pointer so that KeyStsGetRun can read and KeyStsSetRun can change the same word. Kind
// 0 and any unknown kind give Down, so the result is never null.
uint32_t* WordOfKind(int32_t kind) {
  switch (kind) {
    case 1: return &ActionWords.Repeat;
    case 2: return &ActionWords.Pressed;
    case 3: return &ActionWords.Released;
    case 4: return &ActionWords.RepeatSlow;
    default: return &ActionWords.Down;
  }
}

// Cursor reset shared by MouseReset and CurCtrl 0x101.
void ResetCursor() {
  CurLoad(nullptr);
  CurMode = 0;
  CurForceShow = 0;
  CurSetNone();
}

}  // namespace

ArgCursor* KeyJumpRun(ArgCursor* cursor) {
  int32_t mask = 0, mode = 0;
  char label[kNameSize] = "";
  cursor = VMgetArgs(cursor, &mask, &mode, VMStrArg{label, sizeof label});
  uint32_t test = mode == 0 ? ActionWords.Pressed : ActionWords.Down;
  // One shared bit is enough: mask 6 matches a word of 2. A mask of 0 never jumps.
  if (!(test & static_cast<uint32_t>(mask))) return cursor;
  VMPos target = LabelFind(CurScriptId, label, 1);
  if (!target) return cursor;
  // The jump is only requested here: the target waits in VMJumpPc and kVMJump announces it, while
  // the returned cursor still stands behind the arguments.
  VMJumpPc = target;
  if (CurChr) {
    if (const ScrSlot* slot = ScrSlotGet(CurScriptId)) {
      std::strncpy(CurChr->scriptName, slot->fileName, kChrScriptNameMax - 1);
      // strncpy leaves no terminator when the name fills the field, so the last byte is set by
      // hand.
      CurChr->scriptName[kChrScriptNameMax - 1] = 0;
    }
    CurChr->scriptId = CurScriptId;
  }
  VMStatus |= kVMJump;
  return cursor;
}

ArgCursor* KeyStsGetRun(ArgCursor* cursor) {
  int32_t kind = 0, reg = 0;
  cursor = VMgetArgs(cursor, &kind, &reg);
  int32_t* out = VMResultReg(reg);
  if (!out) return cursor;
  uint32_t word;
  // Kinds 0x80 to 0x84 read the raw words, which KeyStsSetRun has no way to change; other kinds go
  // through WordOfKind.
  switch (kind) {
    case 0x80: word = ActionWordsRaw.Down; break;
    case 0x81: word = ActionWordsRaw.Repeat; break;
    case 0x82: word = ActionWordsRaw.Pressed; break;
    case 0x83: word = ActionWordsRaw.Released; break;
    case 0x84: word = ActionWordsRaw.RepeatSlow; break;
    default: word = *WordOfKind(kind); break;
  }
  *out = static_cast<int32_t>(word);
  return cursor;
}

ArgCursor* KeyStsSetRun(ArgCursor* cursor) {
  int32_t kind = 0, value = 0, op = 0;
  cursor = VMgetArgs(cursor, &kind, &value, &op);
  if (VMSeekGuard()) return cursor;
  uint32_t* word = WordOfKind(kind);
  uint32_t v = static_cast<uint32_t>(value);
  // Op 1 sets bits, op 2 clears them, any other op replaces the word. With a word of 5 and value
  // 4, op 2 leaves 1.
  if (op == 1) {
    *word |= v;
  } else if (op == 2) {
    *word &= ~v;
  } else {
    *word = v;
  }
  return cursor;
}

ArgCursor* KeyMouseRun(ArgCursor* cursor) {
  int32_t mode = 0;
  cursor = VMgetArgs(cursor, &mode);
  if (VMSeekGuard()) return cursor;
  KeyCursorMode = static_cast<uint32_t>(mode);
  return cursor;
}

ArgCursor* KeyResetRun(ArgCursor* cursor) {
  if (VMSeekGuard()) return cursor;
  DInputResetState();
  InputResetTriggers(1, 1, 1, 1);
  // Copied after the two resets, so the GUI's copy shows the state they leave and not the input
  // from before.
  std::memcpy(GuiInputCopy.held, InputHeld, sizeof GuiInputCopy.held);
  std::memcpy(GuiInputCopy.pressed, InputPressed, sizeof GuiInputCopy.pressed);
  std::memcpy(GuiInputCopy.released, InputReleased, sizeof GuiInputCopy.released);
  const MouseWordSet& m = MouseWords;
  const ActionWordSet& a = ActionWords;
  uint32_t mouse[4] = {m.Pressed, m.Released, m.Down, m.Repeat};
  uint32_t action[5] = {a.Pressed, a.Released, a.Down, a.Repeat, a.RepeatSlow};
  std::memcpy(GuiInputCopy.mouse, mouse, sizeof mouse);
  std::memcpy(GuiInputCopy.action, action, sizeof action);
  return cursor;
}

ArgCursor* MouseRun(ArgCursor* cursor) {
  int32_t mode = 0;
  char name[kNameSize] = "";
  // Must be taken before the first VMgetArgs, which replaces the cursor whose count is meant.
  bool has_name = cursor->count >= 2;
  cursor = VMgetArgs(cursor, &mode);
  if (has_name) cursor = VMgetArgs(cursor, VMStrArg{name, sizeof name});
  if (VMSeekGuard()) return cursor;
  // 255 and -255 touch the forced showing only; CurMode keeps its value.
  if (mode == 255) {
    CurForceShow = 1;
  } else if (mode == -255) {
    CurForceShow = 0;
  } else {
    CurMode = mode;
  }
  if (name[0]) CurLoad(name);
  CurOnSetCursor(0);
  return cursor;
}

ArgCursor* MPosRun(ArgCursor* cursor) {
  int32_t x = 0, y = 0;
  cursor = VMgetArgs(cursor, &x, &y);
  if (VMSeekGuard()) return cursor;
  CurWarp(x, y);
  return cursor;
}

ArgCursor* MClipRun(ArgCursor* cursor) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  cursor = VMgetArgs(cursor, &x, &y, &w, &h);
  if (VMSeekGuard() || !FullScreenFlag) return cursor;
  MouseClip clip{x, y, w, h, 1};
  InputSetClip(&clip, 1);
  // Puts the pointer in the middle of the width, 8 below the top edge: a clip of 100, 50, 200, 100
  // gives 200, 58.
  CurWarp(x + w / 2, y + 8);
  return cursor;
}

ArgCursor* MouseResetRun(ArgCursor* cursor) {
  ResetCursor();
  return cursor;
}

ArgCursor* CurCtrlRun(ArgCursor* cursor) {
  int32_t first = 0, sub = 0;
  cursor = VMgetArgs(cursor, &first, &sub);
  char name[kNameSize] = "";
  int32_t v[10] = {};
  // The argument list depends on sub, so it is read before the guard; otherwise a skipped command
  // would return a cursor still in front of its own arguments.
  if (sub == 0x101) {
    cursor = VMgetArgs(cursor, VMStrArg{name, sizeof name});
  } else if (sub == 0x103) {
    cursor = VMgetInts(cursor, v);
  } else if (sub == 0x203) {
    cursor = VMgetArgs(cursor, &v[0], &v[1]);
  }
  if (VMSeekGuard()) return cursor;
  if (sub == 0x101) {
    ResetCursor();
    DXGLloadSurf(998, name, 0, -1);
    DXGLloadSurf(999, name, 0, -1);
    CurOnSetCursor(1);
  } else if (sub == 0x103) {
    int32_t g = v[0], c = v[1];
    // Both indexes come from the script and must be in range before CurAnimTable is written.
    if (g < 0 || g >= kCurAnimGroups || c < 0 || c >= kCurAnimCells) return cursor;
    // Stored as {frames, step, x, y, width, height, hot x, hot y}.
    CurAnimTable[g][c] = {v[8], v[9], v[2], v[3], v[4], v[5], v[6], v[7]};
    CurOnSetCursor(1);
  } else if (sub == 0x203) {
    if (v[0] < 0 || v[0] >= kCurAnimGroups) return cursor;
    CurAnimSel[v[0]] = v[1];
  }
  return cursor;
}

void InputBindCommands() {
  CmdBindRun("KeyJump", KeyJumpRun);
  CmdBindRun("KeyStsGet", KeyStsGetRun);
  CmdBindRun("KeyStsSet", KeyStsSetRun);
  CmdBindRun("KeyMouse", KeyMouseRun);
  CmdBindRun("KeyReset", KeyResetRun);
  CmdBindRun("Mouse", MouseRun);
  CmdBindRun("MPos", MPosRun);
  CmdBindRun("MClip", MClipRun);
  CmdBindRun("MouseReset", MouseResetRun);
  CmdBindRun("CurCtrl", CurCtrlRun);
}
