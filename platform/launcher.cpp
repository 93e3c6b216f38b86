/*
 * Runs programs with fork and execvp, or just records the requests while no real launcher is
 * installed. Callers reach whichever is current through GetLauncher, pass Start a request and, if
 * it asked to wait, poll Finished with the handle until it returns true. For ExecLauncher that
 * handle is the child's process id, and the poll that returns true also reaps the child.
 */
#include "platform/launcher.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

HeadlessLauncher headless_launcher;
// Not owned: the launcher set here must stay alive until another one, or nullptr, is set.
Launcher* installed = nullptr;

// The argument vector is built before the fork: other threads may hold the
// allocator's lock, so the child only calls what is safe after a fork.
std::vector<char*> ArgVector(const LaunchRequest& request) {
  // The pointers lead into the request's own strings, so the request must outlive the vector. The
  // closing nullptr is how execvp finds the end.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const std::string& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

[[noreturn]] void ExecChild(const LaunchRequest& request, char* const* argv) {
  // The folder changes first, so a relative program path with a slash is resolved from
  // working_dir. _exit leaves the parent's exit handlers and copied stdio buffers alone.
  if (!request.working_dir.empty() && chdir(request.working_dir.c_str()) != 0) _exit(127);
  execvp(argv[0], argv);
  _exit(127);
}

}  // namespace

Launcher& GetLauncher() { return installed ? *installed : headless_launcher; }
void SetLauncher(Launcher* launcher) { installed = launcher; }

int64_t HeadlessLauncher::Start(const LaunchRequest& request) {
  std::string line = "launch: " + request.program;
  for (const std::string& a : request.args) line += " [" + a + "]";
  std::fprintf(stderr, "%s\n", line.c_str());
  requests.push_back(request);
  if (fail_start) return -1;
  // The count is taken after the push, so handles start at 1: a waiting request recorded third
  // gets 3.
  return request.wait ? static_cast<int64_t>(requests.size()) : 0;
}

bool HeadlessLauncher::Finished(int64_t, int32_t* code) {
  if (running_checks > 0) {
    --running_checks;
    return false;
  }
  *code = exit_code;
  return true;
}

bool HeadlessLauncher::IsProgram(const std::string& native_path) {
  struct stat st;
  return stat(native_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111);
}

int64_t ExecLauncher::Start(const LaunchRequest& request) {
  if (request.program.empty()) return -1;
  std::vector<char*> argv = ArgVector(request);
  if (request.wait) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) ExecChild(request, argv.data());
    return pid;
  }
  // Not waited for: a grandchild, so that no zombie is left behind.
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) ExecChild(request, argv.data());
    // The middle process passes on just the result of the second fork, as its exit status.
    _exit(grandchild < 0 ? 127 : 0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : -1;
}

bool ExecLauncher::Finished(int64_t handle, int32_t* exit_code) {
  // Passed to waitpid, 0 or -1 would mean a whole set of children and could reap another launch's
  // process.
  if (handle <= 0) {
    *exit_code = 0;
    return true;
  }
  int status = 0;
  pid_t r = waitpid(static_cast<pid_t>(handle), &status, WNOHANG);
  if (r == 0) return false;
  if (r < 0) {
    *exit_code = -1;
    return true;
  }
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool ExecLauncher::IsProgram(const std::string& native_path) {
  struct stat st;
  return stat(native_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(native_path.c_str(), X_OK) == 0;
}

}  // namespace platform
