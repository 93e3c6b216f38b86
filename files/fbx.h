// The FBX compressed container: a 16-byte header ("FBX", version 1, a
// three-character type, the decoded size at offset 12) and a stream of
// blocks of literal runs and back references.
//
// The decoder never reads outside the container nor writes outside the output;
// a stream that would is refused. Its working state belongs to the calling thread.
#pragma once

#include <cstdint>

constexpr uint32_t kFbxHeaderSize = 16;
// No op produces more than 700 bytes per stream byte, so a decoded size above
// this bound cannot come from a stream of that length.
constexpr uint64_t kFbxMaxExpansion = 700;

struct FbxDecodeState {
  const uint8_t* input = nullptr;  // next stream byte
  const uint8_t* inputEnd = nullptr;
  uint8_t* outputStart = nullptr;
  uint8_t* output = nullptr;       // next output position
  uint32_t consumedTotal = 0;
  uint32_t producedTotal = 0;
  uint32_t decodedSize = 0;
  char type[4] = {0, 0, 0, 0};     // the three type characters of the header
  int failed = 0;                  // the stream broke a bound
};

extern thread_local FbxDecodeState FbxState;

// The decoded size when the first four bytes are "FBX" and 1 (and the header is whole), else 0.
uint32_t FbxGetSize(const void* container, uint32_t containerLength);
// 1 when the container's magic and version are right (its decoded size may be 0).
int FbxIsContainer(const void* container, uint32_t containerLength);
// Decodes the whole stream into output of outputCapacity bytes. 1 on success; 0 for a wrong
// magic or version (nothing written), a decoded size above the capacity, or a broken stream.
int FbxDecode(void* output, uint32_t outputCapacity, const void* container, uint32_t containerLength);
// Decodes one block from FbxState; the number of bytes produced. consumed receives the stream bytes used.
uint32_t FbxDecodeBlock(uint8_t* output, const uint8_t* input, uint32_t* consumed);
// The byte-wise forward copy of the copy ops (a source closer than length repeats bytes).
void FbxCopyMatch(uint8_t* destination, const uint8_t* source, uint32_t length);

// Writes an FBX container of data into out (allocated with malloc, free it with FileFree);
// the type is up to three characters. Returns the container's size, with *out nullptr on failure.
uint32_t FbxEncode(const void* data, uint32_t length, const char* type, uint8_t** out);
