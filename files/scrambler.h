// The data scrambler: a reversible word-by-word scrambling of archive entries
// and save files, with a trailer that holds the plain length and a tag word.
//
// A scrambled image of plain length T is the T bytes, 0-3 pad bytes to the next
// multiple of 4, the word T and the tag word: roundup4(T) + 8 bytes in all.
#pragma once

#include <cstdint>

extern uint32_t ScrambleKeyMode;  // 0 key given, 1 key from a string, 2 key from the clock
extern uint32_t ScrambleKey;
extern uint32_t ScrambleTagMode;
extern uint32_t ScrambleTag;

void ScrambleReset();                      // modes, key and tag to their initial values (tests)
void ScrambleSetKeyMode(int32_t mode);     // 0, 1 or 2; any other value keeps the mode
void ScrambleSetTagMode(int32_t mode);
// By the mode: 0 takes value, 1 hashes text (at most 12 bytes; none counts as empty), 2 draws from the clock.
void ScrambleSetKey(uint32_t value, const char* text = nullptr);
void ScrambleSetTag(uint32_t value, const char* text = nullptr);
uint32_t ScrambleHashString(const char* s);  // the string form of a key or tag
uint32_t ScrambleStartupKey();               // the key word start-up gives (setting or built-in default)

// Size of the image of a plain length: roundup4(length) + 8 (64-bit, so nothing wraps).
uint64_t ScrambleImageSize(uint64_t length);
// Scrambles *length bytes of buffer in place and appends the trailer; *length becomes the
// image size. With grow 0 the buffer must hold capacity >= the image size; with grow 1 it is
// a heap block grown where it stands (capacity not used). 1, or 0 with nothing changed.
int ScrambleEncode(void* buffer, uint32_t capacity, uint32_t* length, int grow);
// Unscrambles *length bytes in place. 1 when the trailer's plain length fits the image
// (then *length becomes it), else 0 with *length unchanged; the bytes are unscrambled either way.
int ScrambleDecode(void* buffer, uint32_t* length, uint32_t unused = 0);
