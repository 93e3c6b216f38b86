// The main window and the modal message box.
#pragma once

#include <cstdint>

namespace platform {
class Window;
}  // namespace platform

extern platform::Window* MainWnd;  // nullptr until WndCreate and after the window is destroyed

int32_t SysMessageBox(platform::Window* owner, const char* text, const char* caption, uint32_t type);
