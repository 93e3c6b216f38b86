// The table-slot pool and the lookup, division and raster tables.
#include "graphics/tables.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "files/file.h"
#include "files/file_kind.h"
#include "files/text_numbers.h"
#include "platform/shift_jis.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/trig.h"

// Static storage starts zeroed, so each slot begins empty. byteSize and block are set and cleared
// together, because TableBytes checks ranges against byteSize alone once it has a block.
TblSlot GfxTablePool[kGfxTableSlots];

namespace {

// Keeps the low 32 bits of a 64-bit result, so sums and products wrap without signed overflow:
// 2147483648 becomes -2147483648.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Float to 32-bit integer, truncating; out of range and NaN give 0x80000000
// as the processor's conversion does.
int32_t Trunc32(double f) {
  // The test is negated so that NaN, which fails both comparisons, is caught too; casting it would
  // be undefined. The lower bound is one below INT32_MIN because -2147483648.5 still truncates to
  // a valid integer.
  if (!(f > -2147483649.0 && f < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

int16_t Get16(const uint8_t* p) {
  uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
  return static_cast<int16_t>(v);
}
// Stores the low 16 bits, low byte first, so larger values wrap: 70000 is stored as 4464.
void Put16(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
}
int32_t Get32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void StoreReg(int32_t n, int32_t value) {
  if (int32_t* r = RegSlot(n)) *r = value;
}
int32_t ReadReg(int64_t n) {
  // A number outside the registers reads as 0, so handlers may pass unchecked ones. The 64-bit
  // parameter lets LTblSet add a column to a large register number without overflow.
  if (n < 0 || n >= kRegCount) return 0;
  return *RegSlot(static_cast<int>(n));
}

// Bytes [offset, offset + length) of a table, or null when they are not all inside it.
uint8_t* TableBytes(int32_t table, int64_t offset, int64_t length) {
  TblSlot* s = TblSlotGet(table);
  // Offsets built from script values arrive in 64 bits, so a huge row or line number cannot wrap
  // round and pass this check.
  if (!s || !s->block || offset < 0 || offset + length > int64_t{s->byteSize}) return nullptr;
  return s->block + offset;
}

uint8_t* LTblRow(int32_t table, int64_t row) { return TableBytes(table, row * kLTblRowBytes, kLTblRowBytes); }

uint8_t* PDiv16Node(int32_t table, int64_t x, int64_t y) {
  const uint8_t* head = TableBytes(table, 0, kPDiv16HeaderBytes);
  if (!head) return nullptr;
  // Sizes go up to 65535, so Get16's signed result is turned back to unsigned: a width of 40000
  // would otherwise read as -25536.
  const int64_t w = static_cast<uint16_t>(Get16(head)), h = static_cast<uint16_t>(Get16(head + 2));
  if (x < 0 || x >= w || y < 0 || y >= h) return nullptr;
  // A slot of another kind can hold bytes that look like a large header, so the node is checked
  // against the block as well. Node (3, 2) of a map 10 wide lies at 4 + (2 * 10 + 3) * 4 = 96.
  return TableBytes(table, kPDiv16HeaderBytes + (y * w + x) * kPDiv16NodeBytes, kPDiv16NodeBytes);
}

uint8_t* RstExLine(int32_t table, int64_t line) {
  return TableBytes(table, line * kRstExLineBytes, kRstExLineBytes);
}

}  // namespace

TblSlot* TblSlotGet(int32_t table) {
  if (table < 0 || table >= kGfxTableSlots) return nullptr;
  return &GfxTablePool[table];
}

int TblSlotFree(int32_t table) {
  TblSlot* s = TblSlotGet(table);
  if (!s) return 0;
  // An already empty slot still counts as success. Clearing the slot along with the release keeps
  // a later free or allocation from releasing the block twice.
  if (s->block) {
    std::free(s->block);
    *s = {0, nullptr};
  }
  return 1;
}

uint8_t* TblSlotAlloc(int32_t table, int64_t size) {
  TblSlot* s = TblSlotGet(table);
  if (!s) return nullptr;
  // The old block goes before the size is judged, so a refused request empties the slot too, and
  // pointers into the old block are dead after any call with a valid number.
  std::free(s->block);
  *s = {0, nullptr};
  if (size <= 0 || size > int64_t{kTblMaxBytes}) return nullptr;
  auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
  if (!block) return nullptr;
  *s = {static_cast<uint32_t>(size), block};
  return block;
}

uint8_t* LTblAllocCore(int32_t table, int32_t rows) { return TblSlotAlloc(table, int64_t{rows} * kLTblRowBytes); }

uint8_t* PDiv16AllocCore(int32_t table, int32_t width, int32_t height) {
  // The header holds 16-bit sizes: anything wider would not describe the block.
  if (width < 0 || width > 0xFFFF || height < 0 || height > 0xFFFF) {
    TblSlotAlloc(table, 0);
    return nullptr;
  }
  // The product needs 64 bits: 65535 x 65535 nodes exceed 32, and TblSlotAlloc then refuses the
  // size. A width or height of 0 gives a bare header whose nodes PDiv16Node all rejects.
  uint8_t* block = TblSlotAlloc(table, int64_t{width} * height * kPDiv16NodeBytes + kPDiv16HeaderBytes);
  if (block) {
    Put16(block, width);
    Put16(block + 2, height);
  }
  return block;
}

uint8_t* RstExAllocCore(int32_t table, int32_t lines) { return TblSlotAlloc(table, int64_t{lines} * kRstExLineBytes); }

// Reads values left to right into eight-column rows, with r and c as the write position. Cells a
// line leaves out repeat the row above, or are 0 in the first row: the lines "5,6" and "*,9" give
// 5 6 0 0 0 0 0 0 and 5 9 0 0 0 0 0 0.
uint8_t* LTblParse(const char* text, uint32_t size, int32_t* rowsOut) {
  const char* p = text;
  const char* end = text + size;
  if (const void* nul = std::memchr(text, 0, size)) end = static_cast<const char*>(nul);
  uint8_t* block = nullptr;
  int64_t capacity = 0, r = 0;
  int c = 0;
  auto cell = [&](int64_t row, int col) { return block + row * kLTblRowBytes + 4 * col; };
  auto previous = [&](int col) { return r > 0 ? Get32(cell(r - 1, col)) : 0; };
  // Called only with c > 0, so row r already has memory: its first value made the block grow if
  // needed.
  auto completeRow = [&] {
    for (int col = c; col < kLTblColumns; ++col) {
      const int32_t v = previous(col);
      std::memcpy(cell(r, col), &v, 4);
    }
    ++r;
    c = 0;
  };
  // Steps over a two-byte character whole, so its second byte is not taken for the start of a
  // value; the end test keeps p from passing the text.
  auto skipChar = [&] { p += (platform::IsSjisLeadByte(*p) && p + 1 < end) ? 2 : 1; };
  for (;;) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p >= end) {
      if (c > 0) completeRow();
      break;
    }
    if (p[0] == '/' && p + 1 < end && p[1] == '/') {
      while (p < end && *p != '\r' && *p != '\n') skipChar();
      continue;
    }
    // CR LF needs no special case: CR completes the row and LF then finds c at 0.
    if (*p == '\r' || *p == '\n') {
      if (c > 0) completeRow();  // at a row's start line ends add nothing
      ++p;
      continue;
    }
    int32_t v = 0;
    if (*p == '*') {
      v = previous(c);
      ++p;
    } else if (!TextReadNumber(p, end, &v)) {
      skipChar();  // a character that starts no value
      continue;
    }
    // True only at the first value of a row, so leaving the loop here never drops a half-filled
    // row. Growth is 4096 rows, or 131072 bytes, at a time.
    if (r >= capacity) {
      const int64_t grown = capacity + kLTblGrowRows;
      if (grown * kLTblRowBytes > int64_t{kTblMaxBytes}) break;
      auto* bigger = static_cast<uint8_t*>(std::realloc(block, static_cast<size_t>(grown * kLTblRowBytes)));
      if (!bigger) break;  // the rows completed so far make up the table
      block = bigger;
      std::memset(block + capacity * kLTblRowBytes, 0, kLTblGrowRows * kLTblRowBytes);
      capacity = grown;
    }
    std::memcpy(cell(r, c), &v, 4);
    // A row also ends at its eighth value without a line end, so a line of ten values fills one
    // row and puts two values in the next.
    if (++c == kLTblColumns) {
      ++r;
      c = 0;
    }
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p < end && *p == ',') ++p;
  }
  *rowsOut = static_cast<int32_t>(r);
  if (r == 0) {
    std::free(block);
    return nullptr;
  }
  // Shrinks the block to the rows in use; if that fails the larger block is still valid and is
  // returned.
  if (auto* cut = static_cast<uint8_t*>(std::realloc(block, static_cast<size_t>(r * kLTblRowBytes)))) block = cut;
  return block;
}

int32_t LTblLoadCore(int32_t table, const char* file) {
  if (!TblSlotGet(table)) return -1;
  char path[kFileNameMax];
  uint32_t info = 0;
  FileMakePath(path, sizeof path, &info, file, "Dat", 0x10100);
  uint32_t size = 0;
  uint8_t* text = FileReadAlloc(path, 1, 0, 1, &size, 0, 0);
  if (!text) return -1;
  int32_t rows = 0;
  uint8_t* block = LTblParse(reinterpret_cast<const char*>(text), size, &rows);
  FileFree(text);
  // Reached only once the file has been read, so a failed read leaves the slot alone. The old
  // block must go before the slot is overwritten or it would leak; text without rows leaves the
  // slot empty.
  TblSlotFree(table);
  if (block) GfxTablePool[table] = {static_cast<uint32_t>(rows) * kLTblRowBytes, block};
  return rows;
}

int PDiv16SetCore(int32_t table, int32_t x, int32_t y, int32_t mode, int32_t a, int32_t b, int32_t g, int32_t r) {
  uint8_t* node = PDiv16Node(table, x, y);
  if (!node) return 0;
  auto polar = [](int32_t angle, int32_t length, int32_t* dx, int32_t* dy) {
    // 32-bit products, shifted arithmetically.
    *dx = Wrap(int64_t{CosFx(angle)} * length) >> 16;
    *dy = Wrap(int64_t{SinFx(angle)} * length) >> 16;
  };
  // Modes other than 16 and 32 store a and b directly; the other two replace both offsets through
  // polar.
  int32_t dx = a, dy = b;
  if (mode == 16) {
    polar(g, r, &dx, &dy);
  } else if (mode == 32) {
    const int32_t squares = Wrap(int64_t{a} * a + int64_t{b} * b);
    // The factor is 65536 / (2 * pi), turning radians into 1/65536 turns. With a = 3, b = 4, g = 0
    // and r = 5 the direction stays and the length grows from 5 to 10.
    const int32_t angle = Wrap(int64_t{g} + Trunc32(std::atan2(double(b), double(a)) * 10430.37806021874));
    const int32_t length = Wrap(int64_t{r} + Trunc32(std::sqrt(double(squares))));
    polar(angle, length, &dx, &dy);
  }
  Put16(node, dx);
  Put16(node + 2, dy);
  return 1;
}

ArgCursor* LTblAlloc(ArgCursor* c) {
  int32_t table = 0, rows = 0;
  c = VMgetArgs(c, &table, &rows);
  LTblAllocCore(table, rows);
  return c;
}

ArgCursor* LTblLoad(ArgCursor* c) {
  int32_t table = 0, reg = -1;
  char file[kFileNameMax] = {};
  c = VMgetArgs(c, &table, VMStrArg{file, sizeof file}, &reg);
  const int32_t rows = LTblLoadCore(table, file);
  // The script gets 0 both for an unreadable file and for one without rows.
  StoreReg(reg, rows < 0 ? 0 : rows);
  return c;
}

ArgCursor* LTblSet(ArgCursor* c) {
  int32_t table = 0, row = 0, reg = 0;
  c = VMgetArgs(c, &table, &row, &reg);
  if (uint8_t* p = LTblRow(table, row)) {
    for (int col = 0; col < kLTblColumns; ++col) {
      const int32_t v = ReadReg(int64_t{reg} + col);
      std::memcpy(p + 4 * col, &v, 4);
    }
  }
  return c;
}

ArgCursor* LTblSet2(ArgCursor* c) {
  int32_t table = 0, first = 0, count = 0, column = 0, value = 0;
  c = VMgetArgs(c, &table, &first, &count, &column, &value);
  const TblSlot* s = TblSlotGet(table);
  if (!s || !s->block || column < 0 || column >= kLTblColumns) return c;
  // Rounds down to whole rows. The range is then cut to the table: first = -2 with count = 5
  // writes rows 0 to 2, and a negative count writes none.
  const int64_t rows = s->byteSize / kLTblRowBytes;
  const int64_t lo = first < 0 ? 0 : first;
  int64_t hi = int64_t{first} + count;
  if (hi > rows) hi = rows;
  for (int64_t row = lo; row < hi; ++row) std::memcpy(LTblRow(table, row) + 4 * column, &value, 4);
  return c;
}

ArgCursor* PDiv16Alloc(ArgCursor* c) {
  int32_t table = 0, width = 0, height = 0;
  c = VMgetArgs(c, &table, &width, &height);
  PDiv16AllocCore(table, width, height);
  return c;
}

ArgCursor* PDiv16Get(ArgCursor* c) {
  int32_t table = 0, x = 0, y = 0, regDx = -1, regDy = -1;
  c = VMgetArgs(c, &table, &x, &y, &regDx, &regDy);
  if (const uint8_t* node = PDiv16Node(table, x, y)) {
    StoreReg(regDx, Get16(node));
    StoreReg(regDy, Get16(node + 2));
  }
  return c;
}

ArgCursor* PDiv16Set(ArgCursor* c) {
  int32_t v[8] = {};
  c = VMgetInts(c, v);
  PDiv16SetCore(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  return c;
}

ArgCursor* RstExAlloc(ArgCursor* c) {
  int32_t table = 0, lines = 0, clear = 1;
  c = VMgetArgs(c, &table, &lines, &clear);
  const TblSlot* s = TblSlotGet(table);
  // With clear at 0, a block of exactly the wanted size keeps its contents; otherwise the table is
  // made anew, filled with zeros.
  if (clear == 0 && s && s->block && int64_t{s->byteSize} == int64_t{lines} * kRstExLineBytes) return c;
  RstExAllocCore(table, lines);
  return c;
}

ArgCursor* RstExFree(ArgCursor* c) {
  int32_t table = 0;
  c = VMgetArgs(c, &table);
  TblSlotFree(table);
  return c;
}

ArgCursor* RstExGet(ArgCursor* c) {
  int32_t table = 0, line = 0, regs[3] = {-1, -1, -1};
  c = VMgetArgs(c, &table, &line);
  c = VMgetInts(c, regs);
  if (const uint8_t* p = RstExLine(table, line)) {
    for (int i = 0; i < 3; ++i) StoreReg(regs[i], Get16(p + 2 * i));
  }
  return c;
}

ArgCursor* RstExSet(ArgCursor* c) {
  int32_t table = 0, line = 0, regs[3] = {-1, -1, -1};
  c = VMgetArgs(c, &table, &line);
  c = VMgetInts(c, regs);
  if (uint8_t* p = RstExLine(table, line)) {
    // A register number out of range, such as the initial -1, writes 0 to its field.
    for (int i = 0; i < 3; ++i) Put16(p + 2 * i, ReadReg(regs[i]));
  }
  return c;
}

void TablesBindCommands() {
  CmdBindRun("LTblAlloc", LTblAlloc);
  CmdBindRun("LTblLoad", LTblLoad);
  // One handler frees all three kinds, since releasing a slot does not depend on what it holds.
  CmdBindRun("LTblFree", RstExFree);
  CmdBindRun("LTblSet", LTblSet);
  CmdBindRun("LTblSet2", LTblSet2);
  CmdBindRun("PDiv16Alloc", PDiv16Alloc);
  CmdBindRun("PDiv16Free", RstExFree);
  CmdBindRun("PDiv16Get", PDiv16Get);
  CmdBindRun("PDiv16Set", PDiv16Set);
  CmdBindRun("RstExAlloc", RstExAlloc);
  CmdBindRun("RstExFree", RstExFree);
  CmdBindRun("RstExGet", RstExGet);
  CmdBindRun("RstExSet", RstExSet);
}

void TablesReset() {
  for (int t = 0; t < kGfxTableSlots; ++t) TblSlotFree(t);
}
