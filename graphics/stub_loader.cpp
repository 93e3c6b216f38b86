// Stands in for the image loader and the snapshot surface log until they land.
#include "graphics/loader.h"

int32_t SnapLogSuspend = 0;

int DXGLloadSurf(int, const char*, uint32_t, int32_t) { return 0; }
void DXGLpauseLoader(int) {}
void SnapLogClear(int) {}
void SnapLogAddMake(int, int32_t, int32_t, uint32_t) {}
