// Tasks and the frame scheduler. Every character record is a sprite and a
// script task at once; record 1500 is the main task. The characters whose
// scripts run are on the run list, in start order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/interpreter.h"
#include "script/script_image.h"

constexpr int kChrCount = 1501;  // 0-1499 characters, 1500 the main task
constexpr int kChrMain = 1500;
constexpr int kRunListMax = 50;
constexpr int kCallStackCount = 51;  // one per run-list position, 50 for the main task
constexpr int kCallStackDepth = 32;
constexpr int kChrScriptNameMax = 32;  // bytes, the NUL included
constexpr int kForceJumpCount = 8;

// 62 32-bit fields; saves store the record whole, so the positions are fixed.
struct ChrRec {
  int32_t dstSurf;       // 0: surface drawn into (1001 = the current page)
  uint32_t outMask;      // 1
  uint32_t inMask;       // 2
  int32_t srcSurf;       // 3
  uint32_t drawBits;     // 4
  int32_t baseChr;       // 5
  int32_t x, y;          // 6, 7
  int32_t z;             // 8
  int32_t priority;      // 9
  float zoom;            // 10
  int32_t srcX, srcY, srcW, srcH;  // 11-14
  int32_t originX, originY;        // 15, 16
  float scaleX, scaleY, scaleZ;    // 17-19
  uint32_t spare[3];     // 20-22
  int32_t shown;         // 23
  int32_t changed;       // 24
  int32_t effect;        // 25
  int32_t prmRec;        // 26
  int32_t clipIndex;     // 27
  int32_t brightness;    // 28
  int32_t level;         // 29
  int32_t blendMode;     // 30
  uint32_t toneColour;   // 31
  uint32_t colourKey;    // 32
  int32_t work[4];       // 33-36
  uint32_t spare2[2];    // 37, 38
  char scriptName[kChrScriptNameMax];  // 39-46: file name of the task's script
  int32_t scriptId;      // 47: its cache id, 0 = none
  VMPos codePos;         // 48: where the task goes on, 0 = none
  int32_t taskSpare;     // 49
  int32_t textPos;       // 50: the message run being typed (an offset; 0 = none)
  int32_t msgWin;        // 51: message window bound to the task
  int32_t waitMs;        // 52: wait counter in milliseconds
  int32_t loopTarget;    // 53: byte offset of the Loop label from the code start, 0 = none
  int32_t loopCount;     // 54
  int32_t showDepth;     // 55
  int32_t showStack[3];  // 56-58
  uint32_t unused59;     // 59
  int32_t kind;          // 60: 0 normal, 2 overlay, 3 overlay following followChr
  int32_t followChr;     // 61
};
static_assert(sizeof(ChrRec) == 248);
static_assert(offsetof(ChrRec, zoom) == 10 * 4);
static_assert(offsetof(ChrRec, shown) == 23 * 4);
static_assert(offsetof(ChrRec, work) == 33 * 4);
static_assert(offsetof(ChrRec, scriptName) == 39 * 4);
static_assert(offsetof(ChrRec, scriptId) == 47 * 4);
static_assert(offsetof(ChrRec, codePos) == 48 * 4);
static_assert(offsetof(ChrRec, waitMs) == 52 * 4);
static_assert(offsetof(ChrRec, showDepth) == 55 * 4);
static_assert(offsetof(ChrRec, followChr) == 61 * 4);

extern ChrRec* ChrTable[kChrCount];  // null = no record

// The guarded character lookup of the run handlers: a drawable character's
// record (0-1499), or null for a number outside the table or a free record.
inline ChrRec* ChrSprite(int32_t chr) { return chr >= 0 && chr < kChrMain ? ChrTable[chr] : nullptr; }
// The same for a handler with the seek guard: also null while a page is
// replayed in seek mode and the running task is the seeking one.
inline ChrRec* ChrSpriteUnlessSeeking(int32_t chr) { return VMSeekGuard() ? nullptr : ChrSprite(chr); }

extern int32_t RunList[kRunListMax];  // character numbers, in start order
extern int32_t RunListCount;

// A return entry: the calling script's name and the byte offset of the
// return position from the start of its code. Saved whole in snapshots.
struct CallStackEntry {
  char scriptName[kChrScriptNameMax];
  uint32_t offset;
};
static_assert(sizeof(CallStackEntry) == 36);
extern CallStackEntry CallStack[kCallStackCount][kCallStackDepth];
extern uint32_t CallStackDepth[kCallStackCount];
int TaskStackIndex(int task);  // the task's run-list position, or 50 when it is not listed

// The running task, set by VMframe before each task runs.
extern int32_t CurTask;      // task number, 1500 = the main task
extern ChrRec* CurChr;       // its record
extern int32_t CurScriptId;  // the script it runs; jumps and calls change it
inline int32_t& CurTaskChr = CurTask;

// Raised forced-jump bits and the posted load request (slot | 0x1000000).
extern uint32_t VMPendingWord;
constexpr uint32_t kPendingLoad = 0x1000000;
constexpr uint32_t kPendingSysRequest = 0x2000000;

struct ForceJumpEvent {
  int32_t task;        // always 1500
  uint32_t mask;
  int32_t unread[9];   // stored, read by nothing
  char file[260];
  char label[256];
};
extern ForceJumpEvent ForceJumpEvt[kForceJumpCount];

struct ScrHashTbl;
extern ScrHashTbl ScrSymbolTable;  // the compiler's global symbol table (stays empty)

int32_t VMInit();                         // symbol table, main task record, handlers, fonts
int32_t VMstartMain(const char* script);  // main task at the script's first label; 0 when it cannot load
int32_t VMframe();                        // one logic frame of every task; 1 when the program must end
int32_t VMShutdown();

ChrRec* ChrAlloc(int n);  // frees n, then a new record with the drawing defaults; null on failure
void ChrFree(int n);      // stops its script, frees the record
// Starts character n's script at a position of the script CurScriptId (its
// run-list entry kept or appended, its call stack emptied).
void ChrStartScript(int n, const char* scriptName, VMPos pos);
// Loads file (extension cut, ".qvs" added) and starts n at its label;
// returns the position or 0 (messages when report is set).
VMPos ChrStartScriptExt(int n, const char* file, const char* label, int report);
void ChrStopScript(int n);  // n = -1: every character 0-1499

void TasksReset();  // frees every record, empties the run list, stacks and events (tests)
