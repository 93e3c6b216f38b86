// The pool of numbered table slots shared by palettes, maps, lookup,
// division and raster tables and the data tables, with the lookup, division
// and raster tables and their script commands.
//
// A slot does not record which kind of table it holds; each reader takes the
// block as the kind it expects and must not read past its byte size. Blocks
// come from the C heap (calloc/realloc) and the pool releases them with free.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int kGfxTableSlots = 32;

struct TblSlot {
  uint32_t byteSize;  // 0 = no table
  uint8_t* block;     // the table's heap block, owned by the pool; null = none
};

extern TblSlot GfxTablePool[kGfxTableSlots];

// Tables are refused beyond this size.
constexpr uint32_t kTblMaxBytes = 1u << 30;

constexpr int kLTblColumns = 8;       // values per lookup-table row
constexpr int kLTblRowBytes = 32;
constexpr int kLTblGrowRows = 4096;   // the file reader grows its block by this many rows
constexpr int kPDiv16HeaderBytes = 4;
constexpr int kPDiv16NodeBytes = 4;   // i16 dx, i16 dy
constexpr int kRstExLineBytes = 6;    // i16 dx, i16 dy, i16 key

// The slot of a table number, or null outside 0-31.
TblSlot* TblSlotGet(int32_t table);
// Releases the slot's block and empties the slot; 0 when the number is outside the pool.
int TblSlotFree(int32_t table);
// Releases the slot's block and gives it a zero-filled block of `size` bytes.
// A size of 0, or beyond kTblMaxBytes, or a failed allocation leaves the slot
// empty. Returns the block or null.
uint8_t* TblSlotAlloc(int32_t table, int64_t size);

uint8_t* LTblAllocCore(int32_t table, int32_t rows);                       // rows x 32 bytes
uint8_t* PDiv16AllocCore(int32_t table, int32_t width, int32_t height);    // header and width x height nodes
uint8_t* RstExAllocCore(int32_t table, int32_t lines);                     // lines x 6 bytes

// Reads a lookup table from a text file of the "Dat" kind into the slot;
// returns the number of rows, or -1 when the file cannot be read (the slot
// then keeps what it held).
int32_t LTblLoadCore(int32_t table, const char* file);
// Parses lookup-table text (NUL or `size` ends it) into a new heap block of
// rows x 32 bytes (null for no rows; free with std::free); the row count into *rows.
uint8_t* LTblParse(const char* text, uint32_t size, int32_t* rows);

// Writes node (x, y) of a division map: mode 16 polar (g an angle in 1/65536
// turns, r a length), mode 32 the offset (a, b) turned by g and lengthened by
// r, any other mode dx = a, dy = b. 0 when the node lies outside the table.
int PDiv16SetCore(int32_t table, int32_t x, int32_t y, int32_t mode, int32_t a, int32_t b, int32_t g, int32_t r);

// The run handlers.
ArgCursor* LTblAlloc(ArgCursor* cursor);
ArgCursor* LTblLoad(ArgCursor* cursor);
ArgCursor* LTblSet(ArgCursor* cursor);
ArgCursor* LTblSet2(ArgCursor* cursor);
ArgCursor* PDiv16Alloc(ArgCursor* cursor);
ArgCursor* PDiv16Get(ArgCursor* cursor);
ArgCursor* PDiv16Set(ArgCursor* cursor);
ArgCursor* RstExAlloc(ArgCursor* cursor);
ArgCursor* RstExFree(ArgCursor* cursor);  // also LTblFree and PDiv16Free
ArgCursor* RstExGet(ArgCursor* cursor);
ArgCursor* RstExSet(ArgCursor* cursor);

void TablesBindCommands();  // binds the handlers above
void TablesReset();         // frees every slot (tests)
