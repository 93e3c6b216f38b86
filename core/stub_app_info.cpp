// Stands in for the application information table until the system commands land.
#include "core/app_info.h"

const char* AppInfoString(int32_t kind) { return kind == 0 ? "QEX" : ""; }
