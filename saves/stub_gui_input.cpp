// Stands in for the script windows' input copy until that module lands.
#include "saves/gui_input.h"

GuiInputState GuiInputCopy;
