// Modal message boxes with the Windows button sets and answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Box types (low nibble: buttons; 0x70 bits: icon).
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_OKCANCEL = 0x01;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x02;
constexpr uint32_t MB_YESNOCANCEL = 0x03;
constexpr uint32_t MB_YESNO = 0x04;
constexpr uint32_t MB_RETRYCANCEL = 0x05;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;

// Answers.
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDABORT = 3;
constexpr int32_t IDRETRY = 4;
constexpr int32_t IDIGNORE = 5;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

// The answers of a box type's buttons, left to right.
std::vector<int32_t> MessageBoxButtons(uint32_t type);
const char* MessageBoxButtonLabel(int32_t answer);
// Shift-JIS (CP932) text as UTF-8 for the screen; bytes that do not convert become '?'.
std::string Cp932ToUtf8(const std::string& text);

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Shows the box until the player answers; text and caption are Shift-JIS.
  virtual int32_t Show(const char* text, const char* caption, uint32_t type) = 0;
};

MessageBox& GetMessageBox();
void SetMessageBox(MessageBox* box);  // nullptr restores the headless box

// Prints caption and text to stderr and answers at once with button `answer`
// of the box (1 = the first), or its last button when answer is 0 or out of range.
class HeadlessMessageBox final : public MessageBox {
 public:
  int32_t Show(const char* text, const char* caption, uint32_t type) override;
  int32_t answer = 0;
  int32_t shown = 0;
};

}  // namespace platform
