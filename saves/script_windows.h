// Script-built windows and controls: up to 64 windows of up to 64 controls,
// each control one character whose picture follows the control's state and
// whose pixels are hit-tested against the cursor every frame. Bindings turn
// action bits into small built-in events; scripts poll or wait on the status
// bits through MenuCtrl, which also drives the cursor along a path and can
// replace the windows' input by generated key pulses.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int kGuiWindowCount = 64;
constexpr int kGuiControlCount = 64;
constexpr int kGuiControlFields = 499;
constexpr int kGuiWindowFields = 32221;
constexpr int kGuiControlBase = 285;  // control c starts at field 285 + 499c
static_assert(kGuiControlBase + kGuiControlCount * kGuiControlFields == kGuiWindowFields);

// Window fields (scripts address them by number).
enum : int {
  kGuiWinNumber = 0,
  kGuiWinTag = 1,
  kGuiWinName = 2,      // 2-9: 31 bytes and a zero
  kGuiWinText = 10,     // 10-73: 255 bytes and a zero
  kGuiWinFlags = 75,
  kGuiWinUser = 77,     // 77-80
  kGuiWinStatus = 81,
  kGuiWinChr = 92,
  kGuiWinScripts = 93,  // 93-156: 8 script names of 32 bytes
  kGuiWinLabels = 157,  // 157-284: 8 labels of 64 bytes
};
constexpr int kGuiScriptNameBytes = 32;
constexpr int kGuiLabelBytes = 64;
constexpr int kGuiScriptSlots = 8;

// Window flag bits (field 75).
enum : uint32_t {
  kGuiWinInUse = 1u << 0,
  kGuiWinInput = 1u << 1,
  kGuiWinBlocked = 1u << 5,
  kGuiWinLockMask = 0xFu << 8,
  kGuiWinCallSlotMask = 0xFu << 16,
  kGuiWinRestoreReq = 1u << 21,
  kGuiWinHideReq = 1u << 22,
  kGuiWinCallReq = 1u << 23,
  kGuiWinActive = 1u << 24,
  kGuiWinSuspended = 1u << 28,
};
constexpr uint32_t kGuiHidden = 1u << 22;  // window and control status bit

// Control fields, relative to the control's first field.
enum : int {
  kGuiCtlNumber = 0,
  kGuiCtlKind = 1,
  kGuiCtlName = 2,    // 2-9
  kGuiCtlText = 10,   // 10-73
  kGuiCtlFlags = 74,
  kGuiCtlLink = 75,
  kGuiCtlNavGroup = 76,  // 76-79: group, key 1, key 2, key 3
  kGuiCtlValue1 = 80,    // 80-83: values 1-4
  kGuiCtlStatus = 84,
  kGuiCtlValue5 = 85,    // 85-87: values 5-7
  kGuiCtlHit = 88,       // value 8: this frame's hit colour
  kGuiCtlPrevValue5 = 89,  // 89-92: fields 85-88 of the previous frame
  kGuiCtlChr = 109,
  kGuiCtlCellSurf = 110,
  kGuiCtlAnim = 111,       // 8 rows x 8 entries {cell, spare, duration, step}
  kGuiCtlAnimEntry = 367,
  kGuiCtlAnimTimer = 368,
  kGuiCtlHitSurf = 369,
  kGuiCtlHitCell = 370,
  kGuiCtlBindings = 371,   // 32 bindings of 4 fields; binding i reacts to action bit i
};

// Control flag bits (field 74).
enum : uint32_t {
  kGuiCtlInUse = 1u << 0,
  kGuiCtlInput = 1u << 1,
  kGuiCtlBlocked = 1u << 5,
  kGuiCtlCopyLow = 1u << 8,
  kGuiCtlCopyMid = 1u << 9,
  kGuiCtlCopyHigh = 1u << 10,
  kGuiCtlCursorOffset = 1u << 11,
  kGuiCtlHitAll = 1u << 12,
  kGuiCtlHitStops = 1u << 13,
  kGuiCtlSoundOk = 1u << 16,
  kGuiCtlSoundCancel = 1u << 17,
  kGuiCtlSoundMove = 1u << 18,
  kGuiCtlPressable = 1u << 24,
  kGuiCtlPress2 = 1u << 25,
  kGuiCtlPress3 = 1u << 26,
  kGuiCtlLinked = 1u << 27,
  kGuiCtlNotPressable = 1u << 28,
  kGuiCtlLinkPrevHover = 1u << 30,
  kGuiCtlLinkAnim = 1u << 31,
};

// Control status bits (field 84).
enum : uint32_t {
  kGuiDecided = 1u << 0,
  kGuiCancelled = 1u << 1,
  kGuiValueHitChanged = 1u << 2,  // one of values 5-8 changed (kept until the script clears it)
  kGuiValueChanged = 1u << 3,     // one of values 1-4 changed
  kGuiPressShift = 24,            // bits 24-25: press state 0-3
  kGuiHovered = 1u << 28,
};

// The interface sounds (loaded by start-up into these channels).
constexpr int kGuiSoundMoveChannel = 31;
constexpr int kGuiSoundOkChannel = 30;
constexpr int kGuiSoundCancelChannel = 29;

struct GuiCursorMove {
  int32_t drive;        // 0/1
  int32_t override;     // 0/1: the windows read generated pulses instead of the input
  uint32_t mode;        // low half the mode (1, 2, 4, 16), high half its done bits
  int32_t startX, startY;
  int32_t targetX, targetY;
  int32_t step;
  int32_t count;        // step count (modes 1, 2, 4) or speed in pixels per frame (16)
  int32_t x, y;         // the driven position
};

constexpr int kGuiPulseGens = 16;
struct GuiPulseGen {
  int32_t tick, phase, count;
  int32_t duration[6];
};
struct GuiPulseState {
  GuiPulseGen gen[kGuiPulseGens];
  int32_t target[kGuiPulseGens];  // action bits (0-8) or an input code (10-15)
  uint32_t control;               // bits 0-15 enable, 16-31 finished
};

extern GuiCursorMove GuiCursor;
extern GuiPulseState GuiPulses;

// Window w's fields (0-63), or null; control c's first field (0-63), or null.
int32_t* GuiWindowFields(int32_t w);
int32_t* GuiControlFields(int32_t w, int32_t c);

// One sub-command on window w with its integer and string operands; the
// result that MenuCtrl stores. *wait becomes 1 when a waiting sub-command
// must run again next frame.
int32_t GuiWinOp(int32_t w, int32_t sub, const int32_t* ints, const char* text, int32_t* wait);
// Runs event code on control c of window w with its argument words (count
// of them readable; further words read as 0); 1 when the code is one of the
// events. *used (may be null) grows by the argument words taken.
int32_t GuiCtlEvent(int32_t w, int32_t c, int32_t code, const int32_t* args, int32_t count, int32_t* used);

void GuiFrame();  // one frame of the script windows

ArgCursor* MenuCtrl(ArgCursor* cursor);
void GuiBindCommands();  // binds MenuCtrl into the command table
void GuiReset();         // windows, cursor move, pulses and the input copy to zero (tests)
