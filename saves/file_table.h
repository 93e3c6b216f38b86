// The file table: game files the scripts register under numbers of their
// choosing, so saves can name files by small numbers.
#pragma once

#include <cstdint>

constexpr int kFileTableSize = 2048;

struct FileTableEntry {
  uint32_t key;         // registered number + 1; 0 = free
  char name[32];        // file name with extension
  uint32_t valuesA[8];
  uint32_t valuesB[8];
  char strings[4][256];
};
static_assert(sizeof(FileTableEntry) == 4 + 32 + 32 + 32 + 1024);

extern FileTableEntry FileTable[kFileTableSize];
extern int32_t FileTableCount;  // used entries
