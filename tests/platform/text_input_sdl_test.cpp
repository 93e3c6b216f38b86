// SDL's text events through the dummy video driver into the SDL input
// method: text input only while the context is open, the word being
// composed with its caret and clause, long words whole, commits, and the
// messages an input method posts for each.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/messages.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/text_input.h"
#include "platform/window.h"

namespace {

class SdlTextInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::MessageQueueReset();
    ASSERT_TRUE(platform::InstallSdlPlatform());
    ASSERT_TRUE(platform::GetWindow().Create("QEX", 800, 600));
    window = platform::SdlMainWindow();
  }
  void TearDown() override {
    platform::GetWindow().Destroy();
    platform::ShutdownSdlPlatform();
    platform::MessageQueueReset();
  }
  void PushEditing(const char* utf8, int start, int length) {
    SDL_Event ev{};
    ev.type = SDL_TEXTEDITING;
    ev.edit.windowID = SDL_GetWindowID(window);
    std::strncpy(ev.edit.text, utf8, sizeof ev.edit.text - 1);
    ev.edit.start = start;
    ev.edit.length = length;
    SDL_PushEvent(&ev);
  }
  void PushInput(const char* utf8) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    ev.text.windowID = SDL_GetWindowID(window);
    std::strncpy(ev.text.text, utf8, sizeof ev.text.text - 1);
    SDL_PushEvent(&ev);
  }
  // Pumps SDL's events and takes every message they posted: {message, lParam}.
  static std::vector<std::pair<uint32_t, int64_t>> Messages() {
    std::vector<std::pair<uint32_t, int64_t>> out;
    platform::Msg msg;
    while (platform::PeekMessage(&msg) && platform::GetMessage(&msg)) out.push_back({msg.message, msg.lParam});
    return out;
  }
  SDL_Window* window = nullptr;
};

using Posted = std::vector<std::pair<uint32_t, int64_t>>;

TEST_F(SdlTextInputTest, ComposedAndCommittedTextArriveWhileOpen) {
  platform::TextInput& input = platform::GetTextInput();
  EXPECT_FALSE(SDL_IsTextInputActive());  // the game's keys come first
  PushEditing("か", 1, 0);
  EXPECT_EQ(Messages(), Posted{});
  EXPECT_EQ(input.Composition().text, "");

  input.SetOpen(true);
  EXPECT_TRUE(SDL_IsTextInputActive());
  PushEditing("かな", 1, 0);
  EXPECT_EQ(Messages(), (Posted{{platform::WM_IME_STARTCOMPOSITION, 0},
                                {platform::WM_IME_COMPOSITION, platform::kCompositionChanged}}));
  EXPECT_EQ(input.Composition().text, "かな");
  EXPECT_EQ(input.Composition().cursor, 1);
  EXPECT_EQ(input.Composition().target_length, 0);
  // A selection is the clause being converted.
  PushEditing("仮名です", 0, 2);
  EXPECT_EQ(Messages(), (Posted{{platform::WM_IME_COMPOSITION, platform::kCompositionChanged}}));
  EXPECT_EQ(input.Composition().target_start, 0);
  EXPECT_EQ(input.Composition().target_length, 2);

  PushInput("仮名です");
  EXPECT_EQ(Messages(), (Posted{{platform::WM_IME_COMPOSITION, platform::kCompositionCommitted},
                                {platform::WM_IME_ENDCOMPOSITION, 0}}));
  EXPECT_EQ(input.Composition().text, "");
  EXPECT_EQ(input.TakeCommitted(), "仮名です");
  EXPECT_EQ(input.TakeCommitted(), "");

  // A word dropped in the input method: a change without flags.
  PushEditing("あ", 1, 0);
  PushEditing("", 0, 0);
  EXPECT_EQ(Messages(), (Posted{{platform::WM_IME_STARTCOMPOSITION, 0},
                                {platform::WM_IME_COMPOSITION, platform::kCompositionChanged},
                                {platform::WM_IME_COMPOSITION, 0},
                                {platform::WM_IME_ENDCOMPOSITION, 0}}));

  input.SetOpen(false);
  EXPECT_FALSE(SDL_IsTextInputActive());
  PushInput("x");
  EXPECT_EQ(Messages(), Posted{});
  EXPECT_EQ(input.TakeCommitted(), "");
}

TEST_F(SdlTextInputTest, LongWordsArriveWhole) {
  platform::TextInput& input = platform::GetTextInput();
  input.SetOpen(true);
  const char* longWord = "あいうえおかきくけこさしすせそ";  // 45 bytes
  SDL_Event ev{};
  ev.type = SDL_TEXTEDITING_EXT;
  ev.editExt.windowID = SDL_GetWindowID(window);
  ev.editExt.text = SDL_strdup(longWord);
  ev.editExt.start = 15;
  ev.editExt.length = 0;
  SDL_PushEvent(&ev);
  Messages();
  EXPECT_EQ(input.Composition().text, longWord);
  EXPECT_EQ(input.Composition().cursor, 15);
  // Disabled, the open input method takes nothing either, and the word it
  // was composing is dropped as the system would drop it.
  input.SetEnabled(false);
  EXPECT_FALSE(SDL_IsTextInputActive());
  EXPECT_EQ(input.Composition().text, "");
  EXPECT_EQ(Messages(), (Posted{{platform::WM_IME_COMPOSITION, 0}, {platform::WM_IME_ENDCOMPOSITION, 0}}));
}

}  // namespace
