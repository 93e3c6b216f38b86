// Stands in for the script windows until they land.
#include "saves/script_windows.h"

void GuiFrame() {}
