/*
 * Simulates an input method: Compose replaces the word being composed, and Commit ends it and adds
 * text to a buffer that TakeCommitted empties. Both are refused unless Active() holds. They report
 * each change with the composition before and after it.
 */
#include "platform/text_input.h"

namespace platform {

void HeadlessTextInput::SetEnabled(bool on) {
  enabled_ = on;
  // Runs after the flag has changed, because DropIfInactive judges by the new state.
  DropIfInactive();
}

void HeadlessTextInput::SetOpen(bool on) {
  open_ = on;
  DropIfInactive();
}

// An input method switched off drops the word it was composing, and says so.
void HeadlessTextInput::DropIfInactive() {
  if (Active() || composition_.text.empty()) return;
  TextComposition before = composition_;
  composition_ = TextComposition{};
  PostCompositionChange(before, composition_, false);
}

void HeadlessTextInput::SetConversion(int32_t conversion, int32_t sentence) {
  conversion_ = conversion;
  sentence_ = sentence;
}

void HeadlessTextInput::Conversion(int32_t* conversion, int32_t* sentence) {
  if (conversion) *conversion = conversion_;
  if (sentence) *sentence = sentence_;
}

void HeadlessTextInput::CancelComposition() {
  // Unlike DropIfInactive, this posts no change; it only raises the counter, even when nothing was
  // being composed.
  composition_ = TextComposition{};
  ++cancels_;
}

std::string HeadlessTextInput::TakeCommitted() {
  std::string out;
  out.swap(committed_);
  return out;
}

bool HeadlessTextInput::Compose(const std::string& utf8, int32_t cursor, int32_t targetStart, int32_t targetLength) {
  if (!Active()) return false;
  TextComposition before = composition_;
  const int32_t length = Utf8Length(utf8);
  composition_.text = utf8;
  // Positions count in the units of Utf8Length and are clamped to the text instead of being
  // refused.
  composition_.cursor = cursor < 0 ? 0 : cursor > length ? length : cursor;
  composition_.target_start = targetStart < 0 ? 0 : targetStart > length ? length : targetStart;
  composition_.target_length = targetLength < 0 ? 0 : targetLength;
  // Shortens a target that runs past the end: with length 5, start 4 and target length 3 it
  // becomes 1.
  if (composition_.target_start + composition_.target_length > length)
    composition_.target_length = length - composition_.target_start;
  PostCompositionChange(before, composition_, false);
  return true;
}

bool HeadlessTextInput::Commit(const std::string& utf8) {
  if (!Active()) return false;
  TextComposition before = composition_;
  composition_ = TextComposition{};
  committed_ += utf8;
  // The flag is true only when text was really committed; an empty commit just ends the
  // composition.
  PostCompositionChange(before, composition_, !utf8.empty());
  return true;
}

void HeadlessTextInput::Reset() { *this = HeadlessTextInput{}; }

HeadlessTextInput& GetHeadlessTextInput() {
  static HeadlessTextInput input;
  return input;
}

}  // namespace platform
