// SDL's text input as the input method: SDL_TEXTEDITING (and its long form)
// reports the word being composed with its caret and the selected clause,
// SDL_TEXTINPUT the text committed. SDL has no way to put a word back into
// the system's input method, so SetComposition changes only what this
// context reports.
#include "platform/sdl/text_input_sdl.h"

#include <SDL.h>

#include <memory>

#include "platform/sdl/sdl_platform.h"
#include "platform/text_input.h"

namespace platform {
namespace {

class SdlTextInput final : public TextInput {
 public:
  void SetEnabled(bool on) override {
    enabled_ = on;
    Apply();
  }
  bool Enabled() override { return enabled_; }
  void SetOpen(bool on) override {
    open_ = on;
    Apply();
  }
  bool Open() override { return open_; }
  void SetConversion(int32_t conversion, int32_t sentence) override {
    conversion_ = conversion;
    sentence_ = sentence;
  }
  void Conversion(int32_t* conversion, int32_t* sentence) override {
    if (conversion) *conversion = conversion_;
    if (sentence) *sentence = sentence_;
  }
  const TextComposition& Composition() override { return composition_; }
  void SetComposition(const TextComposition& composition) override { composition_ = composition; }
  void CancelComposition() override {
    if (SDL_IsTextInputActive()) SDL_ClearComposition();
    composition_ = TextComposition{};
  }
  std::string TakeCommitted() override {
    std::string out;
    out.swap(committed_);
    return out;
  }

  void OnEvent(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_TEXTEDITING:
        Edited(ev.edit.text, ev.edit.start, ev.edit.length);
        break;
      case SDL_TEXTEDITING_EXT:
        Edited(ev.editExt.text, ev.editExt.start, ev.editExt.length);
        // The long form's text is ours to free.
        SDL_free(ev.editExt.text);
        break;
      case SDL_TEXTINPUT: {
        if (!Active()) break;
        TextComposition before = composition_;
        composition_ = TextComposition{};
        std::string text = ev.text.text;
        committed_ += text;
        PostCompositionChange(before, composition_, !text.empty());
        break;
      }
      default: break;
    }
  }

 private:
  // Text input runs only while the input method is both enabled and open,
  // so that keys are never taken from the game otherwise.
  void Apply() {
    if (Active()) {
      if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    } else {
      if (SDL_IsTextInputActive()) SDL_StopTextInput();
      // The word being composed is gone with it, and the engine hears so.
      if (!composition_.text.empty()) {
        TextComposition before = composition_;
        composition_ = TextComposition{};
        PostCompositionChange(before, composition_, false);
      }
    }
  }

  void Edited(const char* text, int32_t start, int32_t length) {
    if (!Active()) return;
    TextComposition before = composition_;
    composition_.text = text ? text : "";
    const int32_t chars = Utf8Length(composition_.text);
    // start is the caret; a positive length selects the clause being converted.
    composition_.cursor = start < 0 ? 0 : start > chars ? chars : start;
    composition_.target_start = composition_.cursor;
    composition_.target_length = length > 0 ? length : 0;
    if (composition_.target_start + composition_.target_length > chars)
      composition_.target_length = chars - composition_.target_start;
    PostCompositionChange(before, composition_, false);
  }

  bool enabled_ = true;
  bool open_ = false;
  int32_t conversion_ = 0, sentence_ = 0;
  TextComposition composition_;
  std::string committed_;
};

std::unique_ptr<SdlTextInput> sdl_text_input;
bool handler_added = false;

}  // namespace

void InstallSdlTextInput() {
  // Long words arrive whole rather than in pieces of 32 bytes.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  // SDL starts with text input on; the game keys come first until a field asks.
  SDL_StopTextInput();
  if (!sdl_text_input) sdl_text_input = std::make_unique<SdlTextInput>();
  if (!handler_added) {
    handler_added = true;
    AddSdlEventHandler([](const SDL_Event& ev) {
      if (sdl_text_input) sdl_text_input->OnEvent(ev);
      else if (ev.type == SDL_TEXTEDITING_EXT) SDL_free(ev.editExt.text);
    });
  }
  SetTextInput(sdl_text_input.get());
}

void ShutdownSdlTextInput() {
  SetTextInput(nullptr);
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsTextInputActive()) SDL_StopTextInput();
  sdl_text_input.reset();
  // The window's handlers are cleared with it.
  handler_added = false;
}

}  // namespace platform
