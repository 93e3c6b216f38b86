// The frame loop: engine start-up and shutdown and one pass of logic frames.
#pragma once

#include <cstdint>

extern int32_t EngineActive;      // 0 while the engine is suspended
