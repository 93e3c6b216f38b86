// Palettes.
#include "graphics/palettes.h"

#include <cstdio>
#include <cstring>

#include "files/file.h"
#include "files/file_kind.h"
#include "graphics/tables.h"
#include "script/interpreter.h"
#include "script/registers.h"

namespace {

// Builds the value byte by byte, so entries are little-endian on any host and the pointer needs no
// alignment: bytes 10 20 30 FF (hex) read as 0xFF302010.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The palette in a slot and its entry count; null when the slot is empty or
// outside the pool.
uint8_t* Palette(int32_t table, int64_t* entries) {
  // The count is written only on success, so callers start theirs at 0.
  const TblSlot* s = TblSlotGet(table);
  if (!s || !s->block) return nullptr;
  *entries = s->byteSize / 4;
  return s->block;
}

}  // namespace

uint8_t* PalAllocCore(int32_t table, int32_t entries) {
  // The test for less than 1 comes before the cast, so a negative count is refused instead of
  // turning into a huge unsigned one. A refusal leaves the slot as it was, since nothing has been
  // allocated yet.
  if (!TblSlotGet(table) || entries < 1 || static_cast<uint32_t>(entries) > kPalMaxEntries) {
    std::fprintf(stderr, "PalAlloc: palette of %d entries in table %d refused (1-%u entries, tables 0-%d)\n", entries,
                 table, kPalMaxEntries, kGfxTableSlots - 1);
    return nullptr;
  }
  uint8_t* block = TblSlotAlloc(table, int64_t{entries} * 4);
  if (!block) std::fprintf(stderr, "PalAlloc: no memory for a palette of %d entries\n", entries);
  return block;
}

uint32_t PalEntriesOfFile(uint32_t size) { return size / 4; }

// The file is read and checked in full before the slot is allocated, so a bad file costs the
// script nothing it already had. The count is written only on success; the caller must preset it.
uint8_t* PalLoadCore(int32_t table, const char* name, int32_t* count) {
  if (!TblSlotGet(table)) {
    std::fprintf(stderr, "PalLoad: table %d is outside 0-%d\n", table, kGfxTableSlots - 1);
    return nullptr;
  }
  char path[kFileNameMax];
  uint32_t info = 0;
  FileMakePath(path, sizeof path, &info, name, "Graph", 0x10100);
  uint32_t size = 0;
  uint8_t* data = FileReadAlloc(path, 1, 0, 0, &size, 0, 0);
  const uint32_t entries = data ? PalEntriesOfFile(size) : 0;
  if (!data || entries == 0 || entries > kPalMaxEntries) {
    std::fprintf(stderr, "Palette Load Error:[%s]\n", name);
    FileFree(data);
    return nullptr;
  }
  uint8_t* block = TblSlotAlloc(table, int64_t{entries} * 4);
  if (block) {
    // Copies whole entries only: a file of 1026 bytes gives 256 entries, and its last two bytes
    // stay out of a block sized for exactly 1024.
    for (uint32_t i = 0; i < entries; ++i) Put32(block + 4 * i, Get32(data + 4 * i));
    *count = static_cast<int32_t>(entries);
  } else {
    std::fprintf(stderr, "PalLoad: no memory for the %u entries of [%s]\n", entries, name);
  }
  FileFree(data);
  return block;
}

uint32_t MapBlendEntry(uint32_t entry, uint32_t colour, int32_t mode, int32_t strength) {
  if (mode != 1 && mode != 2 && mode != 3) return colour;
  // Strength beyond 0-255 would carry one channel into the next.
  const int s = strength < 0 ? 0 : (strength > 255 ? 255 : strength);
  uint32_t out = 0;
  // Shifts 0, 8 and 16 visit the three low bytes; the top byte of the result stays 0 because it is
  // never filled in.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int e = static_cast<int>((entry >> shift) & 0xFF), c = static_cast<int>((colour >> shift) & 0xFF);
    int x;
    if (mode == 1) {
      // Strength 0 keeps the entry's channel and 255 gives the colour's exactly. With e = 200, c =
      // 100 and s = 51 the result is (204 * 200 + 51 * 100) / 255 = 180.
      x = ((255 - s) * e + s * c) / 255;
    } else if (mode == 2) {
      // With c = 200 and s = 128 this adds 25600 / 255 = 100, so e = 180 reaches 280 and is held
      // at 255; otherwise the extra bit would spill into the next channel.
      x = e + (c * s) / 255;
      if (x > 255) x = 255;
    } else {
      x = e - (c * s) / 255;
      if (x < 0) x = 0;
    }
    out |= static_cast<uint32_t>(x) << shift;
  }
  return out;
}

int32_t MapBlendEntry2(int32_t table, uint32_t mask, uint32_t bits, uint32_t match, uint32_t colour, int32_t mode,
                       int32_t strength) {
  int64_t n = 0;
  uint8_t* p = Palette(table, &n);
  if (!p) return -1;
  int32_t changed = 0;
  for (int64_t i = 0; i < n; ++i) {
    // With mask 0xF0, bits 0 and match 0x10 this picks entries 16 to 31. Since bits are ORed in, a
    // bit set there but clear in match selects nothing.
    if (((static_cast<uint32_t>(i) & mask) | bits) != match) continue;
    Put32(p + 4 * i, MapBlendEntry(Get32(p + 4 * i), colour, mode, strength));
    ++changed;
  }
  return changed;
}

ArgCursor* PalAlloc(ArgCursor* cursor) {
  int32_t table = 0, entries = 0;
  cursor = VMgetArgs(cursor, &table, &entries);
  PalAllocCore(table, entries);
  return cursor;
}

ArgCursor* PalLoad(ArgCursor* cursor) {
  int32_t table = 0, reg = -1;
  char file[kFileNameMax] = {};
  cursor = VMgetArgs(cursor, &table, VMStrArg{file, sizeof file}, &reg);
  int32_t count = 0;  // what the register says of a file that did not load
  PalLoadCore(table, file, &count);
  if (reg >= 0) {
    if (int32_t* r = RegSlot(reg)) *r = count;
  }
  return cursor;
}

ArgCursor* PalGet(ArgCursor* cursor) {
  int32_t table = 0, first = 0, count = 0, reg = 0;
  cursor = VMgetArgs(cursor, &table, &first, &count, &reg);
  // An empty request ends here silently, even when the slot has no palette.
  if (count == 0) return cursor;
  int64_t n = 0;
  const uint8_t* p = Palette(table, &n);
  // The sums are 64-bit because first + count or reg + count could overflow 32 bits. The request
  // is taken whole or not at all, and the loop below relies on this range check when it
  // dereferences RegSlot without a null test.
  if (!p || first < 0 || count < 0 || int64_t{first} + count > n || reg < 0 || int64_t{reg} + count > kRegCount) {
    std::fprintf(stderr, "PalGet: entries %d-%lld of table %d into registers %d on refused (%s)\n", first,
                 static_cast<long long>(int64_t{first} + count - 1), table, reg,
                 !p ? "no palette" : "outside the palette or the registers");
    return cursor;
  }
  for (int32_t i = 0; i < count; ++i) *RegSlot(reg + i) = static_cast<int32_t>(Get32(p + 4 * (int64_t{first} + i)));
  return cursor;
}

ArgCursor* PalSet(ArgCursor* cursor) {
  int32_t table = 0, index = 0, colour = 0, mode = 0, strength = 0;
  cursor = VMgetArgs(cursor, &table, &index, &colour, &mode, &strength);
  int64_t n = 0;
  uint8_t* p = Palette(table, &n);
  if (!p || index < 0 || index >= n) {
    std::fprintf(stderr, "PalSet: entry %d of table %d refused (%s)\n", index, table,
                 !p ? "no palette" : "outside the palette");
    return cursor;
  }
  Put32(p + 4 * int64_t{index}, MapBlendEntry(Get32(p + 4 * int64_t{index}), static_cast<uint32_t>(colour), mode, strength));
  return cursor;
}

ArgCursor* PalSetGroup(ArgCursor* cursor) {
  int32_t table = 0, mask = 0, bits = 0, match = 0, colour = 0, mode = 0, strength = 0;
  cursor = VMgetArgs(cursor, &table, &mask, &bits, &match, &colour, &mode, &strength);
  // Only -1, for a slot without a palette, is reported; a group that matches no entry returns 0
  // and passes silently.
  if (MapBlendEntry2(table, static_cast<uint32_t>(mask), static_cast<uint32_t>(bits), static_cast<uint32_t>(match),
                     static_cast<uint32_t>(colour), mode, strength) < 0) {
    std::fprintf(stderr, "PalSetGroup: table %d holds no palette\n", table);
  }
  return cursor;
}

void PalBindCommands() {
  CmdBindRun("PalAlloc", PalAlloc);
  CmdBindRun("PalLoad", PalLoad);
  CmdBindRun("PalFree", RstExFree);
  CmdBindRun("PalGet", PalGet);
  CmdBindRun("PalSet", PalSet);
  CmdBindRun("PalSetGroup", PalSetGroup);
}
