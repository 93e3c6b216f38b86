// The keyframe animator of composed character pictures.
#pragma once

#include <cstdint>

int32_t AutoDBUpdate(int32_t step, int32_t slot);  // slot -1 = every running slot
