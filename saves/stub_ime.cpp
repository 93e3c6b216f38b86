// Stands in for the IME text entry until it lands.
#include "saves/ime.h"

int32_t ImeTextEntry = 0;
int32_t ImeRequestWords[2] = {0, 0};
int32_t ImeTextLimit = 200;

int32_t ImeAttach(platform::Window*) { return 1; }
int32_t ImeDetach() { return 1; }
int32_t ImeSync() { return 1; }
int32_t ImeWndProc(platform::Window**, uint32_t*, uint64_t*, int64_t*, int64_t*) { return 0; }
