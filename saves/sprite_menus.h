// Sprite menus: up to 32 items, each a character the scripts made (shown
// while the item is highlighted), companion characters that go with them and
// a hit rectangle. `Menu` runs one frame at a time: it highlights the item
// under the mouse, moves the mouse between items with the keys, plays the
// interface sounds and ends with the chosen item or a cancel in a register.
// The `Menu` tables travel with the page snapshot; the `SMenu` twin set
// (system menus) is never saved.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int kMenuItems = 32;
constexpr int kMenuCompanions = 16;

// Item status bits.
constexpr uint32_t kMenuNormal = 0x400;
constexpr uint32_t kMenuHighlighted = 0x800;
constexpr uint32_t kMenuHovered = 0x2000;      // under the mouse this frame
constexpr uint32_t kMenuNeverLit = 0x4000000;
constexpr uint32_t kMenuAlwaysLit = 0x8000000;
constexpr uint32_t kMenuDisabled = 0x40000000;  // cannot be chosen nor reached with the keys
constexpr uint32_t kMenuDefined = 0x80000000;   // set by SetMenu

// Flags of a menu run (Menu's third operand).
constexpr uint32_t kMenuSoundMove = 0x1;
constexpr uint32_t kMenuSoundOk = 0x2;
constexpr uint32_t kMenuCancelKey = 0x4;
constexpr uint32_t kMenuCancelKeySound = 0x8;
constexpr uint32_t kMenuCancelOutside = 0x10;
constexpr uint32_t kMenuCancelOutsideSound = 0x20;
constexpr uint32_t kMenuCancelMiss = 0x40;
constexpr uint32_t kMenuCancelMissSound = 0x80;
constexpr uint32_t kMenuPolling = 0x8000;

// What a menu run leaves in its register besides an item number.
constexpr int32_t kMenuCancelled = -1;
constexpr int32_t kMenuNothingYet = -2;

struct MenuTableRec {
  int32_t chr[kMenuItems];
  int32_t value[kMenuItems];  // 0: the item takes no part
  uint32_t status[kMenuItems];
  int32_t companion[kMenuCompanions];
  int32_t companionCount;
  int32_t rect[4];  // left, top, right, bottom (right and bottom outside)
  int32_t active;   // 1 from the first frame of a run until it ends
  int32_t result;   // the item under the mouse while a press is held; -1 none
};
extern MenuTableRec MenuTable;   // the Menu family's, saved with the page
extern MenuTableRec SMenuTable;  // the SMenu family's, never saved

// The Menu tables as the page snapshot stores them (532 bytes of
// little-endian words): 32 item characters, 32 values, 32 companion words (16
// used), the companion count, 32 status words, the hit rectangle.
constexpr int kMenuSnapBytes = 532;
void MenuSnapStore(uint8_t* out);
int MenuSnapCheck(const uint8_t* in);  // 1 when the stored tables can be taken
void MenuSnapLoad(const uint8_t* in);  // a checked block; a run starts afresh

ArgCursor* MenuInitRun(ArgCursor* cursor);
ArgCursor* SetMenuRun(ArgCursor* cursor);
ArgCursor* MenuCSetRun(ArgCursor* cursor);
ArgCursor* MenuCResetRun(ArgCursor* cursor);
ArgCursor* MenuStsGetRun(ArgCursor* cursor);
ArgCursor* MenuStsSetRun(ArgCursor* cursor);
ArgCursor* SetMenuRectRun(ArgCursor* cursor);
ArgCursor* MenuRun(ArgCursor* cursor);
ArgCursor* SMenuInitRun(ArgCursor* cursor);
ArgCursor* SetSMenuRun(ArgCursor* cursor);
ArgCursor* SMenuCSetRun(ArgCursor* cursor);
ArgCursor* SMenuCResetRun(ArgCursor* cursor);
ArgCursor* SMenuStsGetRun(ArgCursor* cursor);
ArgCursor* SMenuStsSetRun(ArgCursor* cursor);
ArgCursor* SMenuRun(ArgCursor* cursor);
ArgCursor* SEKWaitSetRun(ArgCursor* cursor);  // the voice-wait bits and the voice slots' channels

void MenuBindCommands();  // binds the commands above into the command table
void MenuReset();         // both table sets empty (tests)
