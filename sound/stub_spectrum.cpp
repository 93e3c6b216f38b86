// Stands in for the spectrum analyser until it lands: no channel is analysed.
#include "sound/spectrum.h"

int32_t DSLdctPush(int32_t, uint32_t, const void*, uint32_t) { return 0; }
