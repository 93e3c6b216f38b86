// The SDL input method of the real program.
#pragma once

namespace platform {

// Call after SDL_Init with video: switches SDL's text input off until a text
// field asks for it, follows SDL's text events and installs the SDL input method.
void InstallSdlTextInput();
// Switches text input off and restores the headless input method.
void ShutdownSdlTextInput();

}  // namespace platform
