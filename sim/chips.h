// Particle and 3-D chips: emitters that spawn particles every few frames, each
// particle drawn through a character of its own, moved by a three-level motion
// model and projected through the chips' camera onto the 800x600 screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/command_table.h"

constexpr int kChipCount = 4096;   // records 1-4096; 0 is never used
constexpr int kChipFields = 102;
constexpr size_t kChipRecBytes = kChipFields * 4;  // one record in a stored block

// Field numbers of a chip record.
enum ChipField : int {
  kChipSlot = 0, kChipOwner = 1, kChipSpawnKind = 2, kChipSpawnPeriod = 3, kChipSpawnTimer = 4,
  kChipSpawnCount = 5, kChipLimit = 6, kChipInitKind = 7, kChipEmitterMoveKind = 8, kChipMoveKind = 9,
  kChipChr = 10, kChipChrFirst = 11, kChipChrStep = 12, kChipChrEnd = 13,
  kChipZAt0 = 15, kChipZAtPlus1 = 18, kChipZAtMinus1 = 21,
  kChipScreenBox = 22,  // x min, x max, y min, y max
  kChipPosBox = 26,     // x min, x max, y min, y max, z min, z max
  kChipSpawnShape = 32, kChipSpawnMin = 33, kChipSpawnMax = 36,
  kChipPos = 39, kChipPosMode = 42, kChipPosBase = 43, kChipPosAngle = 46, kChipPosRadius = 49,
  kChipPosOffset = 50,
  kChipVelMode = 55, kChipVel = 56, kChipVelAngle = 59, kChipVelRadius = 62,
  kChipPosJitter = 63, kChipPosAngleJitter = 66, kChipPosRadiusJitter = 69, kChipPosDrift = 70,
  kChipAccMode = 75, kChipAcc = 76, kChipAccAngle = 79, kChipAccRadius = 82,
  kChipVelJitter = 83, kChipVelAngleJitter = 86, kChipVelRadiusJitter = 89, kChipVelDrift = 90,
  kChipSurface = 95, kChipCell = 96, kChipPhase = 100, kChipSize = 101,
};

extern int32_t ChipMode;  // 1: every projection saves the character's shown state and hides it

int32_t* ChipRecord(int32_t n);   // the 102 fields of chip n (1-4096, in use or not), or null
int32_t ChipInUse();              // records in use
int32_t ChipFreeHint();           // lowest number that may be free

int32_t ChipRecAlloc(int32_t owner);  // a free record (owner 0: an emitter of its own); 0 when full
int32_t ChipRecFree(int32_t n);       // n = 0 all, an emitter with its particles, else the particle; 1 when freed
int32_t ChipTakeChr(int32_t n);       // a free character of chip n's range, allocated; -1 when none
int32_t ChipProject(int32_t n);       // places chip n's characters; the depth x 65536 of the first
void ChipResetView();                 // whole-screen viewport, far 5000, field of view 1.0
void ChipStep();                      // one frame of every emitter and particle

// Stored form of one record (the page snapshot keeps the first emitter):
// 102 little-endian words in field order.
void ChipRecEncode(const int32_t fields[kChipFields], uint8_t out[kChipRecBytes]);
void ChipRecDecode(const uint8_t in[kChipRecBytes], int32_t fields[kChipFields]);
int32_t ChipFirstEmitter();  // lowest number whose owner is itself, or 0
// The first emitter's 408 bytes, or zeros when there is none; 0 when size is short.
int32_t ChipSnapshotWrite(uint8_t* out, size_t size);
// Re-creates a stored emitter: nothing when its owner word is below 1; else a
// new record with the stored words, its slot and owner its own number, the
// view reset and as many steps as its limit word says (at most 4096). 1 when an
// emitter was made, 0 for nothing to make, -1 for a block of the wrong size or
// no free record.
int32_t ChipSnapshotRestore(const uint8_t* in, size_t size);
// The same as the page snapshot's codec of its kChipRecBytes (check takes
// every block; load re-creates the emitter after the load freed every chip).
void ChipSnapStore(uint8_t* out);
int ChipSnapCheck(const uint8_t* in);
void ChipSnapLoad(const uint8_t* in);

ArgCursor* ChipModeRun(ArgCursor* cursor);
ArgCursor* ChipAllocRun(ArgCursor* cursor);
ArgCursor* ChipPrmRun(ArgCursor* cursor);
ArgCursor* ChipDelRun(ArgCursor* cursor);
ArgCursor* ChipUpdateRun(ArgCursor* cursor);
void ChipBindCommands();

void ChipReset();  // every record free, hint 1, mode 0 (tests; leaves characters alone)
