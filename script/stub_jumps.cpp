// Stands in for the jump and call commands until they land: no task moves.
#include "script/jumps.h"

VMPos TaskSetLabel(int, const char*, const char*) { return 0; }
