// How the file layer asks the player something. The file layer sits below the
// window and the application strings, so the engine installs its prompt (the
// main window's message box, the application's title) at start-up; until then
// (tools, tests) questions go to the platform's message box with the caption "QEX".
#pragma once

#include <cstdint>

struct FilePromptIf {
  // A modal box: text, caption and MB_* flags; returns the ID* of the answer.
  int32_t (*ask)(const char* text, const char* caption, uint32_t flags);
  // The caption of the file layer's boxes (the application's title).
  const char* (*caption)();
};

// Installs the prompt (null: back to the platform's message box).
void FilePromptSet(const FilePromptIf* prompt);
// Shows a box through the installed prompt; a null caption is the application's title.
int32_t FilePromptAsk(const char* text, const char* caption, uint32_t flags);
// The caption the boxes use.
const char* FilePromptCaption();
