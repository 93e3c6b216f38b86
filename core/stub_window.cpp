// Stands in for the main window module until it lands.
#include <cstdint>

int32_t WheelAccum;
