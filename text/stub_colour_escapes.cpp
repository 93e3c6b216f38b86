// Stands in for the colour escapes until they land.
#include "text/colour_escapes.h"

uint32_t TextColTbl[kTextColours][kTextColColumns];
int32_t TextColSel = 0;
