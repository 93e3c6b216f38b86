// The page state that the read-state and history module keeps: the open
// page, where its page start lies, and the history list of pages read.
#pragma once

#include <cstdint>

constexpr int kHistoryMax = 8000;
constexpr uint8_t kNoChoice = 255;

struct HistoryListRec {
  int32_t entries[kHistoryMax];  // page words
  uint8_t choices[kHistoryMax];  // option chosen on that page, 255 none
  int32_t count;
  int32_t cursor;  // the entry IHistGet chose, or the count after an append
};
extern HistoryListRec HistoryList;
extern int32_t PageWord;          // kind in the top 4 bits, page number below; -1 no page open
extern uint32_t PageCodeOffset;   // byte offset of the open page's page start in its script's code
extern int32_t PageKind;          // 0-15; set by the \PageKind( escape (text/layout_escapes.cpp)
extern uint32_t GblPageMode;      // OR-ed into every page's mode word
extern int32_t PageReadPrev;      // read flag of the page before the current one
extern int32_t AutoAdvanceMs;     // how long the page end has waited in auto mode

constexpr int32_t kNoPage = -1;
inline int32_t PageNumberOf(int32_t word) { return int32_t(uint32_t(word) & 0xFFFFFFFu); }
inline int32_t PageKindOf(int32_t word) { return int32_t(uint32_t(word) >> 28); }
// The index mode word of the page a page word names (0 outside the index).
uint32_t PageModeOf(int32_t word);

// The history step of a page start for a page of the script registered
// under key (0: the script is not registered, no entry).
void HistoryEnter(int32_t word, uint32_t key);
// The file-table key of the running script, 0 when it is not registered.
uint32_t RunningScriptKey();

void PageBindCommands();  // the page, history, choice and skip commands
void PageStateReset();    // no page open, empty history, skip word at its start value (tests)
