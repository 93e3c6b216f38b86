// Stands in for the saves subsystem's skip state until that module lands.
#include "saves/skip.h"

uint32_t SkipWord;
ChrRec* SeekChr;
int32_t SeekWindowId;
int32_t SeekTargetEntry = -1;
int32_t SeekReplayIndex;

void ISkipApply(uint32_t bits, int operation) {
  if (operation == 1) {
    SkipWord |= bits;
  } else if (operation == 2) {
    SkipWord &= ~bits;
  } else {
    SkipWord = bits;
  }
  if (SkipWord & 0x4000000) {
    SkipWord |= 0x8000008;
  } else {
    SkipWord &= ~0x8000000u;
  }
  if (SkipWord & 0x400) {
    SkipWord |= 0x808;
  } else {
    SkipWord &= ~0x800u;
  }
}
