// Jumps, calls and call stacks.
#pragma once

#include "script/script_image.h"

// Points task n at a label of a file; the position, or 0 when either is missing.
VMPos TaskSetLabel(int task, const char* file, const char* label);
