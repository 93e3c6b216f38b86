/*
 * Reads the environment on the first query and keeps the answer as 0 or 1; -1 means not read yet.
 */
#include "platform/debug_output.h"

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

int setting = -1;

}  // namespace

bool DebugOutput() {
  if (setting < 0) {
    const char* value = std::getenv("QEX_DEBUG");
    setting = (value && *value && std::strcmp(value, "0") != 0) ? 1 : 0;
  }
  return setting == 1;
}

void SetDebugOutputForTests(int on) { setting = on < 0 ? -1 : (on ? 1 : 0); }

}  // namespace platform
