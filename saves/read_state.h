// Read state, history, choices and skip: what happens at the two ends of a
// page (the history step, the read bits, the one-shot stops, the page-end
// wait with skip and auto), the replay of an earlier page in seek mode for
// the backlog, and the choice commands with their per-page option masks.
// The state itself is declared in saves/page_state.h and saves/skip.h.
#pragma once

#include <cstdint>

#include "saves/global_save.h"
#include "saves/page_state.h"
#include "saves/skip.h"
#include "script/command_table.h"

// Columns of the text colour table that choice and replayed text use.
constexpr int32_t kColNormal = 0;
constexpr int32_t kColChosenBefore = 1;    // an option chosen on an earlier visit
constexpr int32_t kColMarked = 2;          // an option the scripts marked in the upper half of the mask
constexpr int32_t kColReplay = 3;          // a replayed page
constexpr int32_t kColReplayOther = 4;     // an option not chosen on the replayed page
constexpr int32_t kColReplayTarget = 5;    // the page the replay was asked for
constexpr int32_t kColTargetOther = 6;     // an option not chosen there

constexpr uint32_t kPageEndsRun = 0x2;  // index mode bit: ends the entries a revisit removes

// The choice record of a page, or null (page 0 never has one: it marks a free record).
ChoiceRec* ChoiceFind(uint32_t page);

ArgCursor* IPageStart(ArgCursor* cursor);
ArgCursor* IPageEnd(ArgCursor* cursor);
ArgCursor* IHistReset(ArgCursor* cursor);
ArgCursor* IHistCntGet(ArgCursor* cursor);
ArgCursor* IHistGet(ArgCursor* cursor);
ArgCursor* IMsgDisp(ArgCursor* cursor);
ArgCursor* IHistRewind(ArgCursor* cursor);
ArgCursor* IHistChk(ArgCursor* cursor);
ArgCursor* ISelStart(ArgCursor* cursor);
ArgCursor* ISelEnd(ArgCursor* cursor);
ArgCursor* ISelect(ArgCursor* cursor);
ArgCursor* ISelSet(ArgCursor* cursor);
ArgCursor* IGblSelSet(ArgCursor* cursor);
ArgCursor* IGblSelDel(ArgCursor* cursor);
ArgCursor* IGblPageMode(ArgCursor* cursor);
ArgCursor* ISkipGet(ArgCursor* cursor);
ArgCursor* ISkipSet(ArgCursor* cursor);
