// What the file layer needs from the window and the application strings, for the fuzz targets alone.
#include "core/system_commands.h"
#include "core/window.h"

platform::Window* MainWnd = nullptr;
int32_t SysMessageBox(platform::Window*, const char*, const char*, uint32_t) { return 2; }
const char* AppInfoString(int32_t) { return "QEX"; }
