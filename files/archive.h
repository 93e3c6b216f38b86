// Packed archives (.fpk): up to 64 mounted archives whose sorted indexes the
// file layer searches in slot order, so the first slot that holds a name wins.
//
// File: "FPK\0", "0100", header size (21-280), entry count, a second word,
// a 0-terminated prefix; then entry count records of 24 bytes {flags (bit 0:
// scrambled), offset, size, 12-byte name}, sorted by name with A-Z taken as a-z.
// An entry named *.fpk is an archive inside this one, mounted into the next slots.
#pragma once

#include <cstdint>

#include "files/file.h"

constexpr int kFpkSlotCount = 64;
constexpr uint32_t kFpkHeaderMin = 21;   // the fixed fields and at least the prefix's 0
constexpr uint32_t kFpkHeaderMax = 280;
constexpr uint32_t kFpkEntrySize = 24;
constexpr uint32_t kFpkFlagScrambled = 1;

struct FpkEntry {
  uint32_t flags;
  uint32_t offset;  // in the archive file (made absolute when mounted)
  uint32_t size;
  char name[12];    // padded with 0, not terminated when all 12 bytes are used
};
static_assert(sizeof(FpkEntry) == 24, "index records are 24 bytes");

struct FpkSlot {
  char path[kFileNameMax];          // archive file, reopened for every read
  FpkEntry* index;                  // entry count records, or none for an empty slot
  uint32_t count;
  uint32_t secondWord;
  char prefix[kFileNameMax];        // lookup prefix: folder of the path, then the header's prefix
};

// FileLastError values of mounting.
enum : int32_t {
  kFpkErrorMissing = 240,
  kFpkErrorRead = 241,     // the header or index cannot be read (or the file is shorter than the index)
  kFpkErrorNoIndex = 242,  // no memory for the index, or no slot left for an inner archive
  kFpkErrorFormat = 243,   // wrong magic, version or header size, or a prefix that is too long
};

// Mounts an archive file (loose, from the program folder) into slot first and its inner
// archives, breadth-first, into the slots after it; the number of slots filled, or 0.
int FpkMount(const char* name, int searchAlt, int first);
// Reads the header and index at the handle's position into slot. 1, or 0 with 241-243.
int FpkLoadIndexA(FileHandle handle, int slot, const char* path, const char* folderPrefix, uint32_t base);
inline int FpkLoadIndex(FileHandle handle, int slot, const char* path, const char* folderPrefix, uint32_t base) {
  return FpkLoadIndexA(handle, slot, path, folderPrefix, base);
}
void FpkUnmount(int slot);  // frees the index and empties the slot
void FpkUnmountAll();
// 1 with the entry number when the slot holds path (ASCII letters without case, other bytes exactly).
int FpkFindA(const char* path, uint32_t* outEntry, int slot);
int FpkFindW(const char16_t* path, uint32_t* outEntry, int slot);
inline int FpkFind(const char* path, uint32_t* outEntry, int slot) { return FpkFindA(path, outEntry, slot); }

const FpkSlot* FpkGetSlot(int slot);  // the slot (read only), or nullptr outside 0-63
// Compares two 0-terminated names as the index is sorted: bytes unsigned, A-Z as a-z.
int FpkCompareNames(const char* a, const char* b);
// Whether two names are the same file: ASCII letters in any case, double-byte
// characters byte for byte (their trail bytes are not letters).
bool FpkSameName(const char* a, const char* b);
