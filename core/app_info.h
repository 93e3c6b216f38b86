// Application information strings and numbers by kind code.
#pragma once

#include <cstdint>

void AppInfoSetDefaults();                 // the start-up defaults (title "QEX", version 1.00, ...)
const char* AppInfoString(int32_t kind);   // "" for a kind that names no string
int32_t AppInfoNumber(int32_t kind);       // 0 for a kind that names no number
