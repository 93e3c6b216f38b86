// Palettes: tables of 32-bit colours (0xAARRGGBB) in slots of the table pool,
// read by the colour-lookup effect, loaded from files, edited entry by entry
// or by groups, and blended toward a colour.
//
// A palette file is raw little-endian 32-bit entries of the "Graph" kind;
// 1-3 trailing bytes are ignored.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr uint32_t kPalMaxEntries = 1u << 26;  // 256 MiB: the largest palette a script may make

uint8_t* PalAllocCore(int32_t table, int32_t entries);  // slot := zeroed palette; null when refused
// Slot := the palette of the file; the entry count into *count. Null, with the
// slot as it was and a line on stderr, when the file cannot be read or holds
// no whole entry.
uint8_t* PalLoadCore(int32_t table, const char* name, int32_t* count);
// Palette files: the entries of `size` bytes of file data (size / 4 of them).
uint32_t PalEntriesOfFile(uint32_t size);

// One entry blended toward colour c with strength s (0-255): mode 1 fades, 2
// adds, 3 subtracts (red, green and blue; the top byte becomes 0); any other
// mode stores c whole.
uint32_t MapBlendEntry(uint32_t entry, uint32_t colour, int32_t mode, int32_t strength);
// Blends every entry i of the palette with ((i & mask) | bits) == match;
// returns how many, or -1 when the slot holds no table.
int32_t MapBlendEntry2(int32_t table, uint32_t mask, uint32_t bits, uint32_t match, uint32_t colour, int32_t mode,
                       int32_t strength);

ArgCursor* PalAlloc(ArgCursor* cursor);     // table, entries
ArgCursor* PalLoad(ArgCursor* cursor);      // table, file, reg
ArgCursor* PalGet(ArgCursor* cursor);       // table, first, count, reg
ArgCursor* PalSet(ArgCursor* cursor);       // table, index, colour, mode, strength
ArgCursor* PalSetGroup(ArgCursor* cursor);  // table, mask, bits, match, colour, mode, strength

void PalBindCommands();  // the handlers above, and PalFree as the shared free of the pool
