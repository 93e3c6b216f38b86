// Image loading: pictures into surface slots at once or through the image
// loader thread, the two compositing loads, and the snapshot surface log that
// a saved game rebuilds its surfaces from.
//
// The loader thread shares its request table, counters and budget with the
// main thread under one lock, and never holds it while reading or decoding a
// file. It decodes into a record of its own and leaves the finished picture
// beside its request; only the main thread installs it into the slot (and the
// cache and the log), at the start of a logic frame, so a slot keeps its old
// picture until then and drawing needs no lock.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

// While non-zero, surface creations and loads are not written to the
// snapshot surface log (set during display-mode switches).
extern int32_t SnapLogSuspend;
// The engine core's name for the same flag.
inline int32_t& SnapLogPause = SnapLogSuspend;

// One queued load per slot; pending while flags has kSurfLoadQueued.
struct DXGLLoadReq {
  char name[260];
  uint32_t flags;
  uint32_t cachePriority;
};
extern DXGLLoadReq DXGLLoadReqTable[kSurfSlotCount];
extern int32_t DXGLLoadQueued;  // requests added and not yet served
extern int32_t DXGLLoadBudget;  // how many more the thread may serve

// Loads a picture file into a surface slot (flag 0x10000 queues it for the
// loader thread); 1/0.
int DXGLloadSurf(int slot, const char* name, uint32_t flags, int32_t cachePriority);
// Composites a picture onto the slot's surface at (x, y); the key has no effect.
int DXGLloadSurfAdd(int slot, int32_t x, int32_t y, const char* name, uint32_t flags, uint32_t key,
                    int32_t cachePriority);
// Composites a colour picture and its alpha picture onto a colour/alpha pair.
int DXGLloadSurfAddA(int colourSlot, int alphaSlot, int32_t x, int32_t y, const char* colourName,
                     const char* alphaName, uint32_t flags, int32_t cachePriority);

// 1 pauses the loader thread and waits until it has paused; 0 resumes it.
// Pauses nest: the thread runs again when every pause is resumed.
void DXGLpauseLoader(int pause);
// The thread body.
void DXGLloaderThread();
// Stops and joins the thread (shutdown); pending requests stay in the table.
void DXGLloaderStop();
// Installs every picture the thread has finished into its slot, in slot
// order, and ends those requests (the frame loop, before each VM frame).
void DXGLloaderInstall();
// Headless runs: with settling on, the thread takes requests only inside
// DXGLloaderSettle, which waits until the thread has no request it could
// serve now; called before each logic frame, a queued picture then arrives
// in the same frame in every run.
void DXGLloaderSetSettled(int on);
void DXGLloaderSettle();

// The queued-load controls of the scripts: n more requests may be served
// (negative: every request queued now); 1 while the slot has a pending
// request; drops a slot's pending request (an immediate load, make or erase
// replaces what it would load).
void DXGLloaderRelease(int32_t n);
int DXGLloadPending(int slot);
void DXGLloadCancel(int slot);
// Runs fn(arg) under the loader lock (reads of slots the thread may install).
void DXGLloaderLocked(void (*fn)(void*), void* arg);

// Snapshot surface log, one entry per SnapSurfList slot.
constexpr int kSnapSurfEntries = 128;
constexpr int kSnapSurfOps = 4;
struct SnapSurfOp {
  uint32_t word[6];
};
static_assert(sizeof(SnapSurfOp) == 24);
extern int32_t SnapSurfList[kSnapSurfEntries];  // slot + 1, 0 free
extern int32_t SnapSurfListCount;
extern int32_t SnapSurfOpCount[kSnapSurfEntries];
extern uint32_t SnapSurfFileId[kSnapSurfEntries][kSnapSurfOps];
extern SnapSurfOp SnapSurfOps[kSnapSurfEntries][kSnapSurfOps];
int SnapSurfIndex(int slot);  // the slot's SnapSurfList entry, or -1

// Empty the slot's log, or append one "make" operation (at most four are kept).
void SnapLogClear(int slot);
void SnapLogAddMake(int slot, int32_t width, int32_t height, uint32_t flags);
// The FileTable key of a picture path (its name up to the extension's dot), or 0.
uint32_t SnapFindFileId(const char* path);

void DXGLloaderReset();  // stops the thread, empties requests, counters and the log (tests)
