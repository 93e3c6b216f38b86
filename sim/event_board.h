// The event board: event kinds, places and events, the five event groups
// that events spawn into at random, age in and expire from, and the board
// display that shows the members of group 2 as animated icons on a map with
// hover, place markers and picking. All of it is driven by EvtCtrl.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int kEvtKindMax = 16;
constexpr int kEvtPlaceMax = 128;
constexpr int kEvtMax = 1024;
constexpr int kEvtNameSize = 32;  // at most 31 bytes and a 0
constexpr int kEvtAnimRows = 2;   // 0 not hovered, 1 hovered
constexpr int kEvtAnimFrames = 16;
constexpr int kEvtGroupCount = 5;
constexpr int kEvtGroupSlots = 16;
constexpr int kEvtGroupMembersMax = 15;  // the last slot always holds 0
constexpr int kEvtKindCounters = 64;
constexpr int kEvtBoardItemsMax = 64;
constexpr int kEvtIconBudget = 10;

struct EvtAnimCell {
  int32_t cell;      // cell of surface 500; negative: jump back by that many frames
  int32_t duration;  // steps; its absolute value counts
};

struct EvtKindRec {
  int32_t id;
  char name[kEvtNameSize];
  EvtAnimCell animation[kEvtAnimRows][kEvtAnimFrames];
};

struct EvtColourTest {
  int32_t divisor;
  int32_t value;  // negative: the test is skipped
};

struct EvtPlaceRec {
  int32_t id;
  char name[kEvtNameSize];
  int32_t iconX, iconY, iconZ;
  int32_t markerX, markerY;
  int32_t spare;
  EvtColourTest tests[3];  // red, green, blue
};

struct EvtRec {
  char name[kEvtNameSize];
  int32_t id;
  int32_t flagReg;    // register whose low byte enables spawning; negative: none
  int32_t group;      // low byte: the group it spawns into
  int32_t sortKey;
  int32_t placeId;
  int32_t kindId;     // also the index of the group's kind counter (0-63)
  int32_t kindLimit;  // negative: no limit
  int32_t lifetime;   // 0 or less: never expires
  int32_t tag;
  int32_t chance;     // percent per spawn tick
  int32_t boardLimit;
  int32_t weights[3];
};

struct EvtGroup {
  int32_t members[kEvtGroupSlots];  // event indices
  int32_t timers[kEvtGroupSlots];
  int32_t count;
  int32_t kindCounters[kEvtKindCounters];
};

// Kind codes of board items; the bits 0xff00 tell the kind.
constexpr int32_t kEvtItemBackground = 0x1100;
constexpr int32_t kEvtItemHitLayer = 0x1200;
constexpr int32_t kEvtItemMarkerA = 0x1300;
constexpr int32_t kEvtItemMarkerB = 0x1400;
constexpr int32_t kEvtItemIcon = 0x2100;  // + icon number

// Marker states (bits 0xff00).
constexpr int32_t kEvtMarkerIdle = 0;
constexpr int32_t kEvtMarkerMovingIn = 0x100;
constexpr int32_t kEvtMarkerArrived = 0x200;
constexpr int32_t kEvtMarkerMovingOut = 0x300;

// Eleven words, in this order also in the page snapshot.
struct EvtBoardItem {
  int32_t kindCode;
  int32_t event;       // event index of an icon, or of the place a marker shows
  int32_t kindIndex;   // position of the icon's kind
  int32_t place;       // position of the place; -1: a marker shows none
  int32_t chr;
  int32_t markerState;
  int32_t step;        // marker step, 0-8
  int32_t hover;       // 1 while pointed at; also the animation row
  int32_t lastRow;
  int32_t frame;
  int32_t tick;
};
static_assert(sizeof(EvtBoardItem) == 11 * 4);

// Fixed characters and surfaces of the board.
constexpr int kEvtBackgroundChr = 502;  // shows surface 502
constexpr int kEvtHitLayerChr = 503;    // surface 503, never shown
constexpr int kEvtMarkerAChr = 515;     // surface 510
constexpr int kEvtMarkerBChr = 516;     // surface 511
constexpr int kEvtIconChr = 520;        // + icon number; cells of surface 500
constexpr int kEvtIconSurf = 500;
constexpr int kEvtIconMaskSurf = 501;
constexpr int kEvtMarkerASurf = 510;
constexpr int kEvtMarkerBSurf = 511;

// The tables, filled from index 0 with a count each.
extern EvtKindRec EvtKinds[kEvtKindMax];
extern int32_t EvtKindCount;
extern EvtPlaceRec EvtPlaces[kEvtPlaceMax];
extern int32_t EvtPlaceCount;
extern EvtRec EvtRecs[kEvtMax];
extern int32_t EvtCount;
extern EvtGroup EvtGroups[kEvtGroupCount];
extern EvtBoardItem EvtBoardItems[kEvtBoardItemsMax];
extern int32_t EvtBoardItemCount;

// Group members (groups 0-4; each routine does nothing out of range).
int EvtGroupAppend(int32_t group, int32_t event);                  // 1 when it entered
int EvtGroupInsert(int32_t group, int32_t position, int32_t event);
void EvtGroupRemoveAt(int32_t group, int32_t position);
void EvtGroupClear(int32_t group);                                 // negative: all five
void EvtTick(int32_t seedReg, int32_t tick);                       // age, expire, spawn
void EvtSortGroups();
// Weighted three-way pick of an event's weights: 0-2, or -1. seedReg >= 0
// draws on that register's state instead of the shared generator's.
int32_t EvtWeightedPick(const int32_t weights[3], int32_t seedReg);

// The board display.
int EvtMapPosName(int32_t surface, int32_t number);  // loads "mppos%03d" at once; 1
int EvtSkipAnim();                                   // skipping, effects off or a key held
void EvtBoardBuild();
// One step of the board; returns the new state word.
int32_t EvtBoardStep(int32_t stateWord, int32_t selected);

// The event board part of the page snapshot, in its stored order: group
// members (5 x 16), counts (5), kind counters (5 x 64), timers (5 x 16), the
// 64 board items of 11 words and the item count; little-endian words.
constexpr uint32_t kEvtSnapshotBytes = 4 * (5 * 16 + 5 + 5 * 64 + 5 * 16 + 64 * 11 + 1);
static_assert(kEvtSnapshotBytes == 4760);
void EvtSnapshotWrite(uint8_t* out);  // kEvtSnapshotBytes bytes
// Checks the block (counts 0-15, member indices 0-1023, item count 0-64,
// the items' characters 0-1499)
// and only then replaces the groups and items; 0 leaves them as they were.
int EvtSnapshotRead(const uint8_t* in, uint32_t size);
// The same as the page snapshot's codec of its kEvtSnapshotBytes: check
// decodes and checks without changing anything, load installs.
void EvtSnapStore(uint8_t* out);
int EvtSnapCheck(const uint8_t* in);
void EvtSnapLoad(const uint8_t* in);
// One board item as 11 little-endian words, and back.
void EvtBoardItemWrite(const EvtBoardItem& item, uint8_t* out);
void EvtBoardItemRead(const uint8_t* in, EvtBoardItem* item);

ArgCursor* EvtCtrl(ArgCursor* cursor);

void EvtBindCommands();  // binds EvtCtrl
void EvtReset();         // tables, groups and board items to zero (tests)
