// Image loading and the image loader thread, as far as the surfaces and the
// display device use them.
#pragma once

#include <cstdint>

// While non-zero, surface creations and loads are not written to the
// snapshot surface log (set during display-mode switches).
extern int32_t SnapLogSuspend;
// The engine core's name for the same flag.
inline int32_t& SnapLogPause = SnapLogSuspend;

// Loads a picture file into a surface slot (flag 0x10000 queues it for the
// loader thread); 1/0.
int DXGLloadSurf(int slot, const char* name, uint32_t flags, int32_t cachePriority);

// 1 pauses the loader thread and waits until it has paused; 0 resumes it.
void DXGLpauseLoader(int pause);

// Snapshot surface log of a slot (only slots the scripts listed have one):
// empty it, or append one "make" operation.
void SnapLogClear(int slot);
void SnapLogAddMake(int slot, int32_t width, int32_t height, uint32_t flags);
