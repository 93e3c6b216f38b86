// Stands in for the save slots until they land: no page snapshot yet.
#include "saves/save_slots.h"

int32_t ISaveThumb() { return 0; }
int32_t ISaveNone() { return -1; }
