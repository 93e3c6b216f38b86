// The SDL implementations of the platform services, for the real program.
//
// The window owns the SDL window; the display device puts its renderer on it
// (logical size 800 x 600, so the page keeps its aspect in full screen and
// mouse positions arrive in logical co-ordinates). Other SDL services reach
// the window here, and may see every SDL event through a handler before the
// window turns it into messages (the wheel comes through the input source).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>

namespace platform {

// SDL start-up; installs the SDL window, message box, instance guard, display and input.
bool InstallSdlPlatform();
void ShutdownSdlPlatform();  // restores the headless services and quits SDL

class Audio;
Audio* SdlAudioDevice();  // the sound card, pulled on SDL's audio thread

SDL_Window* SdlMainWindow();      // nullptr while no window exists
void AddSdlEventHandler(std::function<void(const SDL_Event&)> handler);

// The one mapping between the logical page and the window's pixels, through
// the renderer's scale and letterbox (one to one while the window has no
// renderer), for the window's cursor warps and the input source's pointer.
// A logical position to the window pixel under the middle of its page pixel.
void SdlLogicalToWindow(SDL_Window* window, int32_t x, int32_t y, int* windowX, int* windowY);
// A window pixel to its logical position, which is negative left of or above the page.
void SdlWindowToLogical(SDL_Window* window, int windowX, int windowY, int32_t* x, int32_t* y);

}  // namespace platform
