// Reading script source text: blanks, comments and one line at a time.
#pragma once

#include <cstdint>

// ScrSkipBlank mask bits.
constexpr uint32_t kSkipComma = 1;
constexpr uint32_t kSkipSpace = 2;
constexpr uint32_t kSkipTab = 4;
constexpr uint32_t kSkipLineEnd = 8;
constexpr uint32_t kSkipComment = 16;

// Line kinds (ScrLineKind).
constexpr uint32_t kLineEnd = 0;               // end of the text
constexpr uint32_t kLineDirective = 0x10000;   // '#' other than the three below
constexpr uint32_t kLineInclude = 0x10001;     // #include
constexpr uint32_t kLineIncdef = 0x10002;      // #incdef
constexpr uint32_t kLineDefine = 0x10003;      // #define
constexpr uint32_t kLineLabel = 0x20000;       // ':'
constexpr uint32_t kLineAt = 0x30000;          // '@'
constexpr uint32_t kLineBlock = 0x40000;       // '{'
constexpr uint32_t kLineOther = 0x7FFFFFFF;

constexpr int kScrLineSize = 8192;

// The first position at or after p that the mask does not skip.
const char* ScrSkipBlank(const char* p, uint32_t mask);
// Copies the next non-blank line into `buffer` (NUL-terminated) and stores its
// kind; returns where the following line starts. A line that does not fit is
// reported, skipped whole and leaves an empty buffer (its kind is not stored).
const char* ScrReadLine(const char* source, char* buffer, int size, uint32_t* kind);
