// The script windows' own copy of the input state: refreshed from the
// engine's input at the start of every frame of the windows (KeyReset also
// refreshes it at once), or made from generated pulses while the windows'
// input is overridden. Their bindings read only this copy.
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

// The action words by index. The held word and the held-or-auxiliary word
// of the bindings are both Down: the action step folds held and pressed
// inputs into that one word.
enum : int {
  kGuiActPressed = 0,
  kGuiActReleased = 1,
  kGuiActDown = 2,
  kGuiActRepeat = 3,
  kGuiActRepeatSlow = 4,
  kGuiActHeld = kGuiActDown,
  kGuiActAll = kGuiActDown,
};
