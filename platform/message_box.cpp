/*
 * Turns box types into button lists and answers boxes through the installed MessageBox, which is
 * the headless one by default. That one picks its answer from the same list and prints the
 * converted text to stderr.
 */
#include "platform/message_box.h"

#include <cstdio>

#include "platform/text_encoding.h"

namespace platform {
namespace {

HeadlessMessageBox headless_box;
MessageBox* installed = &headless_box;

}  // namespace

MessageBox& GetMessageBox() { return *installed; }
// The box is not owned and must outlive its use here.
void SetMessageBox(MessageBox* box) { installed = box ? box : &headless_box; }

std::vector<int32_t> MessageBoxButtons(uint32_t type) {
  // The icon bits are masked off: 0x34 leaves 4, Yes and No. Unknown types get a lone OK.
  switch (type & 0x0F) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

const char* MessageBoxButtonLabel(int32_t answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
  }
}

std::string Cp932ToUtf8(const std::string& text) {
  std::string utf8;
  // If the conversion fails, the text is returned as it came.
  return ConvertWithPlaceholders(text, "UTF-8", "CP932", &utf8) ? utf8 : text;
}

int32_t HeadlessMessageBox::Show(const char* text, const char* caption, uint32_t type) {
  ++shown;
  std::vector<int32_t> buttons = MessageBoxButtons(type);
  int32_t result = buttons.back();
  // `answer` is a position, not an ID: 2 on a Yes/No box gives IDNO, which is 7.
  if (answer >= 1 && answer <= static_cast<int32_t>(buttons.size())) result = buttons[answer - 1];
  std::fprintf(stderr, "[message box] %s\n%s\n[answer] %s\n", Cp932ToUtf8(caption ? caption : "").c_str(),
               Cp932ToUtf8(text ? text : "").c_str(), MessageBoxButtonLabel(result));
  return result;
}

}  // namespace platform
