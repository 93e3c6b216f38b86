// Stands in until the table-slot module lands.
#include "graphics/tables.h"

TblSlot GfxTablePool[kGfxTableSlots];
