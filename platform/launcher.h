// Starting other programs and opening documents and web addresses.
//
// Programs are started with an argument vector, never through a shell, so
// no text handed to them can change what is run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct LaunchRequest {
  std::string program;            // a path, or a name looked up on PATH
  std::vector<std::string> args;  // argv[1...]
  std::string working_dir;        // native folder the program starts in ("" = ours)
  int32_t show = 1;               // the window show value the game asked for (0-10)
  bool wait = false;              // a handle to wait on is wanted
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts the program: with wait, a handle above 0 to pass to Finished;
  // without, 0; -1 when it could not be started.
  virtual int64_t Start(const LaunchRequest& request) = 0;
  // Non-blocking: true once the process has ended, with its exit code.
  virtual bool Finished(int64_t handle, int32_t* exit_code) = 0;
  // The desktop's command line for web addresses ("%1" standing for the address).
  virtual std::string BrowserCommand() = 0;
  // The program that opens documents and addresses with the desktop's choice.
  virtual std::string Opener() { return "xdg-open"; }
  // True when the native path names a file this system can run.
  virtual bool IsProgram(const std::string& native_path) = 0;
};

Launcher& GetLauncher();             // the installed launcher (a headless one until one is installed)
void SetLauncher(Launcher* launcher);  // nullptr restores the headless one

// Starts nothing: it records each request and answers with its settings.
class HeadlessLauncher final : public Launcher {
 public:
  int64_t Start(const LaunchRequest& request) override;
  bool Finished(int64_t handle, int32_t* exit_code) override;
  std::string BrowserCommand() override { return browser_command; }
  bool IsProgram(const std::string& native_path) override;

  std::vector<LaunchRequest> requests;
  std::string browser_command;  // "" = none registered
  int32_t exit_code = 0;
  int32_t running_checks = 0;   // Finished answers "still running" this many times first
  bool fail_start = false;
};

// fork and execvp; documents and addresses go to xdg-open.
class ExecLauncher final : public Launcher {
 public:
  int64_t Start(const LaunchRequest& request) override;
  bool Finished(int64_t handle, int32_t* exit_code) override;
  std::string BrowserCommand() override { return "\"xdg-open\" \"%1\""; }
  bool IsProgram(const std::string& native_path) override;
};

}  // namespace platform
