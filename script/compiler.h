// The script compiler: source text in, string pool, labels, block records and
// code cells out (left in ScrCompiler, or built into a compiled image).
#pragma once

#include <cstdint>

// Compiles `length` bytes of NUL-terminated Shift-JIS text for script slot
// `slotId`. Errors are reported and skipped; the result is always 1.
int ScrCompile(int slotId, const char* text, int32_t length);

// Compiles a script's source into a new compiled image (std::malloc, freed
// with std::free) and releases the compiler's arrays; 1, or 0 when the image
// cannot be allocated.
int ScrCompileImage(int slotId, const char* text, int32_t length, uint8_t** image, uint32_t* size);

// Compile handlers: record index and source position of the name (or null
// when the compiler inserts the token itself); the position after the name.
const char* CmpEmit(int record, const char* pos);
const char* CmpIf2(int record, const char* pos);
const char* CmpElse(int record, const char* pos);
const char* CmpEndIf(int record, const char* pos);
const char* CmpSwitch(int record, const char* pos);
const char* CmpCase(int record, const char* pos);
const char* CmpEndSwitch(int record, const char* pos);
const char* CmpJumpOut(int record, const char* pos);  // Continue and Break

void CmpBindCommands();  // puts the compile handlers into the command table
