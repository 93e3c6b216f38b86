// What the picture decoders need from the surface records, for the fuzz target alone.
#include "graphics/surface.h"

uint8_t* DXGLlockSurfRec(DXGLSurf* surf, int) { return surf ? surf->pixels : nullptr; }
