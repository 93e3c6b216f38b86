// Stands in for the read-state and history module until it lands: a page
// start opens the page, counts it in the history and takes the page snapshot.
#include <cstring>

#include "saves/file_table.h"
#include "saves/page_state.h"
#include "saves/snapshot.h"
#include "script/command_table.h"
#include "script/interpreter.h"

HistoryListRec HistoryList;
int32_t PageWord = -1;
uint32_t PageCodeOffset = 0;
uint32_t GblPageMode = 0;

namespace {

ArgCursor* IPageStart(ArgCursor* c) {
  int32_t page = -1, mode = 0;
  c = VMgetArgs(c, &page, &mode);
  if (VMSeekGuard()) return c;
  if (page < 0 || page >= kPageCount) return c;
  uint32_t indexMode = uint32_t(mode);
  if (PageIndexScript[page]) indexMode = PageIndexMode[page];
  const uint32_t pageMode = indexMode | GblPageMode;
  PageWord = int32_t(uint32_t(PageKind) << 28 | uint32_t(page));
  PageCodeOffset = VMPosToOffset(VMJumpPc);
  if (!(pageMode & kPageNoHistory) && HistoryList.count < kHistoryMax) {
    HistoryList.entries[HistoryList.count] = PageWord;
    HistoryList.choices[HistoryList.count] = 255;
    ++HistoryList.count;
  }
  SnapTake(pageMode);
  return c;
}

}  // namespace

void PageBindCommands() { CmdBindRun("IPageStart", IPageStart); }

void PageStateReset() {
  std::memset(&HistoryList, 0, sizeof HistoryList);
  PageWord = -1;
  PageCodeOffset = 0;
  PageKind = 0;
  GblPageMode = 0;
}
