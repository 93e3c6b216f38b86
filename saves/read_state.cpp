/*
 * Runs both ends of a page, the replay of pages already read, and the choice and skip commands
 * around them. IPageStart packs PageWord, enters the history, takes the snapshot and notes whether
 * the page was read before. IPageEnd marks the page read, then waits pass after pass until skip,
 * auto or a key closes it through EndPage. IMsgDisp starts a replay by pushing a return point and
 * entering the page's script with kSkipSeek set; page ends met there go to ReplayStep, which runs
 * on or pops back. Handlers such as ISelSet return early while seeking, so a replay leaves history
 * and choice records alone.
 */
#include "saves/read_state.h"

#include <cstdio>
#include <cstring>

#include "core/action_map.h"
#include "core/app.h"
#include "core/system_commands.h"
#include "graphics/layer.h"
#include "platform/shift_jis.h"
#include "saves/file_table.h"
#include "saves/snapshot.h"
#include "script/interpreter.h"
#include "script/jumps.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "script/script_report.h"
#include "script/tasks.h"
#include "sound/sound_front.h"
#include "text/colour_escapes.h"
#include "text/glyph_draw.h"
#include "text/layout_escapes.h"
#include "text/message_window.h"

// The two arrays run in parallel and count only below count: an append writes both, and a removal
// leaves stale values above the new count.
HistoryListRec HistoryList;
int32_t PageWord = kNoPage;
uint32_t PageCodeOffset = 0;
uint32_t GblPageMode = 0;
int32_t PageReadPrev = 1;
int32_t AutoAdvanceMs = 0;

uint32_t SkipWord = kSkipWordStart;
ChrRec* SeekChr = nullptr;
int32_t SeekWindowId = 0;
int32_t SeekTargetEntry = -1;
// How many pages past HistoryList.cursor the replay has gone; also the backlog row that IPageEnd
// fills for the page just replayed.
int32_t SeekReplayIndex = 0;

namespace {

constexpr uint32_t kPageDecide = 0x10;  // the decide action
int32_t SkipDrawCounter = 0;            // pages skipped until the next full draw

bool Seeking() { return VMSeekGuard() != 0; }

bool PageInRange(int32_t page) { return page >= 0 && page < kPageCount; }

// Takes the actions of mask out of all five words, so that a press spent on stopping skip or auto
// is not read again as a page turn by PageKeyDown in the same pass.
void DropMask(uint32_t mask) {
  ActionWords.Pressed &= ~mask;
  ActionWords.Released &= ~mask;
  ActionWords.Down &= ~mask;
  ActionWords.Repeat &= ~mask;
  ActionWords.RepeatSlow &= ~mask;
}

// Copies at most size - 1 bytes, never splitting a double-byte character.
void CopyCut(char* out, size_t size, const char* in) {
  size_t n = 0;
  while (in[n]) {
    const size_t len = platform::IsSjisLeadByte(in[n]) && in[n + 1] ? 2 : 1;
    if (n + len > size - 1) break;
    n += len;
  }
  std::memcpy(out, in, n);
  // n is at most size - 1, so this writes at least the terminator, and it leaves no bytes of an
  // earlier, longer name behind.
  std::memset(out + n, 0, size - n);
}

uint8_t FoldAscii(uint8_t b) { return b >= 'a' && b <= 'z' ? uint8_t(b - 32) : b; }

// Whether name begins with the first n bytes of prefix, ASCII letters
// compared without case and the trail byte of a double-byte character exactly.
bool StartsWithNoCase(const char* name, const char* prefix, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const auto a = uint8_t(name[i]), b = uint8_t(prefix[i]);
    // The end of name is met here first, so a name shorter than n is refused before anything past
    // its terminator is read.
    if (a == 0) return false;
    // A trail byte can have the value of an ASCII letter, and folding it would make two different
    // characters equal.
    if (platform::IsSjisLeadByte(b) && i + 1 < n) {
      if (a != b || uint8_t(name[i + 1]) != uint8_t(prefix[i + 1])) return false;
      ++i;
      continue;
    }
    if (FoldAscii(a) != FoldAscii(b)) return false;
  }
  return true;
}

// The length of a script name up to and including its last dot (the whole
// name without one); a dot that is the trail byte of a character does not count.
size_t StemWithDot(const char* name) {
  size_t n = 0, stem = 0;
  bool dot = false;
  while (name[n]) {
    if (platform::IsSjisLeadByte(name[n]) && name[n + 1]) {
      n += 2;
      continue;
    }
    if (name[n] == '.') {
      stem = n + 1;
      dot = true;
    }
    ++n;
  }
  return dot ? stem : n;
}

// Closes the gap in both arrays; an empty or invalid range changes nothing. The cursor is left as
// it was, and HistoryEnter sets it after its append.
void HistoryRemove(int32_t from, int32_t to) {  // entries [from, to)
  HistoryListRec& h = HistoryList;
  if (from < 0 || to > h.count || from >= to) return;
  const size_t rest = size_t(h.count - to);
  std::memmove(h.entries + from, h.entries + to, rest * sizeof h.entries[0]);
  std::memmove(h.choices + from, h.choices + to, rest);
  h.count -= to - from;
}

// An id that no window has falls back to window 0, so the result can be used as an index without a
// check.
int32_t WindowIndex(int32_t id) {
  for (int i = 0; i < kMsgWinCount; ++i)
    if (MsgWin[i].f[kMsgId] == id) return i;
  return 0;
}

// Picks the auto delay for IPageEnd: 1 when the page was already read as it started, else 0.
// IPageEnd sets the read bit itself but not PageReadState, so the answer holds for the whole wait.
int32_t ReadFlag() { return PageReadState == 1 ? 1 : 0; }

// The page key is down: enabled, an action of its mask repeating, and not
// the decide action while register 94 keeps decide from turning pages.
bool PageKeyDown() {
  // With register 94 set, a repeating decide blocks the result even when another action of the
  // mask repeats in the same pass.
  const uint32_t r = ActionWords.RepeatSlow;
  return (MsgKeyStatus & 0x2) && (r & MsgInputMask[kMaskPage]) && !(Reg[94] != 0 && (r & kPageDecide));
}

// The key-wait icon of the page end: its offsets and positions are added
// in the sense opposite to \p's.
void PlaceIcon(MsgWinRec* win, int32_t scale) {
  int32_t* f = win->f;
  const auto flags = uint32_t(f[kMsgWaitPosMode]);
  const ChrRec* chr = MsgWinChr(win);
  uint32_t x = 0, y = 0;
  if (flags & 0x1) x += uint32_t(f[kMsgWaitPosX]);
  if (!(flags & 0x2)) x += uint32_t(f[kMsgCursorX] / scale);
  if (!(flags & 0x4) && chr) x += uint32_t(chr->x);
  if (flags & 0x100) y += uint32_t(f[kMsgWaitPosY]);
  if (!(flags & 0x200)) y += uint32_t(f[kMsgCursorY] / scale);
  if (!(flags & 0x400) && chr) y += uint32_t(chr->y);
  f[kMsgIconX] = int32_t(x);
  f[kMsgIconY] = int32_t(y);
  // Bits 8 to 11 of the index mode choose the icon: mode 0x300 gives kind 3.
  f[kMsgIconKind] = PageWord == kNoPage ? 0 : int32_t((PageModeOf(PageWord) >> 8) & 15);
}

void EndSeek() {
  SkipWord &= ~kSkipSeek;
  SeekChr = nullptr;
}

// The end of a replayed page: on into the next page of the scene, or back
// to where IMsgDisp was called.
void ReplayStep() {
  const HistoryListRec& h = HistoryList;
  const int64_t next = int64_t(h.cursor) + SeekReplayIndex + 1;
  if (next >= 0 && next < h.count && (PageModeOf(h.entries[next]) & kPageContinues)) {
    ++SeekReplayIndex;
    TextColSel = VMseekAtTarget() ? kColReplayTarget : kColReplay;
    return;
  }
  const int stack = TaskStackIndex(CurTask);
  uint32_t& depth = CallStackDepth[stack];
  if (depth == 0) {
    VMFaultBox("Call stack under.\n");
    VMStatus |= kVMFatal;
    return;
  }
  --depth;
  // A private copy with a forced terminator, so that the name handed to ScrLoad ends inside its
  // buffer whatever the stack entry holds.
  char name[kChrScriptNameMax];
  std::memcpy(name, CallStack[stack][depth].scriptName, sizeof name);
  name[kChrScriptNameMax - 1] = 0;
  const uint32_t offset = CallStack[stack][depth].offset;
  const int id = ScrLoad(name);
  EndSeek();
  TextColSel = kColNormal;
  if (!id) {
    // The replay still ends: a task left in seek mode would skip every command from here on.
    VMReportFault("the script the replay returns to cannot be loaded", name);
    return;
  }
  std::snprintf(CurScriptName, kCurScriptNameSize, "%s", name);
  VMEnterScript(id, VMPosFromOffset(offset));
  // Sets again the four key bits that IMsgDisp cleared for the replay. They are set whether or not
  // they were all on before it.
  MsgKeyStatus |= 0xCC;
}

// Closes the page for good: the pause and icon words go back to 0 so that the next page end starts
// its wait from the beginning, and the yield ends this wait.
void EndPage(int32_t* f) {
  f[kMsgPause] = f[kMsgIconShown] = 0;
  PageWord = kNoPage;
  VMStatus |= kVMYield;
}

}  // namespace

uint32_t PageModeOf(int32_t word) {
  const int32_t page = PageNumberOf(word);
  return word == kNoPage || !PageInRange(page) ? 0 : PageIndexMode[page];
}

// Operation 1 sets bits, 2 clears them, and any other value replaces the whole word. Then the
// dependent bits are brought in line: 0x4000000 brings 0x8000000 and 0x8, and 0x400 brings 0x800
// and 0x8. From 0, setting 0x400 gives 0xC08; clearing 0xC00 then leaves 0x8. Clearing 0x800 alone
// has no effect while 0x400 is set, which is why callers clear both.
void ISkipApply(uint32_t bits, int operation) {
  if (operation == 1) {
    SkipWord |= bits;
  } else if (operation == 2) {
    SkipWord &= ~bits;
  } else {
    SkipWord = bits;
  }
  if (SkipWord & 0x4000000u) {
    SkipWord |= 0x8000008u;
  } else {
    SkipWord &= ~0x8000000u;
  }
  if (SkipWord & 0x400u) {
    SkipWord |= 0x808u;
  } else {
    SkipWord &= ~0x800u;
  }
}

// Each request bit works once: it goes out together with the mode it ends, 0x10000000 with the
// auto bits and 0x1000 with the skip bits. The key actions are dropped as well, so this has to run
// before the page end looks at the keys.
void SkipOneShotStops() {
  if (SkipWord & 0x10000000u) {
    SkipWord &= ~0x1C000008u;
    DropMask(MsgInputMask[kMaskOneShotAuto]);
  }
  if (SkipWord & 0x1000u) {
    SkipWord &= ~0x1C08u;
    DropMask(MsgInputMask[kMaskOneShotSkip]);
  }
}

uint32_t RunningScriptKey() {
  const ScrSlot* s = ScrSlotGet(CurScriptId);
  const char* name = s ? s->loadedName : "";
  if (!name[0]) return 0;
  // The dot is part of the comparison, so "ep1.bin" finds "EP1.dat" but not "ep10.dat". The
  // extension itself is ignored, and the first match in table order wins.
  const size_t n = StemWithDot(name);
  for (const FileTableEntry& e : FileTable)
    if (e.key && StartsWithNoCase(e.name, name, n)) return e.key;
  return 0;
}

// Appends the page after making sure no older visit of it by this script remains. With entries 10,
// 11, 12, 13, where 12 has kPageEndsRun, a revisit of 11 removes 11 and 12 and leaves 10, 13, 11.
// If no entry from the old visit on ends the run, everything from there to the end goes.
void HistoryEnter(int32_t word, uint32_t key) {
  if (!key) return;
  HistoryListRec& h = HistoryList;
  const int32_t page = PageNumberOf(word);
  if (!PageInRange(page)) return;
  // A revisit takes the earlier visit out, with the pages after it up to the
  // one that ends its run.
  for (int32_t i = h.count - 1; i >= 0; --i) {
    // The search runs from the newest entry back. A page that the index gives to another script
    // matches nothing and is appended without any removal.
    if (PageNumberOf(h.entries[i]) != page || PageIndexScript[page] != key) continue;
    int32_t last = i;
    while (last < h.count && !(PageModeOf(h.entries[last]) & kPageEndsRun)) ++last;
    HistoryRemove(i, last < h.count ? last + 1 : h.count);
    break;
  }
  // A full history drops its oldest page with the pages that continue its scene.
  if (h.count >= kHistoryMax) {
    // If entries 1 and 2 continue entry 0, all three go and the count drops from 8000 to 7997
    // before the append. The list thus does not begin with the tail of the scene just cut.
    int32_t end = 1;
    while (end < h.count && (PageModeOf(h.entries[end]) & kPageContinues)) ++end;
    HistoryRemove(0, end);
  }
  h.entries[h.count] = word;
  h.choices[h.count] = kNoChoice;
  ++h.count;
  SeekReplayIndex = 0;
  // Points past the new entry, so that ISelStart finds the open page at cursor - 1.
  h.cursor = h.count;
}

ChoiceRec* ChoiceFind(uint32_t page) {
  if (page == 0) return nullptr;
  for (ChoiceRec& r : GlobalSave.choices)
    if (r.page == page) return &r;
  return nullptr;
}

namespace {

// Claims the first free record, or returns null when the table is full. It does not look for an
// existing record, so callers must try ChoiceFind first or a page could get two.
ChoiceRec* ChoiceTake(uint32_t page) {
  if (page == 0) return nullptr;
  for (ChoiceRec& r : GlobalSave.choices)
    if (r.page == 0) {
      r.page = page;
      r.mask = 0;
      return &r;
    }
  return nullptr;
}

}  // namespace

// Run handlers.

ArgCursor* IPageStart(ArgCursor* c) {
  int32_t page = -1, mode = 0;
  c = VMgetArgs(c, &page, &mode);
  const bool inRange = PageInRange(page);
  // The page index holds the mode; a page it does not know keeps its operand.
  uint32_t indexMode = uint32_t(mode);
  if (inRange && PageIndexScript[page]) indexMode = PageIndexMode[page];
  // Also in a replay: the name plate and the voice belong to each page.
  if (!(indexMode & kPageContinues)) {
    NamePlatePageStart();
    TextDrawOffset[1][0] = TextDrawOffset[1][1] = 0;
  } else {
    NamePlateFlags = (NamePlateFlags & ~0xE0u) | 0x10u;
  }
  LastVoice.valid = 0;
  if (Seeking()) return c;
  if (!inRange) {
    VMReportFault("IPageStart: the page number is outside 0-47999", nullptr);
    return c;
  }
  PageCodeOffset = VMPosToOffset(VMJumpPc);
  // Kind 5 and page 4660 (0x1234) give 0x50001234; PageNumberOf and PageKindOf take it apart
  // again.
  PageWord = int32_t(uint32_t(PageKind & 15) << 28 | uint32_t(page));
  // The global mode bits count here for the history and the snapshot only. PageModeOf does not
  // include them, so later tests on history entries see the index mode alone.
  const uint32_t pageMode = indexMode | GblPageMode;
  if (!(pageMode & kPageNoHistory)) HistoryEnter(PageWord, RunningScriptKey());
  SnapTake(pageMode);
  SkipOneShotStops();
  // The old flag is moved over before it is replaced, because the next test needs both.
  PageReadPrev = PageReadState;
  PageReadState = IReadBitTest(page) ? 1 : 0;
  // Bit 0x40000 stops skip only on the step from a read page to an unread one, while 0x20000 stops
  // it at each unread page. Going from unread to unread, only the second acts.
  if ((SkipWord & 0x40000u) && PageReadState == 0 && PageReadPrev == 1) ISkipApply(0xC00, 2);
  if ((SkipWord & 0x20000u) && PageReadState == 0) ISkipApply(0xC00, 2);
  AutoAdvanceMs = 0;
  return c;
}

// Called again on each pass of the wait; kMsgIconShown, kMsgPause and AutoAdvanceMs carry its
// progress. The checks are ranked: a hidden window holds everything up, then skip, then auto, and
// the page key comes last.
ArgCursor* IPageEnd(ArgCursor* c) {
  int32_t id = 0, wait = 1;
  c = VMgetArgs(c, &id, &wait);
  const bool seeking = Seeking();
  if (seeking) id = SeekWindowId;
  const int32_t index = WindowIndex(id);
  MsgWinRec* win = &MsgWin[index];
  int32_t* f = win->f;
  const int32_t scale = TextDrawScale(win) > 0 ? TextDrawScale(win) : 1;
  // The extents and the voice must be saved before the loop below empties the rectangles. A first
  // voice word of -1 marks a replayed page without a voice.
  if (seeking && SeekReplayIndex >= 0 && SeekReplayIndex < kBacklogEntries) {
    BacklogTextRect[SeekReplayIndex][0] = TextExtentRect[0];
    BacklogTextRect[SeekReplayIndex][1] = TextExtentRect[1];
    if (LastVoice.valid) {
      std::memcpy(BacklogVoice[SeekReplayIndex], LastVoice.v, sizeof LastVoice.v);
    } else {
      BacklogVoice[SeekReplayIndex][0] = -1;
    }
  }
  const int32_t ox = f[kMsgOriginX] / scale, oy = f[kMsgOriginY] / scale;
  // Empty rectangles at the text origin, in unscaled units, so that no extent of this page is
  // carried into the next.
  for (TextRect& r : TextExtentRect) r = {ox, oy, ox, oy};
  if (seeking) {
    ReplayStep();
    return c;
  }
  SkipOneShotStops();
  // The bit is set when the end is first reached, not when the player turns the page. Without an
  // open page there is nothing to mark.
  if (PageWord != kNoPage && !IReadBitTest(PageNumberOf(PageWord))) IReadBitSet(PageNumberOf(PageWord));
  if (SkipWord & 0x800u) {
    // With an interval of 4, one page end asks for a full redraw and sets the counter to 3, the
    // next three only count down, and the fifth redraws. An interval of 1 or less redraws at each
    // page end.
    if (SkipDrawCounter <= 0) {
      FullRedraw = 1;
      SkipDrawCounter = SkipDrawInterval < 1 ? 0 : SkipDrawInterval - 1;
    } else {
      --SkipDrawCounter;
    }
  }
  if (CurChr) CurChr->msgWin = index;
  MsgWinCur = win;
  MsgWinId = f[kMsgId];
  // Without a wait the page closes at once and the script runs on in the same pass, as no wait or
  // yield is raised.
  if (wait == 0) {
    f[kMsgPause] = f[kMsgIconShown] = 0;
    PageWord = kNoPage;
    return c;
  }
  // Windows with the top flag bit set ignore hiding and go straight on to skip, auto and keys.
  const bool takesPart = !(uint32_t(f[kMsgFlags]) & 0x80000000u);
  MsgHideStateRec& h = MsgHideWords;
  if (takesPart && h.count > 0 &&
      ((h.hidden && h.showRequest) || (!h.hidden && (h.hideRequest & 0xFF)))) {
    MsgHideApply(0);
    VMStatus |= kVMWait;
    return c;
  }
  if (takesPart && (h.hidden || (h.curHideWord & 0xFF0000u))) {
    // With the pause set, a page key still active when the window comes back must first be seen
    // inactive before it can turn the page.
    f[kMsgPause] = 1;
    VMStatus |= kVMWait;
    return c;
  }
  if (SkipWord & 0x800u) {
    EndPage(f);
    return c;
  }
  if (SkipWord & 0x8000000u) {
    if (!f[kMsgIconShown]) {
      f[kMsgIconShown] = 1;
      PlaceIcon(win, scale);
    }
    const uint32_t r = ActionWords.RepeatSlow;
    if ((MsgKeyStatus & 0x80) && Reg[150] == 0 && (ActionWords.Down & MsgInputMask[kMaskOneShotAuto]) &&
        !(Reg[94] != 0 && (r & kPageDecide))) {
      ISkipApply(0x0C000000, 2);
      // The icon word goes back to 0 so that the next pass starts the manual wait afresh, and a
      // key still held then sets the pause instead of turning the page.
      f[kMsgIconShown] = 0;
      VMStatus |= kVMWait;
      return c;
    }
    AutoAdvanceMs = int32_t(uint32_t(AutoAdvanceMs) + uint32_t(FrameStep));
    // With a delay of 1500 and a FrameStep of 16, the 94th pass reaches 1504 and may close the
    // page. While SndChanInfo(-1) is not 0 the page stays open, but the time runs on, so it closes
    // on the first pass after that.
    if (AutoAdvanceMs >= MsgCfg.autoDelay[ReadFlag()] && !SndChanInfo(-1)) {
      AutoAdvanceMs = 0;
      EndPage(f);
      return c;
    }
    VMStatus |= kVMWait;
    return c;
  }
  const bool down = PageKeyDown();
  if (!f[kMsgIconShown]) {
    f[kMsgIconShown] = 1;
    PlaceIcon(win, scale);
    // A key already active on arrival must not turn this page too. The pause then lasts until a
    // pass finds the key inactive, and only a later active pass closes the page.
    if (down) f[kMsgPause] = 1;
    VMStatus |= kVMWait;
    return c;
  }
  if (f[kMsgPause]) {
    if (!down) f[kMsgPause] = 0;
    VMStatus |= kVMWait;
    return c;
  }
  if (down) {
    EndPage(f);
    return c;
  }
  VMStatus |= kVMWait;
  return c;
}

ArgCursor* IHistReset(ArgCursor* c) {
  if (Seeking()) return c;
  HistoryList.count = 0;
  HistoryList.cursor = 0;
  return c;
}

ArgCursor* IHistCntGet(ArgCursor* c) {
  int32_t reg = -1;
  c = VMgetArgs(c, &reg);
  if (int32_t* r = VMResultReg(reg)) *r = HistoryList.count;
  return c;
}

// An index outside the list gives page -1 and info 0 and leaves the cursor alone. A valid one also
// becomes the start of a replay, so it has to be chosen before IMsgDisp for ReplayStep to follow
// the right entries.
ArgCursor* IHistGet(ArgCursor* c) {
  int32_t index = 0, regPage = -1, regInfo = -1;
  c = VMgetArgs(c, &index, &regPage, &regInfo);
  if (Seeking()) return c;
  int32_t page = -1, info = 0;
  if (index >= 0 && index < HistoryList.count) {
    HistoryList.cursor = index;
    SeekReplayIndex = 0;
    const int32_t word = HistoryList.entries[index];
    page = PageNumberOf(word);
    // The kind goes into bits 12 to 15, where IMsgDisp looks for it: mode 0x301 and kind 5 give
    // 0x5301.
    info = int32_t(PageModeOf(word) | uint32_t(PageKindOf(word)) << 12);
  }
  if (int32_t* r = VMResultReg(regPage)) *r = page;
  if (int32_t* r = VMResultReg(regInfo)) *r = info;
  return c;
}

// Makes all its checks before it changes the call stack or the running script, so a page that
// cannot be shown leaves the caller running where it was.
ArgCursor* IMsgDisp(ArgCursor* c) {
  int32_t page = -1, window = 0, target = 0, info = -1;
  c = VMgetArgs(c, &page, &window, &target, &info);
  if (Seeking()) return c;
  const int stack = TaskStackIndex(CurTask);
  uint32_t& depth = CallStackDepth[stack];
  if (depth >= uint32_t(kCallStackDepth)) {
    VMFaultBox("Call stack over.\n");
    VMStatus |= kVMFatal;
    return c;
  }
  uint32_t mode = 0;
  const VMPos pos = IPageCodePos(page, &mode);
  const char* file = PageInRange(page) ? IFileName(PageIndexScript[page]) : nullptr;
  if (!pos || !file) {
    VMReportFault("IMsgDisp: the page is not in the page index", nullptr);
    return c;
  }
  char name[kScrNameMax];
  std::snprintf(name, sizeof name, "%s", file);
  const int id = ScrLoad(name);
  const ScrSlot* loaded = ScrSlotLoaded(id);
  if (!loaded || pos > int32_t(loaded->view.codeCount)) {
    VMReportFault("IMsgDisp: the script of the page cannot be loaded", name);
    return c;
  }
  const ScrSlot* running = ScrSlotGet(CurScriptId);
  CallStackEntry& e = CallStack[stack][depth];
  CopyCut(e.scriptName, sizeof e.scriptName, running ? running->loadedName : "");
  // The position of the next command is saved, so the return does not run IMsgDisp a second time.
  e.offset = VMPosToOffset(VMNextPc);
  ++depth;
  std::snprintf(CurScriptName, kCurScriptNameSize, "%s", name);
  VMEnterScript(id, pos);
  // Without an info operand the mode from the page index stands in, and the kind comes from its
  // bits 12 to 15.
  if (info == -1) info = int32_t(mode);
  ReplayPageKind = int32_t((uint32_t(info) >> 12) & 15);
  // Set directly and not through ISkipApply, so the other skip bits outlast the replay unchanged.
  SkipWord |= kSkipSeek;
  SeekChr = CurChr;
  SeekWindowId = window;
  SeekTargetEntry = target;
  TextColSel = VMseekAtTarget() ? kColReplayTarget : kColReplay;
  MsgKeyStatus &= ~0xCCu;
  return c;
}

// Reopens a page and cuts the history back to just before its newest visit: with 10, 11, 12, 13, a
// rewind to 11 leaves only 10. The open page takes the recorded word, including its kind. If no
// visit is found, the given word stays open and the history is kept whole.
ArgCursor* IHistRewind(ArgCursor* c) {
  int32_t word = kNoPage;
  c = VMgetArgs(c, &word);
  if (Seeking()) return c;
  const int32_t page = PageNumberOf(word);
  // A page number outside the index would make every later save unloadable.
  if (word != kNoPage && !PageInRange(page)) {
    VMReportFault("IHistRewind: the page number is outside 0-47999", nullptr);
    return c;
  }
  PageWord = word;
  PageCodeOffset = VMPosToOffset(VMJumpPc);
  const uint32_t key = RunningScriptKey();
  if (!key || word == kNoPage) return c;
  HistoryListRec& h = HistoryList;
  for (int32_t i = h.count - 1; i >= 0; --i) {
    if (PageNumberOf(h.entries[i]) != page || PageIndexScript[page] != key) continue;
    PageWord = h.entries[i];
    h.count = i;
    if (h.cursor > h.count) h.cursor = h.count;
    break;
  }
  return c;
}

ArgCursor* IHistChk(ArgCursor* c) {
  int32_t reg = -1;
  c = VMgetArgs(c, &reg);
  if (int32_t* r = RegSlot(reg)) *r = Seeking() ? 1 : 0;
  return c;
}

// Only chooses a text colour; ISelEnd sets it back. Outside a replay a mark in the upper half wins
// over an earlier choice: with mask 0x00040005, option 2 is marked by bit 18, option 0 shows as
// chosen before, and option 1 keeps the current colour.
ArgCursor* ISelStart(ArgCursor* c) {
  int32_t option = 0, window = 0;
  c = VMgetArgs(c, &option, &window);
  const HistoryListRec& h = HistoryList;
  if (!Seeking()) {
    if (PageWord == kNoPage || (PageModeOf(PageWord) & kPageNoHistory)) return c;
    const int32_t before = h.cursor - 1;
    if (before < 0 || before >= h.count || option < 0 || option > 31) return c;
    const ChoiceRec* rec = ChoiceFind(uint32_t(PageNumberOf(h.entries[before])));
    if (!rec) return c;
    if (option < 16 && (rec->mask & (1u << (16 + option)))) {
      TextColSel = kColMarked;
    } else if (rec->mask & (1u << option)) {
      TextColSel = kColChosenBefore;
    }
    return c;
  }
  // A page left without a choice holds 255, so its options all get the colour of those not chosen.
  if (h.cursor >= 0 && h.cursor < h.count && h.choices[h.cursor] != uint32_t(option))
    TextColSel = VMseekAtTarget() ? kColTargetOther : kColReplayOther;
  return c;
}

ArgCursor* ISelEnd(ArgCursor* c) {
  if (Seeking()) {
    TextColSel = VMseekAtTarget() ? kColReplayTarget : kColReplay;
  } else {
    TextColSel = kColNormal;
  }
  return c;
}

ArgCursor* ISelect(ArgCursor* c) {
  int32_t a = 0, b = 0;
  c = VMgetArgs(c, &a, &b);
  if (Seeking()) return c;
  SkipOneShotStops();
  if (SkipWord & 0x200000u) ISkipApply(kSkipAndAuto, 2);
  return c;
}

// Notes the option in the newest history entry and in the page's lasting record. Mask 0x00040001
// and option 2 give 0x5: the marks are cleared first, then bit 2 is added. Page 0 or a full table
// gets no record, but the history still has the choice.
ArgCursor* ISelSet(ArgCursor* c) {
  int32_t option = 0;
  c = VMgetArgs(c, &option);
  if (Seeking()) return c;
  HistoryListRec& h = HistoryList;
  if (h.count > 0 && option >= 0 && option < 32) {
    h.choices[h.count - 1] = uint8_t(option);
    const auto page = uint32_t(PageNumberOf(h.entries[h.count - 1]));
    bool changed = false;
    ChoiceRec* rec = ChoiceFind(page);
    if (!rec) {
      rec = ChoiceTake(page);
      changed = rec != nullptr;
    }
    if (rec) {
      if (rec->mask & 0xFFFF0000u) {
        rec->mask &= 0xFFFFu;
        changed = true;
      }
      if (!(rec->mask & (1u << option))) {
        rec->mask |= 1u << option;
        changed = true;
      }
    }
    // Choosing the same option again changes nothing and so does not report a change.
    if (changed) IGblChanged();
  }
  // Drops stop requests made during the choice, which would otherwise act at the next page. This
  // happens for an option out of range too.
  ISkipApply(0x10001000, 2);
  return c;
}

// Works on the whole mask, in unsigned arithmetic that wraps. Signed and unsigned division differ:
// for 0xFFFFFFFE and 2, operation 0x13 gives 0xFFFFFFFF and 0x23 gives 0x7FFFFFFF.
ArgCursor* IGblSelSet(ArgCursor* c) {
  int32_t page = 0, op = 0, value = 0;
  c = VMgetArgs(c, &page, &op, &value);
  if (Seeking()) return c;
  ChoiceRec* rec = ChoiceFind(uint32_t(page));
  const uint32_t old = rec ? rec->mask : 0, v = uint32_t(value);
  const auto sOld = int32_t(old);
  uint32_t now;
  switch (op) {
    case 0: now = v; break;
    case 1: now = old | v; break;
    case 2: now = old & ~v; break;
    case 3: now = old & v; break;
    case 4: now = old ^ v; break;
    case 0x10: now = old + v; break;
    case 0x11: now = old - v; break;
    case 0x12:
    case 0x22: now = old * v; break;
    // Division and remainder by 0, and the one signed quotient that does not fit, keep the mask.
    case 0x13: now = value == 0 || (sOld == INT32_MIN && value == -1) ? old : uint32_t(sOld / value); break;
    case 0x14: now = value == 0 || (sOld == INT32_MIN && value == -1) ? old : uint32_t(sOld % value); break;
    case 0x23: now = v == 0 ? old : old / v; break;
    default:
      // An operation not listed above reads instead: value is then a register number, and a page
      // without a record gives 0. No record is claimed for it.
      if (int32_t* r = RegSlot(value)) *r = sOld;
      return c;
  }
  if (!rec) rec = ChoiceTake(uint32_t(page));
  if (!rec) return c;
  rec->mask = now;
  IGblChanged();
  return c;
}

ArgCursor* IGblSelDel(ArgCursor* c) {
  int32_t page = 0;
  c = VMgetArgs(c, &page);
  if (Seeking()) return c;
  if (ChoiceRec* rec = ChoiceFind(uint32_t(page))) {
    // Page 0 makes the record free for ChoiceTake to hand out again.
    rec->page = rec->mask = 0;
    IGblChanged();
  }
  return c;
}

ArgCursor* IGblPageMode(ArgCursor* c) {
  int32_t mode = 0;
  c = VMgetArgs(c, &mode);
  if (Seeking()) return c;
  GblPageMode = uint32_t(mode);
  return c;
}

ArgCursor* ISkipGet(ArgCursor* c) {
  int32_t reg = -1;
  c = VMgetArgs(c, &reg);
  if (int32_t* r = VMResultReg(reg)) *r = int32_t(SkipWord);
  return c;
}

ArgCursor* ISkipSet(ArgCursor* c) {
  int32_t bits = 0, op = 0;
  c = VMgetArgs(c, &bits, &op);
  if (Seeking()) return c;
  ISkipApply(uint32_t(bits), op);
  return c;
}

void PageBindCommands() {
  CmdBindRun("IPageStart", IPageStart);
  CmdBindRun("IPageEnd", IPageEnd);
  CmdBindRun("IHistReset", IHistReset);
  CmdBindRun("IHistCntGet", IHistCntGet);
  CmdBindRun("IHistGet", IHistGet);
  CmdBindRun("IMsgDisp", IMsgDisp);
  CmdBindRun("IHistRewind", IHistRewind);
  CmdBindRun("IHistChk", IHistChk);
  CmdBindRun("ISelStart", ISelStart);
  CmdBindRun("ISelEnd", ISelEnd);
  CmdBindRun("ISelect", ISelect);
  CmdBindRun("ISelSet", ISelSet);
  CmdBindRun("IGblSelSet", IGblSelSet);
  CmdBindRun("IGblSelDel", IGblSelDel);
  CmdBindRun("IGblPageMode", IGblPageMode);
  CmdBindRun("ISkipGet", ISkipGet);
  CmdBindRun("ISkipSet", ISkipSet);
}

// The zeroed choices do not matter, since HistoryEnter writes kNoChoice with each new entry. The
// records in GlobalSave and PageReadState are not reset here.
void PageStateReset() {
  std::memset(&HistoryList, 0, sizeof HistoryList);
  PageWord = kNoPage;
  PageCodeOffset = 0;
  PageKind = 0;
  GblPageMode = 0;
  PageReadPrev = 1;
  AutoAdvanceMs = 0;
  SkipDrawCounter = 0;
  SkipWord = kSkipWordStart;
  SeekChr = nullptr;
  SeekWindowId = 0;
  SeekTargetEntry = -1;
  SeekReplayIndex = 0;
}
