// Stands in for the animator until it lands.
#include "sim/autodb.h"

int32_t AutoDBUpdate(int32_t, int32_t) { return 1; }
