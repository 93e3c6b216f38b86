/*
 * Hands out the installed input method, or the headless one while none is set, and turns a change
 * of composition into start, change and end messages. The UTF-8 helpers find characters by
 * skipping continuation bytes.
 */
#include "platform/text_input.h"

#include "platform/messages.h"

namespace platform {
namespace {

TextInput* installed = nullptr;
bool post_changes = true;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

TextInput& GetTextInput() { return installed ? *installed : GetHeadlessTextInput(); }
void SetTextInput(TextInput* input) { installed = input; }

bool SetCompositionMessages(bool on) {
  const bool was = post_changes;
  post_changes = on;
  return was;
}

void PostCompositionChange(const TextComposition& before, const TextComposition& after, bool committed) {
  if (!post_changes) return;
  const bool was = !before.text.empty(), is = !after.text.empty();
  // A commit with nothing composed still gets a start here and an end below, so the two stay
  // paired.
  if (!was && (is || committed)) PostMessage(WM_IME_STARTCOMPOSITION, 0, 0);
  if (committed) PostMessage(WM_IME_COMPOSITION, 0, kCompositionCommitted);
  if (is) {
    PostMessage(WM_IME_COMPOSITION, 0, kCompositionChanged);
  } else if (was && !committed) {
    // The word was dropped: a change with no flags, as the system reports it.
    PostMessage(WM_IME_COMPOSITION, 0, 0);
  }
  if (!is && (was || committed)) PostMessage(WM_IME_ENDCOMPOSITION, 0, 0);
}

size_t Utf8Offset(const std::string& utf8, int32_t n) {
  size_t i = 0;
  // A negative n gives 0. With a three-byte character followed by "a", n = 1 gives 3, and n = 9
  // gives 4.
  for (int32_t k = 0; k < n && i < utf8.size(); ++k) {
    ++i;
    while (i < utf8.size() && IsContinuation(static_cast<unsigned char>(utf8[i]))) ++i;
  }
  return i;
}

int32_t Utf8Length(const std::string& utf8) {
  int32_t n = 0;
  for (unsigned char b : utf8)
    if (!IsContinuation(b)) ++n;
  return n;
}

}  // namespace platform
