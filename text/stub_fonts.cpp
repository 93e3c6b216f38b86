// Stands in for the font module until it lands.
#include "text/fonts.h"

void FontBuildAll() {}
void FontFreeAll() {}
void GlyphSurfFree() {}
