// The backlog window: the lines of earlier text that the scripts feed in,
// the sixteen parts (scroll bar, range indicator, close, scroll and voice
// buttons, the highlight of a line's voice button) tied to characters the
// scripts made, and the per-frame input step that turns the mouse and keys
// into button states and one status word. Re-typing an old page is IMsgDisp's.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int kBacklogLines = 256;
constexpr int kBacklogLineText = 1024;  // 1,023 bytes and the terminating zero
constexpr int kBacklogParts = 16;

// Numbers 0-7 of a line: voice slot (negative none), speaking character,
// two of the scripts', the voice button's x, y, width and height.
struct BacklogLineRec {
  char text[4][kBacklogLineText];
  int32_t n[16];
};
extern BacklogLineRec BacklogLine[kBacklogLines];
extern int32_t BacklogLineCount;

// Words 0 flags, 1 character (negative none), 2 source surface, 3 first
// cell, 4 hit or bar surface, 5 hit or bar cell; 6-15 the scripts'.
struct BacklogPartRec {
  int32_t w[16];
};
extern BacklogPartRec BacklogPart[kBacklogParts];

enum BacklogPartRole : int {
  kBacklogBar = 0, kBacklogRange = 1, kBacklogClose = 2, kBacklogVoice = 3,
  kBacklogUp = 4, kBacklogDown = 5, kBacklogHighlight = 6,
};
constexpr uint32_t kPartLaidOut = 0x1, kPartShown = 0x10, kPartTakesSource = 0x20, kPartHit = 0x100,
                   kPartHitOther = 0x200, kPartHitPixel = 0x400, kPartHitSource = 0x800,
                   kPartBlocksVoice = 0x1000, kPartVoiceAnyState = 0x2000;

// Button states.
enum BacklogButton : int32_t { kButtonOff = 0, kButtonNormal = 1, kButtonHover = 2, kButtonActive = 3, kButtonActiveHover = 4 };
extern int32_t BacklogPartState[kBacklogParts];
extern int32_t BacklogLineState[kBacklogLines];
extern int32_t BacklogHighlight;  // line + 1 of the highlighted voice button, 0 none

// Status bits of HistoryCtrl's register.
constexpr uint32_t kBacklogLaidOut = 0x1, kBacklogShownBit = 0x2, kBacklogClosed = 0x10000,
                   kBacklogVoiceChosen = 0x20000, kBacklogLineVoice = 0x40000, kBacklogScrolled = 0x40000000,
                   kBacklogChanged = 0x80000000;

ArgCursor* HistoryCtrl(ArgCursor* cursor);
void BacklogBindCommands();
void BacklogReset();  // no lines, parts or states (tests)
