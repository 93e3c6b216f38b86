// The keyframe animator of composed character pictures: 20 run slots, each
// playing a list of up to eight numbered step records against the target a
// binding names (a character, a block of registers or a character's local
// variables). Stand pictures of the message text are its main users.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/command_table.h"

constexpr int kAutoDBSlots = 20;
constexpr int kAutoDBBindings = 1000;
constexpr int kAutoDBRecords = 10000;
constexpr int kAutoDBParams = 16;
constexpr int kAutoDBSteps = 8;
constexpr int kAutoDBFadeChr = 1493;   // the cross-fade's character
constexpr int kAutoDBFadeSurf = 993;   // and its captured screen

// Slot state word.
constexpr uint32_t kAutoDBRunning = 0x80000000u;
constexpr uint32_t kAutoDBBegun = 0x40000000u;
constexpr uint32_t kAutoDBFinish = 0x20000000u;
constexpr uint32_t kAutoDBFast = 0x400u;
constexpr uint32_t kAutoDBCapture = 0x2u;
constexpr uint32_t kAutoDBResolve = 0x1u;

// Flag word p0 of a step record.
constexpr int32_t kAutoDBHold = 0x1;
constexpr int32_t kAutoDBWrap = 0x2;
constexpr int32_t kAutoDBEndOnAction = 0x1000000;
constexpr int32_t kAutoDBEndOnSkip = 0x2000000;
constexpr int32_t kAutoDBEndWithoutEffects = 0x4000000;
constexpr int32_t kAutoDBShowEnd = 0x10000000;

struct AutoDBRec {
  int32_t op;
  int32_t p[kAutoDBParams];  // p[0] is the flag word
};
static_assert(sizeof(AutoDBRec) == 17 * 4);

struct AutoDBBind {
  int32_t kind;  // 0 registers, 0x10 a character, 0x11 a character's local variables
  int32_t index;
};

struct AutoDBSlot {
  int32_t binding;
  int32_t records[kAutoDBSteps];  // the first negative one ends the list
  int32_t step;
  int32_t lengths[kAutoDBSteps];
  int32_t counter;
  int32_t from[4];       // x, y, z, priority in perspective space
  float fromScale[2];
  int32_t unused25[2];
  uint32_t state;
  int32_t dest[5];       // focal length, x, y, z, priority
  int32_t unused33[2];
};
static_assert(sizeof(AutoDBSlot) == 35 * 4);

// Stored blocks of the page snapshot: the 20 slots, bindings 0-19 and records
// 0-19, each as little-endian words in field order.
constexpr size_t kAutoDBSlotBytes = kAutoDBSlots * sizeof(AutoDBSlot);        // 2,800
constexpr size_t kAutoDBBindBytes = kAutoDBSlots * sizeof(AutoDBBind);        // 160
constexpr size_t kAutoDBRecBytes = kAutoDBSlots * sizeof(AutoDBRec);          // 1,360
constexpr size_t kAutoDBSnapshotBytes = kAutoDBSlotBytes + kAutoDBBindBytes + kAutoDBRecBytes;

int32_t AutoDBUpdate(int32_t step, int32_t slot);  // slot -1 = every running slot

int32_t AutoDBStart(int32_t binding, const int32_t records[kAutoDBSteps], const int32_t lengths[kAutoDBSteps]);  // 1/0
int32_t AutoDBStop(int32_t slot);                                      // zero the slot; 0 outside 0-19
int32_t AutoDBSetBind(int32_t i, int32_t kind, int32_t index);         // 1, 0 outside 0-999
int32_t AutoDBGetBind(int32_t out[2], int32_t i);                      // 1, 0 outside 0-999 or null out
int32_t AutoDBSetStep(int32_t n, int32_t op, const int32_t params[kAutoDBParams]);  // 1, 0 outside 0-9,999
int32_t AutoDBGetStep(int32_t out[17], int32_t n);                     // 1, 0 outside 0-9,999 or null out
int32_t AutoDBClear();                                                 // zero every table and view
int32_t AutoDBReset();                                                 // the same
int32_t AutoDBMarkAll();                                               // resolve and capture every running slot

// The slot state word that MsgOut, the stand escapes and the load read and set.
uint32_t AutoDBSlotState(int32_t slot);              // 0 outside 0-19
void AutoDBSetSlotState(int32_t slot, uint32_t bits);  // state OR bits; nothing outside 0-19
const AutoDBSlot* AutoDBSlotOf(int32_t slot);        // the slot, or null outside 0-19
const AutoDBRec* AutoDBRecOf(int32_t n);             // the record, or null outside 0-9,999
// A running slot whose list holds no hold step (up to its first negative
// record) is asked to finish: what MsgOut does after instant text.
void AutoDBFinishUnheld();
// What the load does: each running slot finishes unless its list up to the
// first hold step ends in a negative record number.
void AutoDBFinishForLoad();

// Stand parameters and starts (AutoDBCtrl 0x400 and 0x401): codes field x 100
// + value set parameters of record k (99 = -1); t >= 0 starts binding k + 50.
// -1 for k outside 0-19, else 1.
int32_t AutoDBStandStart(int32_t t, int32_t k, const int32_t* codes, int count);
int32_t AutoDBStandChange(int32_t t, int32_t k, const int32_t* codes, int count);

// Stored form for the page snapshot. Write gives 1, or 0 when size is short.
// Read checks the whole block into a staging copy first (size, step indexes,
// binding and record numbers of running slots) and installs it only when all
// is sound, marking every running slot to resolve again: 1, or 0 with nothing
// changed.
int32_t AutoDBSnapshotWrite(uint8_t* out, size_t size);
int32_t AutoDBSnapshotRead(const uint8_t* in, size_t size);
// The same as the page snapshot's codec of its kAutoDBSnapshotBytes: check
// decodes the block into a staging copy and says whether it can be taken,
// load installs it (a block check refused changes nothing).
void AutoDBSnapStore(uint8_t* out);
int AutoDBSnapCheck(const uint8_t* in);
void AutoDBSnapLoad(const uint8_t* in);

ArgCursor* AutoDBCtrlRun(ArgCursor* cursor);
void AutoDBBindCommands();
