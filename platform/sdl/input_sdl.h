// The SDL input source and cursor service of the real program.
#pragma once

namespace platform {

// Call after SDL_Init with video: opens the controller subsystem, starts
// collecting key transitions and installs the SDL input source and cursors.
bool InstallSdlInput();
// Restores the headless source and cursors and frees what SDL gave us.
void ShutdownSdlInput();

}  // namespace platform
