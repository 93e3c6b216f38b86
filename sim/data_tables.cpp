// Data tables in the table pool and FreeDBCtrl.
#include "sim/data_tables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "files/file.h"
#include "files/file_kind.h"
#include "graphics/tables.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"

namespace {

// Keeps arrays of fixed-size records as single blocks in slots of the shared table pool and lets
// scripts fill, read and release them. TblAlloc and TblLoad build a block whose header holds kind,
// record size and dimensions. Later access goes through TblViewOf, which checks that header
// against the slot's byte size, and TblCell, which turns indices into a record address. FreeDBCtrl
// decodes the script's arguments, calls these functions and stores one result in a register.
// Released slots keep a null block, and that null is what later calls test.
int32_t Get32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Put32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
void PutFloat(uint8_t* p, float f) { std::memcpy(p, &f, 4); }

}  // namespace

// The view is written only on success, so a caller's view keeps its old contents when 0 comes
// back. A record size that is negative or not a multiple of 4 is refused, because cells are read
// as whole words.
int TblViewOf(int32_t slot, TblView* view) {
  const TblSlot* s = TblSlotGet(slot);
  if (!s || !s->block || s->byteSize < kTblHeaderWords * 4) return 0;
  TblView v{};
  v.block = s->block;
  v.byteSize = s->byteSize;
  v.kind = Get32(s->block);
  v.recordBytes = Get32(s->block + 4);
  v.d = Get32(s->block + 8);
  if (v.recordBytes < 0 || (v.recordBytes & 3) || v.d < 0 || v.d > kTblMaxDims) return 0;
  const int64_t headerBytes = kTblHeaderWords * 4 + int64_t{v.d} * 4;
  if (headerBytes > int64_t{s->byteSize}) return 0;
  v.dims = s->block + kTblHeaderWords * 4;
  v.records = s->block + headerBytes;
  const int64_t data = int64_t{s->byteSize} - headerBytes;
  // Rounds down, so a partial record at the end of the block is not counted. A record size of 0
  // gives a count of 0, and TblCell then finds no cell at all.
  v.recordCount = v.recordBytes > 0 ? data / v.recordBytes : 0;
  *view = v;
  return 1;
}

// The old block is released before the new sizes are checked, so a refused request still costs the
// slot its former table.
uint8_t* TblAlloc(int32_t slot, int32_t kind, int32_t recordSize, int32_t d, const int32_t* dims) {
  if (!TblSlotGet(slot)) return nullptr;
  TblFree(slot);
  if (recordSize < 0 || d < 0 || d > kTblMaxDims) return TblSlotAlloc(slot, 0);
  // Rounds up to whole words: a size of 10 becomes (10 + 3) & ~3 = 12.
  const int64_t recordBytes = (int64_t{recordSize} + 3) & ~int64_t{3};
  int64_t records = 1;
  for (int32_t k = 0; k < d; ++k) {
    if (dims[k] < 0) return TblSlotAlloc(slot, 0);
    records *= dims[k];
    // Checking after each factor keeps the 64-bit product from overflowing, since both factors
    // stay below 2^31. A dimension of 0 makes the product 0 and leaves a block with only a header;
    // d = 0 leaves the product at 1, a single record.
    if (records > INT32_MAX) return TblSlotAlloc(slot, 0);  // the product must fit the result
  }
  const int64_t headerBytes = kTblHeaderWords * 4 + int64_t{d} * 4;
  if (recordBytes > 0 && records > (int64_t{kTblMaxBytes} - headerBytes) / recordBytes) return TblSlotAlloc(slot, 0);
  uint8_t* block = TblSlotAlloc(slot, headerBytes + records * recordBytes);
  if (!block) return nullptr;
  Put32(block, kind);
  Put32(block + 4, static_cast<int32_t>(recordBytes));
  Put32(block + 8, d);
  for (int32_t k = 0; k < d; ++k) Put32(block + 12 + 4 * k, dims[k]);
  return block;
}

// Setting the block to null makes a second call harmless and makes TblViewOf refuse the slot,
// although its byte size still looks valid.
void TblFree(int32_t slot) {
  TblSlot* s = TblSlotGet(slot);
  if (!s || s->byteSize == 0 || !s->block) return;
  std::free(s->block);
  s->block = nullptr;
}

// All argument checks and the file read come before the slot is touched. From the parse on, the
// old table is lost: it is replaced on success and the slot is emptied when the text gives no
// table.
uint8_t* TblLoad(int32_t slot, const char* file, int32_t kind, const char* fieldList, int32_t d, int32_t* dims) {
  if (!TblSlotGet(slot)) return nullptr;
  // Static, so every call shares this one array; its contents matter only until TblParseText
  // returns.
  static TblField fields[kTblMaxFields];
  const int fieldCount = TblParseFields(fieldList, fields, kTblMaxFields);
  if (fieldCount <= 0) {
    std::fprintf(stderr, "FreeDBCtrl: the field list \"%s\" for \"%s\" defines %s\n", fieldList, file,
                 fieldCount == 0 ? "no field" : "too many fields or a string size out of range");
    return nullptr;
  }
  if (d < 0 || d > kTblMaxDims) {
    std::fprintf(stderr, "FreeDBCtrl: %d dimensions for \"%s\" (0-%d)\n", d, file, kTblMaxDims);
    return nullptr;
  }
  // The last dimension is not checked, because the parser computes it from the number of records.
  // With dims[0] = 4 and 10 records in the text, the table is padded to 12 records and dims[1]
  // becomes 3.
  for (int32_t k = 0; k + 1 < d; ++k) {
    if (dims[k] <= 0) {
      std::fprintf(stderr, "FreeDBCtrl: dimension %d of \"%s\" is %d (it must be 1 or more)\n", k + 1, file, dims[k]);
      return nullptr;
    }
  }
  char path[kFileNameMax];
  uint32_t info = 0;
  FileMakePath(path, sizeof path, &info, file, "Dat", 0x10100);
  uint32_t size = 0;
  // The missing-file box tells the player which file could not be read.
  uint8_t* text = FileReadAlloc(path, 1, 0, 1, &size, 0, 0);
  if (!text) {
    DebugPrintf(0, 0, "GLine Load Error:[%s]\n", file);
    return nullptr;
  }
  uint32_t byteSize = 0;
  uint8_t* block = TblParseText(reinterpret_cast<const char*>(text), size, kind, fields, fieldCount, d, dims, &byteSize);
  FileFree(text);
  TblFree(slot);
  if (!block) {
    GfxTablePool[slot] = {0, nullptr};
    return nullptr;
  }
  GfxTablePool[slot] = {byteSize, block};
  return block;
}

// The stride grows by each dimension in turn. With sizes 4 and 3, indices 2 and 1 give record 2 +
// 1 * 4 = 6.
uint8_t* TblCell(int32_t slot, const int32_t* indices) {
  TblView v;
  if (!TblViewOf(slot, &v)) return nullptr;
  int64_t record = 0, stride = 1;
  for (int32_t k = 0; k < v.d; ++k) {
    const int32_t size = Get32(v.dims + 4 * k);
    if (indices[k] < 0 || indices[k] >= size) return nullptr;
    record += indices[k] * stride;
    if (record >= v.recordCount) return nullptr;
    stride *= size;
    // Caps the stride so that many large dimensions cannot overflow it. The cap changes no answer:
    // a later index of 1 or more already lands past recordCount, and an index of 0 adds nothing.
    if (stride > v.recordCount + 1) stride = v.recordCount + 1;  // beyond the block either way
  }
  // Needed for d = 0, where the loop does not run and the table may hold no record.
  if (record >= v.recordCount) return nullptr;
  return v.records + record * v.recordBytes;
}

namespace {

// Word copies between a record and the registers (0x100 to registers, 0x101 back).
int32_t CopyWords(int32_t slot, int toRegisters, int32_t firstReg, int32_t firstWord, int32_t count,
                  const int32_t* indices) {
  TblView v;
  uint8_t* record = TblCell(slot, indices);
  if (!record || !TblViewOf(slot, &v)) return 0;
  const int64_t words = v.recordBytes / 4;
  int32_t copied = 0;
  // Pairs with a negative register or word are skipped, so the copy may start behind them.
  int64_t k = 0;
  // Register and word advance together, so skipping the negative part drops the same pairs from
  // both sides. With firstReg -2, firstWord 0 and count 5, register 0 receives word 2 and at most
  // 3 words are copied.
  if (firstReg < 0) k = -int64_t{firstReg};
  if (firstWord < 0 && -int64_t{firstWord} > k) k = -int64_t{firstWord};
  for (; k < count; ++k) {
    const int64_t r = int64_t{firstReg} + k, w = int64_t{firstWord} + k;
    if (r < 0 || w < 0) continue;
    if (r >= kRegCount || w >= words) break;
    if (toRegisters) Reg[r] = Get32(record + 4 * w);
    else Put32(record + 4 * w, Reg[r]);
    ++copied;
  }
  return copied;
}

// The radius profile: four runs of count / 4 entries {float, 0} from entry `first`.
void RadiusProfile(int32_t slot, int32_t shape, int32_t first, int32_t count, const int32_t* op) {
  TblView v;
  if (!TblViewOf(slot, &v)) return;
  const int32_t chr = op[0];
  if (chr < 0 || chr >= kChrCount || !ChrTable[chr]) return;
  const ChrRec& c = *ChrTable[chr];
  // A remainder is dropped: a count of 10 gives four runs of 2 entries, 8 in all.
  const int32_t q = count / 4;
  // Counts 8-byte entries over the whole data area after the header, whatever the table's record
  // size is.
  const int64_t entries = (int64_t{v.byteSize} - (v.records - v.block)) / 8;
  auto put = [&](int64_t index, float value) {
    if (index < 0 || index >= entries) return;  // never past the table's data
    PutFloat(v.records + index * 8, value);
    Put32(v.records + index * 8 + 4, 0);
  };
  float flat = 0.0f;
  if (shape != 0x10 && shape != 0x20) {
    const float s = op[1] * 0.01f;
    // Distances from the character's origin to the left, top, right and bottom edges of its source
    // rectangle.
    const int64_t extents[4] = {c.originX, c.originY, int64_t{c.srcW} - c.originX, int64_t{c.srcH} - c.originY};
    int64_t emin = extents[0], emax = extents[0];
    for (int64_t e : extents) {
      if (e < emin) emin = e;
      if (e > emax) emax = e;
    }
    const float minimum = static_cast<float>(op[2]), maximum = static_cast<float>(op[3]);
    // One scale for the whole profile, the upper bound tested first. With s = 1, a largest extent
    // of 100 and a maximum of 80, it becomes 80 / 100 = 0.8. The lower bound is tried only when
    // the upper one did not apply.
    flat = s;
    // An extent of 0 gives no bound to divide by.
    if (s * emax > maximum && emax != 0) flat = maximum / static_cast<float>(emax);
    else if (s * emin < minimum && emin != 0) flat = minimum / static_cast<float>(emin);
  }
  for (int run = 0; run < 4; ++run) {
    // Only the part of the run that lies inside the table's data is visited.
    const int64_t start = int64_t{first} + int64_t{run} * q;
    const int64_t from = start < 0 ? -start : 0;
    const int64_t to = entries - start < q ? entries - start : q;
    for (int64_t kk = from; kk < to; ++kk) {
      const int32_t k = static_cast<int32_t>(kk);
      float value = flat;
      // The value climbs along a quarter sine over the first `ramp` entries, stays at base, and
      // falls again over the last ones. With base 1 it starts at 1 / 2.414 = 0.414. A ramp of 0
      // leaves t at -1, so the division by ramp is not reached.
      if (shape == 0x10) {
        const float base = op[1] * 0.01f;
        const float cc = 1.0f / (base + 1.4142135f);
        const int32_t ramp = op[2];
        value = base;
        int32_t t = -1;
        if (k < ramp) t = k;
        else if (int64_t{k} >= int64_t{q} - ramp) t = q - k;
        if (t >= 0) value = base * (cc + (1.0f - cc) * std::sin(t * 1.5707964f / ramp));
      } else if (shape == 0x20) {
        // The run spans a quarter turn. At its start the value is a; halfway it is (1 + b) * 1.414
        // * (a + 1) - 1. With a = 1 and b = 0 that is 1 at the start and about 1.83 in the middle.
        const float a = op[1] * 0.01f, b = op[2] * 0.01f;
        const float angle = k * (1.5707964f / q);
        const float r = 1.4142135f * (a + 1.0f) * std::cos(angle - 0.7853982f);
        value = (1.0f + 0.5f * b * (1.0f - std::cos(4.0f * angle))) * r - 1.0f;
      }
      put(start + k, value);
    }
  }
}

}  // namespace

// The result starts at -1 and stays there for sub-commands that produce none, so a register given
// with those receives -1. A register number outside the table means the result is dropped.
ArgCursor* FreeDBCtrl(ArgCursor* cursor) {
  int32_t reg = -1, slot = -1, sub = -1;
  cursor = VMgetArgs(cursor, &reg, &slot, &sub);
  // Shared by all sub-commands and calls. TblLoad writes the computed last dimension back into it,
  // and the product below depends on that.
  static int32_t dims[kTblMaxDims];
  int32_t result = -1;
  // At most 1024 sizes or indices are read; more is refused.
  auto readDims = [&](int32_t d) {
    const int32_t n = d < 0 ? 0 : (d > kTblMaxDims ? kTblMaxDims : d);
    for (int32_t k = 0; k < n; ++k) dims[k] = 0;
    cursor = VMgetInts(cursor, dims, n);
  };
  switch (sub) {
    case 0: {
      int32_t kind = 0, recordSize = 0, d = 0;
      cursor = VMgetArgs(cursor, &kind, &recordSize, &d);
      readDims(d);
      result = 0;
      if (TblAlloc(slot, kind, recordSize, d, dims)) {
        int64_t product = 1;
        for (int32_t k = 0; k < d; ++k) product *= dims[k];
        result = static_cast<int32_t>(product);
      } else {
        std::fprintf(stderr,
                     "FreeDBCtrl: no table made in slot %d (record size %d, %d dimensions; slots are 0-31, sizes "
                     "0 or more, at most 1024 dimensions and 1 GiB)\n",
                     slot, recordSize, d);
      }
      break;
    }
    case 1: {
      static char file[kTblFileNameSize], list[kTblFieldListSize];
      file[0] = list[0] = 0;
      int32_t kind = 0, d = 0;
      cursor = VMgetArgs(cursor, VMStrArg{file, sizeof file}, &kind, VMStrArg{list, sizeof list}, &d);
      readDims(d);
      result = 0;
      if (TblLoad(slot, file, kind, list, d, dims)) {
        // The product counts padding records too. With d = 0 it is 1, however many records the
        // text held.
        int64_t product = 1;
        for (int32_t k = 0; k < d; ++k) product *= dims[k];
        result = product > INT32_MAX ? INT32_MAX : static_cast<int32_t>(product);
      }
      break;
    }
    case 0x100:
    case 0x101: {
      int32_t firstReg = 0, firstWord = 0, count = 0;
      cursor = VMgetArgs(cursor, &firstReg, &firstWord, &count);
      TblView v;
      // The script does not pass the number of indices; the table's own header says how many
      // arguments to read.
      const int32_t d = TblViewOf(slot, &v) ? v.d : 0;
      readDims(d);
      result = CopyWords(slot, sub == 0x100, firstReg, firstWord, count, dims);
      break;
    }
    case 0x8000: {
      // op[0] is a character number. Its default of -1 makes RadiusProfile return without writing
      // when the script gives no character.
      int32_t shape = 0, first = 0, count = 0, op[4] = {-1, 0, 0, 0};
      cursor = VMgetArgs(cursor, &shape, &first, &count);
      cursor = VMgetInts(cursor, op, 4);
      RadiusProfile(slot, shape, first, count, op);
      break;
    }
    case 0xffff:
      TblFree(slot);
      break;
    default:
      break;
  }
  if (reg >= 0 && reg < kRegCount) Reg[reg] = result;
  return cursor;
}

void DataTablesBindCommands() { CmdBindRun("FreeDBCtrl", FreeDBCtrl); }
