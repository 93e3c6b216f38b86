/*
 * Starts and stops character scripts and shows or hides whole groups of characters. The starting
 * commands look up a label, either in the running script or in a named file, and hand the
 * character over to the task code; the forms with a base also store baseChr, which SyncFromBase
 * later reads. Group showing walks the character table and keeps earlier shown states in a small
 * stack inside each record.
 */
#include "graphics/character_scripts.h"

#include "graphics/character_commands.h"
#include "script/interpreter.h"
#include "script/script_cache.h"
#include "script/tasks.h"

namespace {

constexpr int kTextSize = 260;

// Starts chr's task at a label of the running script; false when the
// character or the label is missing (the label's absence is reported).
bool StartInRunningScript(int32_t chr, const char* label) {
  // Tested before the label lookup, so a missing character does not lead to a report about the
  // label.
  if (!ChrSprite(chr)) return false;
  const VMPos pos = LabelFind(CurScriptId, label, 1);
  if (!pos) return false;
  const ScrSlot* slot = ScrSlotGet(CurScriptId);
  ChrStartScript(chr, slot ? slot->fileName : "", pos);
  return true;
}

ArgCursor* Anime(ArgCursor* cursor, bool withBase) {
  int32_t chr = -1, base = 0;
  char label[kTextSize] = "";
  cursor = VMgetArgs(cursor, &chr, VMStrArg{label, sizeof label});
  if (withBase) cursor = VMgetArgs(cursor, &base);
  if (VMSeekGuard()) return cursor;
  StartInRunningScript(chr, label);
  // The base is stored even when the label was not found and no script started.
  if (withBase)
    if (ChrRec* c = ChrSprite(chr)) c->baseChr = base;
  return cursor;
}

ArgCursor* ExtAnime(ArgCursor* cursor, bool withBase) {
  int32_t chr = -1, base = 0;
  char file[kTextSize] = "", label[kTextSize] = "";
  cursor = VMgetArgs(cursor, &chr, VMStrArg{file, sizeof file}, VMStrArg{label, sizeof label});
  if (withBase) cursor = VMgetArgs(cursor, &base);
  ChrRec* c = ChrSpriteUnlessSeeking(chr);
  if (!c) return cursor;
  // A missing file or label starts nothing and shows nothing.
  ChrStartScriptExt(chr, file, label, 0);
  // As in Anime, the base is stored whether or not the script could start.
  if (withBase) c->baseChr = base;
  return cursor;
}

}  // namespace

void ChrShowGroupMask(int32_t which, uint32_t mask, int32_t show, int32_t save) {
  for (int n = 0; n < kChrMain; ++n) {
    ChrRec* c = ChrTable[n];
    if (!c) continue;
    if (which == 0 && !(c->outMask & mask)) continue;
    if (which == 1 && !(c->inMask & mask)) continue;
    if (c->showDepth < 0 || c->showDepth > kShowStackDepth) c->showDepth = 0;  // a damaged depth starts afresh
    const int32_t before = c->shown;
    int32_t value = before;
    if (show > 0) {
      value = 1;
    } else if (show == 0) {
      value = 0;
    } else if (c->showDepth > 0) {
      // An empty stack leaves the character as it is.
      value = c->showStack[--c->showDepth];
    }
    // Pushing comes after popping, so a pop with save swaps the two states: shown 0 with 1 on the
    // stack ends as shown 1 with 0 on the stack.
    if (save && c->showDepth < kShowStackDepth) c->showStack[c->showDepth++] = before;
    if (value != c->shown) {
      c->shown = value;
      c->changed = 1;
    }
  }
}

ArgCursor* CAnimeRun(ArgCursor* cursor) { return Anime(cursor, false); }
ArgCursor* CAnimeBRun(ArgCursor* cursor) { return Anime(cursor, true); }
ArgCursor* CExtAnimeRun(ArgCursor* cursor) { return ExtAnime(cursor, false); }
ArgCursor* CExtAnimeBRun(ArgCursor* cursor) { return ExtAnime(cursor, true); }

ArgCursor* CAStopRun(ArgCursor* cursor) {
  int32_t chr = -1, end = -1;
  cursor = VMgetArgs(cursor, &chr, &end);
  if (VMSeekGuard()) return cursor;
  // Of the negative numbers only -1 is let through; it is passed on to ChrStopScript and counts
  // below as covering the running task.
  if (chr != -1 && (chr < 0 || chr >= kChrMain)) return cursor;
  ChrStopScript(chr);
  // The running task is ended only on request, and only if it was among those stopped.
  if (end == 1 && CurTaskChr >= 0 && CurTaskChr < kChrMain && (chr == -1 || chr == CurTaskChr))
    VMStatus |= kVMEnded;
  return cursor;
}

ArgCursor* CShowGroupRun(ArgCursor* cursor) {
  int32_t which = 0, mask = 0, show = 0, save = 0;
  cursor = VMgetArgs(cursor, &which, &mask, &show, &save);
  if (VMSeekGuard()) return cursor;
  ChrShowGroupMask(which, static_cast<uint32_t>(mask), show, save);
  return cursor;
}

void CharacterScriptBindCommands() {
  CmdBindRun("CAnime", CAnimeRun);
  CmdBindRun("CAnimeB", CAnimeBRun);
  CmdBindRun("CExtAnime", CExtAnimeRun);
  CmdBindRun("CExtAnimeB", CExtAnimeBRun);
  CmdBindRun("CAStop", CAStopRun);
  CmdBindRun("CShowGroup", CShowGroupRun);
}
