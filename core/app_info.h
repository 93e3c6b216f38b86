// Application information strings and numbers by kind code.
#pragma once

#include <cstdint>

const char* AppInfoString(int32_t kind);  // "" for a kind that names no string
