// The file table: game files the scripts register under numbers of their
// choosing, so saves can name files by small numbers; and the page index,
// which says for each page number which script holds it, where its page
// start lies in that script's code and the page's mode word.
#pragma once

#include <cstdint>

#include "saves/global_save.h"  // kPageCount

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

constexpr uint32_t kPageInfoSize = 576008;
// Page mode bits.
constexpr uint32_t kPageContinues = 0x1;       // the page goes on with the scene of the page before
constexpr uint32_t kPageSnapKeep = 0x10000;    // the snapshot is left as it is
constexpr uint32_t kPageNoHistory = 0x20000;   // no history entry
extern uint32_t PageIndexScript[kPageCount];   // FileTable key of the script, 0 none
extern uint32_t PageIndexOffset[kPageCount];   // byte offset of the page start's first cell
extern uint32_t PageIndexMode[kPageCount];

// Reads "PageInfo" from the ScrBin folder, or rebuilds the index by scanning
// every registered script for its page starts; 1.
int IPageIndexBuild();
// The page's code position (1 + cell) in its script, or 0 for a page outside
// the index or one it has no entry for; its mode word into mode when given.
int32_t IPageCodePos(int32_t page, uint32_t* mode);
const char* IFileName(uint32_t key);  // the first used entry with that key, or null
// Whether an entry passes the mask test against eight values.
int IFilePasses(const FileTableEntry& e, uint32_t mask, const int32_t* values);
int32_t IFileMatch(uint32_t mask, const int32_t* values);         // used entries that pass
int32_t IFileFind(uint32_t mask, const int32_t* values, int32_t n);  // table index of the n-th, or -1

void FileTableBindCommands();
void FileTableReset();  // empty table and index (tests)
