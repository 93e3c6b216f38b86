// Data tables: arrays of fixed-size records with up to 1024 dimensions, kept
// as one block in a slot of the shared table pool, allocated empty or loaded
// from "Dat" text files, and the script command FreeDBCtrl over them.
//
// TblBlock, the contents of a data-table slot, as 32-bit words:
//   0 kind (stored, never interpreted), 1 record size in bytes (a multiple
//   of 4), 2 number of dimensions d, 3 .. 2+d the dimension sizes, then the
//   records, the first index varying fastest.
// Blocks sit in the pool beside palettes and maps, so every reader checks the
// header against the slot's byte size before it trusts it.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int kTblMaxDims = 1024;     // dimension sizes or indices read
constexpr int kTblMaxFields = 1024;   // field entries of a field list
constexpr int kTblHeaderWords = 3;    // kind, record size, d
constexpr int kTblGrowRecords = 4096; // the loader's record store grows by this many
constexpr int kTblFileNameSize = 260;
constexpr int kTblFieldListSize = 4096;

// Field kinds of a field list.
constexpr int32_t kTblFieldInt = 0;
constexpr int32_t kTblFieldFloat = 1;
constexpr int32_t kTblFieldString = 2;

struct TblField {
  int32_t kind;    // kTblFieldInt, kTblFieldFloat or kTblFieldString
  int32_t words;   // size in 32-bit words
  int32_t offset;  // word offset within the record
  int32_t bytes;   // a string field's byte count
};

// The header of a slot's block, checked against its byte size.
struct TblView {
  uint8_t* block;
  uint32_t byteSize;
  int32_t kind;
  int32_t recordBytes;
  int32_t d;
  const uint8_t* dims;  // d little-endian words
  uint8_t* records;     // first record
  int64_t recordCount;  // records that lie wholly inside the block
};
// 1 with the view filled when the slot holds a block whose header fits it.
int TblViewOf(int32_t slot, TblView* view);

// Turns field-list text into fields (at most max); the count, or -1 when the
// list defines more than max fields or a string count that is negative or
// larger than kTblMaxStringBytes.
constexpr int32_t kTblMaxStringBytes = 1 << 20;
int TblParseFields(const char* list, TblField* fields, int max);

// Releases the slot's block, raises the record size to a multiple of 4 and
// allocates a zero-filled block with the header written. Null (the slot then
// holds no block) for a negative size, count or dimension, d above 1024, or
// a block past the pool's limit.
uint8_t* TblAlloc(int32_t slot, int32_t kind, int32_t recordSize, int32_t d, const int32_t* dims);
// Releases the slot's block; the byte size stays as it was.
void TblFree(int32_t slot);
// Parses "Dat" text (size bytes; a 0 byte ends it too) into a new heap
// block (std::free it) with its header, its byte size into *byteSize.
// dims[d - 1] gets the number of entries of the last dimension. Null when
// the text holds no record or the table would pass the pool's limit.
uint8_t* TblParseText(const char* text, uint32_t size, int32_t kind, const TblField* fields, int fieldCount,
                      int32_t d, int32_t* dims, uint32_t* byteSize);
// Loads a "Dat" file into the slot; the block, or null. A missing file and a
// refused field list or dimension leave the slot as it was.
uint8_t* TblLoad(int32_t slot, const char* file, int32_t kind, const char* fieldList, int32_t d, int32_t* dims);
// Address of record (indices[0] .. indices[d-1]), or null when the slot holds
// no data table or an index lies outside its dimension; d = 0: the first record.
uint8_t* TblCell(int32_t slot, const int32_t* indices);

ArgCursor* FreeDBCtrl(ArgCursor* cursor);

void DataTablesBindCommands();  // binds FreeDBCtrl
