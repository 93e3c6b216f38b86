// The graphics device: display modes, the primary surface, the two pages and
// the conversion surface, and the mode switch that keeps every surface's
// pixels across a change between window and full screen.
//
// The device stands on the platform display (platform/display.h): the
// primary surface is the picture of the window's client area, which the
// present hands to the platform whole.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

namespace platform {
class Window;
}

// Display flags given to DXGLinit.
constexpr uint32_t kDisplayFullScreen = 0x4;
constexpr uint32_t kDisplayEmulationOnly = 0x100;

constexpr int kModeTableSize = 4096;

struct DXGLMode {
  int32_t width, height, refreshRate, bitsPerPixel;
  uint32_t pixelFormat[8];  // size, flags, four-cc, bit count, red, green, blue and alpha masks
};

// The display modes (at most 4,096) and their count, -1 when none was found.
extern DXGLMode DXGLModeTable[kModeTableSize];
extern int32_t DXGLModeCount;

// The device's current settings; flags bit 0x4 = full screen.
struct DXGLSettings {
  int32_t width, height, bpp;
  uint32_t flags;
};
extern DXGLSettings DXGLDisplaySettings;
// 1 while the device is being re-created during a mode switch.
extern int32_t DisplayReinit;
// Pixel formats (eight words as in a mode record) of the chosen display mode
// and of the primary surface.
extern uint32_t DXGLDisplayFormat[8];
extern uint32_t DXGLPrimaryFormat[8];

int DXGLinit(platform::Window* window, int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t flags);  // the whole device
int DXGLfree();                                                  // releases every surface and the device
int DXGLcreateDD(platform::Window* window, uint32_t flags);                  // opens the platform display, lists its modes
int DXGLenumModes();                                             // fills the mode table; its count
int DXGLfindMode(int32_t width, int32_t height, int32_t bitsPerPixel);  // first matching record, or -2
int DXGLsetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel);
int DXGLcreatePrimary(int32_t width, int32_t height);            // slot 1000, then the pages
int DXGLcreatePages(int32_t width, int32_t height);              // slots 1001-1003
int DXGLreleaseAll();

int DXGLsaveSurfPixels(int slot);     // one surface's pixels to the heap before a switch
int DXGLrestoreSurfPixels(int slot);  // and back into a re-made surface after it
int DXGLbackupSurfs();                // 1, or 0 when already saved
int DXGLreinit(platform::Window* window, int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t flags);  // 0 when nothing is saved
int DXGLrestoreSurfs();               // 1, or 0 when nothing is saved
int DXGLchangeMode(platform::Window* window, int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t flags);
int DXGLdisplayHook();                // around the mode switches; nothing to do here

int DXGLsurfacesSaved();  // 1 between a backup and its restore
platform::Window* DXGLwindow();       // the window the device was opened on

void DXGLdisplayReset();  // releases the device and clears its state (tests)
