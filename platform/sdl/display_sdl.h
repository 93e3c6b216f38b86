// The SDL display device: a renderer on the program's window, one streaming
// texture that each presented picture is uploaded to, scaled with its aspect
// kept when the window is full screen.
#pragma once

#include "platform/display.h"

namespace platform {

// The SDL display (one per program); install it with SetDisplay. It draws
// into the SDL window given here, else the program's main window, else the
// first SDL window there is.
Display* SdlDisplay();
void SdlDisplayUseWindow(void* sdlWindow);  // an SDL_Window*; null: find the window

}  // namespace platform
