// The page state that the read-state and history module keeps: the open
// page, where its page start lies, and the history list of pages read.
#pragma once

#include <cstdint>

constexpr int kHistoryMax = 8000;

struct HistoryListRec {
  int32_t entries[kHistoryMax];  // page words
  uint8_t choices[kHistoryMax];  // option chosen on that page, 255 none
  int32_t count;
};
extern HistoryListRec HistoryList;
extern int32_t PageWord;          // kind in the top 4 bits, page number below; -1 no page open
extern uint32_t PageCodeOffset;   // byte offset of the open page's page start in its script's code
extern int32_t PageKind;          // 0-15; set by the \PageKind( escape (text/layout_escapes.cpp)
extern uint32_t GblPageMode;      // OR-ed into every page's mode word

void PageBindCommands();  // the page start
void PageStateReset();    // no page open, empty history (tests)
