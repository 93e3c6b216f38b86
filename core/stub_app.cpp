// Stands in for the frame-loop module until it lands.
#include "core/app.h"

int32_t EngineActive = 1;
