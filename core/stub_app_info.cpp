// Stands in for the application information table until the system commands land.
#include "core/app_info.h"

namespace {
const char* title = "QEX";
}  // namespace

void AppInfoSetDefaults() { title = "QEX"; }
const char* AppInfoString(int32_t kind) {
  switch (kind) {
    case 0: case 0x101: return title;
    case 0x100: return "%s Ver.%d.%02d";
    case 0x500: case 0x600: return "%s";
    default: return "";
  }
}
int32_t AppInfoNumber(int32_t kind) { return kind == 0x102 ? 1 : 0; }
