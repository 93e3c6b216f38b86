// The speakers' names: eight 32-byte Shift-JIS strings per person, kept in
// the voice records; entry part + 8 x person, a name and its reading in
// consecutive entries.
#pragma once

#include <cstdint>

constexpr int32_t kNameTblEntry = 32;
constexpr int32_t kNameTblEntries = 128 * 8;

// The entry of part and person, or -1 outside the table.
int32_t NameTblIndex(int32_t part, int32_t person);
// Copies an entry, always zero-ended; empty for an entry outside the table.
void NameTblGet(int32_t entry, char (&out)[kNameTblEntry + 1]);
