// Script-built windows and controls.
#pragma once

void GuiFrame();  // one frame of the script windows
