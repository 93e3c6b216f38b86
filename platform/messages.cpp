#include "platform/messages.h"

#include <deque>
#include <map>
#include <string>

#include "platform/window.h"

namespace platform {
namespace {

std::deque<Msg> queue;
bool quit_pending = false;
int32_t quit_code = 0;
std::map<std::string, uint32_t> registered;

}  // namespace

void PostMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  queue.push_back(Msg{message, wParam, lParam});
}

void PostQuitMessage(int32_t exitCode) {
  quit_pending = true;
  quit_code = exitCode;
}

bool PeekMessage(Msg* out) {
  GetWindow().PumpEvents();
  if (!queue.empty()) {
    if (out) *out = queue.front();
    return true;
  }
  if (quit_pending) {
    if (out) *out = Msg{WM_QUIT, static_cast<uint64_t>(quit_code), 0};
    return true;
  }
  return false;
}

bool GetMessage(Msg* out) {
  Msg m;
  // No pending message here means the caller did not peek first; the
  // engine never waits, so a bare WM_NULL is handed back instead of blocking.
  if (!queue.empty()) {
    m = queue.front();
    queue.pop_front();
  } else if (quit_pending) {
    quit_pending = false;
    m = Msg{WM_QUIT, static_cast<uint64_t>(quit_code), 0};
  }
  if (out) *out = m;
  return m.message != WM_QUIT;
}

uint32_t RegisterWindowMessage(const char* name) {
  auto it = registered.find(name);
  if (it != registered.end()) return it->second;
  uint32_t id = kRegisteredMessageBase + static_cast<uint32_t>(registered.size());
  registered.emplace(name, id);
  return id;
}

void MessageQueueReset() {
  queue.clear();
  quit_pending = false;
  quit_code = 0;
  registered.clear();
}

}  // namespace platform
