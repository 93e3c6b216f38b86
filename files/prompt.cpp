/*
 * Routes questions to the installed prompt, falling back separately for a missing ask or caption
 * function.
 */
#include "files/prompt.h"

#include "platform/message_box.h"

namespace {

const FilePromptIf* Installed = nullptr;

}  // namespace

// Keeps the pointer, not a copy, so the struct must outlive its use here.
void FilePromptSet(const FilePromptIf* prompt) { Installed = prompt; }

int32_t FilePromptAsk(const char* text, const char* caption, uint32_t flags) {
  if (!caption) caption = FilePromptCaption();
  if (Installed && Installed->ask) return Installed->ask(text, caption, flags);
  return platform::GetMessageBox().Show(text, caption, flags);
}

const char* FilePromptCaption() {
  if (Installed && Installed->caption) {
    const char* c = Installed->caption();
    if (c) return c;
  }
  return "QEX";
}
