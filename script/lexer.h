// The compiler's lexical routines: token and identifier lengths over Shift-JIS
// text, and the two name lookups (commands and symbols).
#pragma once

#include <cstdint>

#include "platform/shift_jis.h"

// A lead byte whose trail byte is really there: a lead byte just before the
// terminating NUL stands alone, so nothing reads past the text.
inline bool ScrIsPair(const char* p) { return platform::IsSjisLeadByte(p[0]) && p[1] != 0; }
inline bool ScrIsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
inline bool ScrIsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool ScrIsWordByte(uint8_t c) { return ScrIsLetter(c) || ScrIsDigit(c) || c == '_'; }
inline bool ScrIsSpace(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int ScrTokenLen(const char* p);  // length of the token at p, 0 if none
int ScrIdentLen(const char* p);  // letters, digits, '_' and Shift-JIS pairs at p

// The longest command-table name recognised in the compiler state `mask` that
// starts the token at p (ties: table order); 1 and *record set when found.
int ScrFindCommand(int* record, uint32_t mask, const char* p);
// The global symbol table's value for the identifier at p; 1 when defined.
int ScrFindSymbol(int32_t* value, int slotId, const char* p);

// Builds the name index ScrFindCommand searches (from the current table).
void ScrCommandIndexBuild();
