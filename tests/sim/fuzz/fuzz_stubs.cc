// What the plan scanner needs from the file layer, the clock and the
// registers, for the fuzz target alone: no files, a fixed clock.
#include <cstring>

#include "files/file.h"
#include "platform/clock.h"
#include "script/registers.h"

int32_t Reg[kRegCount];
int32_t* RegSlot(int n) { return n >= 0 && n < kRegCount ? &Reg[n] : nullptr; }
void RegStrStore(int, int, const char*, int) {}
int FileExistsA(const char*, int, int) { return 0; }
uint8_t* FileReadAlloc(const char*, int, int, int, uint32_t*, uint32_t, uint32_t) { return nullptr; }
void FileFree(void*) {}
const char* PathFindExtA(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot ? dot + 1 : name + std::strlen(name);
}
namespace platform {
int64_t Clock::WallMs() { return kFixedWallStartMs; }
Clock& GetClock() {
  static VirtualClock clock;
  return clock;
}
}  // namespace platform
