// The system's input method as the engine sees it: an input context that is
// switched on only while a text field has the focus, the word being composed
// (with the clause being converted and the caret) and the text committed.
//
// Changes reach the engine as posted messages (platform/messages.h), as they
// would from an input method: WM_IME_STARTCOMPOSITION when a word begins,
// WM_IME_COMPOSITION with the change flags below for every change and for
// every commit, WM_IME_ENDCOMPOSITION when the word is gone. The engine then
// reads the context. Text here is UTF-8; positions count characters.
//
// Same shape as the input source: an interface, GetTextInput(), SetTextInput().
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// WM_IME_COMPOSITION change flags (lParam).
enum : uint32_t {
  GCS_COMPREADSTR = 0x0001,
  GCS_COMPREADATTR = 0x0002,
  GCS_COMPREADCLAUSE = 0x0004,
  GCS_COMPSTR = 0x0008,
  GCS_COMPATTR = 0x0010,
  GCS_COMPCLAUSE = 0x0020,
  GCS_CURSORPOS = 0x0080,
  GCS_DELTASTART = 0x0100,
  GCS_RESULTREADSTR = 0x0200,
  GCS_RESULTREADCLAUSE = 0x0400,
  GCS_RESULTSTR = 0x0800,
  GCS_RESULTCLAUSE = 0x1000,
};
// What a change of the composition carries, and what a commit carries.
constexpr uint32_t kCompositionChanged = GCS_COMPREADSTR | GCS_COMPREADATTR | GCS_COMPREADCLAUSE | GCS_COMPSTR |
                                         GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS | GCS_DELTASTART;
constexpr uint32_t kCompositionCommitted = GCS_RESULTREADSTR | GCS_RESULTREADCLAUSE | GCS_RESULTSTR | GCS_RESULTCLAUSE;

struct TextComposition {
  std::string text;           // UTF-8; empty while nothing is composed
  int32_t cursor = 0;         // caret, in characters from the start
  int32_t target_start = 0;   // the clause being converted, in characters
  int32_t target_length = 0;  // 0: no clause is being converted
};

class TextInput {
 public:
  virtual ~TextInput() = default;

  // The input method takes keys only while it is both enabled and open.
  virtual void SetEnabled(bool on) = 0;
  virtual bool Enabled() = 0;
  virtual void SetOpen(bool on) = 0;
  virtual bool Open() = 0;
  bool Active() { return Enabled() && Open(); }

  // Conversion and sentence modes as last set (the input method keeps its own).
  virtual void SetConversion(int32_t conversion, int32_t sentence) = 0;
  virtual void Conversion(int32_t* conversion, int32_t* sentence) = 0;

  virtual const TextComposition& Composition() = 0;
  // Replaces what the context reports as being composed, without a message.
  virtual void SetComposition(const TextComposition& composition) = 0;
  // Drops the word being composed, without a message.
  virtual void CancelComposition() = 0;
  // Everything committed since the last call, oldest first.
  virtual std::string TakeCommitted() = 0;
};

TextInput& GetTextInput();
void SetTextInput(TextInput* input);  // nullptr restores the headless one

// The input method of headless runs and tests: text is composed and committed
// by the caller, as a player would through the system's input method; while
// the context is not active nothing arrives.
class HeadlessTextInput final : public TextInput {
 public:
  void SetEnabled(bool on) override;
  bool Enabled() override { return enabled_; }
  void SetOpen(bool on) override;
  bool Open() override { return open_; }
  void SetConversion(int32_t conversion, int32_t sentence) override;
  void Conversion(int32_t* conversion, int32_t* sentence) override;
  const TextComposition& Composition() override { return composition_; }
  void SetComposition(const TextComposition& composition) override { composition_ = composition; }
  void CancelComposition() override;
  std::string TakeCommitted() override;

  // What a player does. Both post the messages an input method would and
  // return false (doing nothing) while the context is not active. An empty
  // text ends the composition.
  bool Compose(const std::string& utf8, int32_t cursor, int32_t targetStart = 0, int32_t targetLength = 0);
  bool Commit(const std::string& utf8);

  void Reset();  // enabled, closed, nothing composed or committed
  int32_t cancels() const { return cancels_; }

 private:
  void DropIfInactive();

  bool enabled_ = true;
  bool open_ = false;
  int32_t conversion_ = 0, sentence_ = 0;
  TextComposition composition_;
  std::string committed_;
  int32_t cancels_ = 0;
};

HeadlessTextInput& GetHeadlessTextInput();

// The posting rules both implementations share: what a new composition (or a
// commit, when committed is not empty) sends after `before`.
void PostCompositionChange(const TextComposition& before, const TextComposition& after, bool committed);
// Whether changes are posted at all: a modal dialog that reads the context
// itself switches them off, so that nothing it was typed reaches the main
// window's procedure afterwards. Gives the setting before.
bool SetCompositionMessages(bool on);

// UTF-8 text as characters: the byte offset of character index n (clamped to the text).
size_t Utf8Offset(const std::string& utf8, int32_t n);
int32_t Utf8Length(const std::string& utf8);

}  // namespace platform
