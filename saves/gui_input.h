// The script windows' own copy of the input state.
#pragma once

#include <cstdint>

struct GuiInputState {
  uint8_t held[352];
  uint8_t pressed[352];
  uint8_t released[352];
  uint32_t mouse[4];    // Pressed, Released, Down, Repeat of the mouse words
  uint32_t action[5];   // Pressed, Released, Down, Repeat, RepeatSlow of the action words
};
extern GuiInputState GuiInputCopy;
