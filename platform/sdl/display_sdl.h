// The SDL display device: a renderer on the program's window, one streaming
// texture that each presented picture is uploaded to, scaled with its aspect
// kept when the window is full screen.
#pragma once

#include "platform/display.h"

namespace platform {

// The SDL display (one per program). Install it with SetDisplay; Open takes
// the SDL_Window* of the platform window (null: the program's first window).
Display* SdlDisplay();

}  // namespace platform
