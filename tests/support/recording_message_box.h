// The one message box of the tests: records every box it is shown and
// answers at once with a fixed button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_box.h"

class RecordingMessageBox final : public platform::MessageBox {
 public:
  int32_t Show(const char* text, const char* caption, uint32_t type) override {
    texts.emplace_back(text ? text : "");
    captions.emplace_back(caption ? caption : "");
    types.push_back(type);
    return answer;
  }
  int32_t answer = platform::IDOK;  // what every box answers
  std::vector<std::string> texts, captions;  // Shift-JIS, as the engine passed them
  std::vector<uint32_t> types;
};
