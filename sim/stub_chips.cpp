// Stands in for the chips until they land.
#include "sim/chips.h"

void ChipStep() {}
