#define SDL_MAIN_HANDLED
// The game program. It takes no options: the game is the folder it lies in.
#include "core/entry.h"
#include "platform/launcher.h"
#include "platform/sdl/sdl_platform.h"

int main(int, char**) {
  // Without SDL the window cannot be made, and start-up reports that itself.
  platform::InstallSdlPlatform();
  static platform::ExecLauncher launcher;
  platform::SetLauncher(&launcher);
  int32_t code = WinMain(nullptr, nullptr, "", 1);
  platform::ShutdownSdlPlatform();
  return ExitStatus(code);
}
