// The frame loop: engine start-up and shutdown, one pass of logic frames and
// one draw, and the catch-up rule that decides how many logic frames a pass runs.
#pragma once

#include <cstdint>

struct DXGLRect;

extern int32_t FrameStep;         // frame period in ms (16)
extern int32_t CatchUpMax;        // most logic frames per pass at normal speed (1, 4, 8 or 16)
extern int32_t FrameLastMs;       // clock of the last pass that ran the frame step
extern int32_t FrameLagRing[8];   // lag of the last eight frame-step passes (elapsed - period)
extern int32_t FrameLagIndex;     // ring slot written next
extern int32_t PassFrames;        // logic frames asked for in the current pass
extern int32_t PassLogicFrames;   // logic frames run in the last pass
extern int32_t PassLogicMs;       // ms spent in them
extern int32_t PassDrawMs;        // ms spent composing and presenting
extern int32_t EngineActive;      // 0 while the engine is suspended
extern int32_t AppRunning;        // the frame loop exists
extern int32_t AppQuitting;       // the program is ending
extern int32_t AppForeground;     // last WM_ACTIVATEAPP state
extern int32_t AppForegroundPrev; // as the previous logic frame saw it
extern int32_t DisplaySwitched;   // a display switch happened: start a quiet period
extern int32_t DXGLDeviceLost;    // presenting failed: rebuild the display
inline int32_t& DisplayResetReq = DXGLDeviceLost;
extern int32_t InputQuietFrames;  // logic frames left with cleared triggers
extern int32_t PassBreak;         // end the logic frames of this pass
extern int32_t ExitVoiceGroup;    // system-voice group to play at exit, 0 = none

constexpr int32_t kExitNormal = 0x6820;

int32_t AppStartup();            // 1 when the engine is up
void AppShutdown();              // undo AppStartup; only the window procedure calls it
int32_t AppFrame(int32_t frames);
int32_t AppPresent(const DXGLRect* rect);  // the whole page for nullptr
void FrameClockResync();         // re-base the frame clock; the ring forgets its lag
// The catch-up rule for a pass `elapsed` ms after the last at `period`:
// records the lag and returns the logic frames to run.
int32_t FrameCatchUp(int32_t now, int32_t elapsed, int32_t period, int32_t mostFrames);
// One pass of the frame loop: 0 to go on, else the exit code (WM_QUIT came).
int32_t FramePass();
void DebugPrintf(int32_t code, uint32_t mask, const char* format, ...);  // writes nothing

// Called at the top of every logic frame with the number of logic frames the
// program has run so far; headless runs feed their input and end through it.
extern void (*AppLogicFrameHook)(int64_t framesRun);
extern int64_t AppLogicFrameCount;

void AppReset();  // every frame-loop word to its initial value (tests)
