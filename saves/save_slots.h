// Save slots: the file names of the save sets, the slot files that hold a
// page snapshot each, and the commands that write, check and patch them.
#pragma once

#include <cstdint>

#include "saves/snapshot.h"

constexpr uint32_t kSlotFileSize = 301188;
constexpr uint32_t kSlotPlainSize = 301180;  // before the scrambler's trailer
constexpr int kSlotSnapshotOffset = 24;
constexpr int32_t kSlotGlobal = -1;          // the global file
constexpr int32_t kSlotNoFile = 0x800000;    // bit of a slot that has no file
constexpr int32_t kSlotQuick = 0xFF;
constexpr int32_t kSlotSecondSet = 0x10000;  // this and above: name set 2
constexpr int kSavePathMax = 260;            // bytes of a path buffer, the terminating 0 included

// Where the files of one kind live and how they are marked.
struct SaveNameSet {
  char folder[260];    // below the program folder; may be empty
  char prefix[260];
  char extension[4];   // without the dot
  uint8_t magic[8];
  int32_t usable;      // set 2 only after IFNameSet 2
};
extern SaveNameSet SaveNameSets[3];  // 0 global file, 1 slot files, 2 the second slot family

// The Windows SYSTEMTIME layout; month 0: the slot is empty or its file is bad.
struct SaveTime {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
static_assert(sizeof(SaveTime) == 16);
extern SaveTime SaveTimeTable[256];  // by the slot's low 8 bits

constexpr int kSlotThumbSize = 32400;
extern uint8_t SlotThumb[kSlotThumbSize];  // the thumbnail ILoadReg took from a slot file

void SaveTimeNow(SaveTime* out);  // the local time

// The path of the slot's file into out (kSavePathMax bytes) and, when magic is
// given, the set's 8-byte magic. With create the folders on the path are made.
// 0 for a slot that names no file (below -1, bit 23, set 2 before IFNameSet 2)
// or a path that does not fit.
int IFilePath(char* out, uint8_t* magic, int32_t slot, int create);

// Wrapping sum of the snapshot words of a plain slot image.
uint32_t SaveSlotChecksum(const uint8_t* image);
// Reads and checks the slot's file into buffer (kSlotFileSize bytes): size,
// scrambler trailer, checksum, magic. 1 leaves the plain image in buffer.
int SaveSlotRead(int32_t slot, uint8_t* buffer);
// Stores checksum and magic into the plain image in buffer (kSlotFileSize
// bytes), scrambles it with a new tag and writes it. 1 when written.
int SaveSlotWrite(int32_t slot, uint8_t* buffer);

int32_t ISaveNone();  // the save to the no-file slot: writes nothing, -1

void SaveSlotsReset();  // name sets to their defaults, times and thumbnail cleared (tests)
void SaveBindCommands();  // the slot and global commands

struct ArgCursor;
ArgCursor* IFNameSet(ArgCursor* cursor);
ArgCursor* IFileChk(ArgCursor* cursor);
ArgCursor* ISave(ArgCursor* cursor);
ArgCursor* ILoadReg(ArgCursor* cursor);
ArgCursor* IChgSaveReg(ArgCursor* cursor);
ArgCursor* ISaveChgReg(ArgCursor* cursor);
