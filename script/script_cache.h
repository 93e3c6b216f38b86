// The script cache: 63 slots of loaded scripts in most-recently-used order.
// A loaded script's id is its negative slot number (-1 to -63); 0 is none.
#pragma once

#include <cstdint>

#include "script/code_index.h"
#include "script/script_image.h"

constexpr int kScrSlotCount = 63;
constexpr int kScrNameMax = 260;  // name buffers, the NUL included
constexpr int kScrLabelBuckets = 4096;

// A chained name table (labels of a script, the global symbol table).
struct ScrHashEntry {
  int32_t next;        // next entry of the bucket, -1 = end
  int32_t length;      // identifier length of the name
  const char* name;    // not owned
  int32_t value;
};

struct ScrHashTbl {
  ScrHashEntry* entries = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  int32_t* buckets = nullptr;  // head entry per bucket, -1 = empty
  int32_t bucketCount = 0;
};

int ScrHashInit(ScrHashTbl* table, int capacity, int bucketCount);  // 1, or 0 on no memory
int ScrHashAdd(ScrHashTbl* table, const char* name, int32_t value); // 1, or 0 when missing or full
// Value of the latest entry whose identifier equals the `length` bytes at
// name (letter case ignored); 1 when found.
int ScrHashFind(const ScrHashTbl* table, const char* name, int length, int32_t* value);
void ScrHashFree(ScrHashTbl* table);
// The bucket of an identifier: ScrHash over its bytes with ASCII letters
// folded, so that names differing in letter case share a bucket.
uint32_t ScrHashFolded(const char* bytes, int length);

struct ScrSlot {
  char fileName[kScrNameMax];    // file-name part, cut at its first '.'; empty = free
  char loadedName[kScrNameMax];  // the name the script was loaded by
  char* source;                  // source text (NUL-terminated), or null
  int32_t sourceLength;
  uint8_t* image;                // the whole compiled image, or null
  uint32_t imageSize;
  ScrImageView view;             // pool, labels, blocks and code inside the image
  ScrHashTbl labelHash;          // label name -> VMPos
  ScrCodeIndex index;            // built beside the image when it is attached
  uint32_t imageStamp;           // differs for every image ever attached: what was worked out from one is known stale
};

// Slot of a script id (-1 to -63), or null for any other id.
ScrSlot* ScrSlotGet(int id);
// Slot of an id whose script is loaded (has its code), or null.
ScrSlot* ScrSlotLoaded(int id);
VMInsn ScrCell(const ScrSlot* slot, VMPos pos);  // pos must lie inside the code

extern int32_t ScrCacheMru[kScrSlotCount + 1];  // slot numbers, most recent first, 0 ends

int ScrSlotFind(const char* name);                // id of the loaded script of that name, or 0
int ScrSlotRegister(int id, const char* name);    // id (0 = lowest free slot); the slot to the front
// The id again, the slot to the front, when id is still loaded by exactly
// that name (what ScrLoad(name) would find, without a lookup); else 0.
int ScrSlotTouch(int id, const char* name);
// The id of a loaded script whose loaded name begins with the length bytes
// at cut (what a fixed name field keeps of a longer name): the hinted slot
// when it does, else the one slot that does; 0 when none or several do.
int ScrSlotFindCut(int hint, const char* cut, int length);
int ScrSlotEvictable();                           // 0 while a slot is free; else the LRU script no task runs
int ScrSlotFree(int id);                          // id, or 0 outside -1..-63
// Gives a registered slot its image (std::malloc; the slot owns it from here
// on, also on failure) and builds the label hash; 1, or 0 when the image is
// not whole.
int ScrSlotAttachImage(int id, uint8_t* image, uint32_t size);
// Finds or loads a script: the compiled file when it is whole, made with
// this command table and not older than the source, else the source compiled
// (and its compiled file rewritten when it compiled without errors). The id, or 0.
int ScrLoad(const char* name);
inline int ScrLoad(int /*cache: -1*/, const char* name) { return ScrLoad(name); }
inline int ScrSlotFind(int /*cache: -1*/, const char* name) { return ScrSlotFind(name); }

void ScrCacheReset();  // frees every slot (shutdown, tests)
