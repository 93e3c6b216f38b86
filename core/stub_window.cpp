// Stands in for the main window module until it lands.
#include "core/window.h"

#include <cstdio>

int32_t WheelAccum;
platform::Window* MainWnd = nullptr;
int32_t SysMessageBox(platform::Window*, const char* text, const char* caption, uint32_t) {
  std::fprintf(stderr, "[%s] %s\n", caption, text);
  return 2;  // Cancel
}
