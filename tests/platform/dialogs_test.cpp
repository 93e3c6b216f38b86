#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/headless/input_headless.h"
#include "platform/messages.h"
#include "platform/text_encoding.h"
#include "platform/text_input.h"

namespace platform {
namespace {

// A dialog whose procedure logs what it receives.
struct Logged {
  Dialog d;
  std::vector<std::string> log;
  Logged() {
    d.width = 300;
    d.height = 200;
    d.Add(10, kDlgEdit, 10, 10, 200, 20);
    d.Add(11, kDlgRadio, 10, 40, 100, 18, "a");
    d.Add(12, kDlgRadio, 10, 60, 100, 18, "b");
    d.Add(13, kDlgCheck, 10, 80, 100, 18, "c");
    d.Add(14, kDlgTrackbar, 10, 100, 200, 24).rangeMax = 10;
    d.Add(15, kDlgLabel, 10, 130, 100, 14, "label");
    DlgControl& ok = d.Add(DLG_IDOK, kDlgButton, 120, 170, 76, 22, "OK");
    ok.isDefault = true;
    d.Add(DLG_IDCANCEL, kDlgButton, 210, 170, 76, 22, "Cancel");
    d.proc = [this](Dialog& self, const DlgEvent& e) -> int32_t {
      if (e.message == DLG_KEYDOWN) return 0;
      std::string entry = std::to_string(e.message) + ":" + std::to_string(e.id) + ":" + std::to_string(e.code);
      if (e.message == DLG_CHAR) entry += ":" + std::string(1, char(e.ch));
      log.push_back(entry);
      if (e.message == DLG_CHAR && e.ch == 'x') return 1;  // the subclass swallows x
      if (e.message == DLG_COMMAND && (e.id == DLG_IDOK || e.id == DLG_IDCANCEL)) self.End(e.id);
      return 0;
    };
  }
};

std::string Cmd(int32_t id, int32_t code) { return "273:" + std::to_string(id) + ":" + std::to_string(code); }

TEST(DialogModel, AnEditReportsItsUpdateBeforeItsChange) {
  Logged t;
  t.d.Focus(10);
  t.d.Type(10, "ax");
  EXPECT_EQ(t.d.Find(10)->text, "a");
  EXPECT_EQ(t.log, (std::vector<std::string>{"258:10:0:a", Cmd(10, EN_UPDATE), Cmd(10, EN_CHANGE), "258:10:0:x"}));
  t.log.clear();
  t.d.Focus(11);  // leaving the edit
  EXPECT_EQ(t.log, (std::vector<std::string>{Cmd(10, EN_KILLFOCUS)}));
}

TEST(DialogModel, RadiosClearTheirGroupAndDisabledControlsIgnoreThePlayer) {
  Logged t;
  t.d.Click(11);
  t.d.Click(12);
  EXPECT_EQ(t.d.Find(11)->checked, 0);
  EXPECT_EQ(t.d.Find(12)->checked, 1);
  t.d.Find(13)->enabled = false;
  t.d.Click(13);
  EXPECT_EQ(t.d.Find(13)->checked, 0);
  t.d.SetTrack(14, 99);
  EXPECT_EQ(t.d.Find(14)->pos, 10);
  EXPECT_EQ(t.log, (std::vector<std::string>{Cmd(11, BN_CLICKED), Cmd(12, BN_CLICKED), "276:14:0"}));
}

TEST(DialogKeys, TabArrowsEnterAndEscape) {
  struct Case {
    std::vector<uint8_t> keys;
    int32_t focusedId;  // -1: none
    int32_t result;     // 0: still open
  } cases[] = {
      {{0x0F}, 10, 0},                    // Tab: the edit first
      {{0x0F, 0x0F}, 11, 0},              // then the first radio
      {{0x0F, 0x0F, 0x0F, 0x0F}, 13, 0},  // radio, radio, check
      {{0x0F, 0x2A, 0x0F}, 11, 0},        // Shift is a key like any other here: Tab again
      {{0x1C}, -1, DLG_IDOK},             // Enter presses the default button
      {{0x01}, -1, DLG_IDCANCEL},
      {{0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x1C}, DLG_IDCANCEL, DLG_IDCANCEL},  // Enter on Cancel
  };
  for (const Case& c : cases) {
    Logged t;
    for (uint8_t k : c.keys) DialogKey(t.d, k, false);
    if (c.focusedId >= 0) {
      ASSERT_GE(t.d.focus, 0);
      EXPECT_EQ(t.d.controls[t.d.focus].id, c.focusedId);
    }
    EXPECT_EQ(t.d.Ended() ? t.d.Result() : 0, c.result);
  }
  // Arrows check the next radio of the group, move a trackbar, and type goes to a focused edit.
  Logged t;
  t.d.Focus(11);
  DialogKey(t.d, 0xD0, false);
  EXPECT_EQ(t.d.Find(12)->checked, 1);
  t.d.Focus(14);
  DialogKey(t.d, 0xCD, false);
  DialogKey(t.d, 0xCD, false);
  EXPECT_EQ(t.d.Find(14)->pos, 2);
  t.d.Focus(10);
  DialogKey(t.d, 0x23, false);  // h
  DialogKey(t.d, 0x17, true);   // I
  DialogKey(t.d, 0x0E, false);  // Backspace
  EXPECT_EQ(t.d.Find(10)->text, "h");
}

TEST(DialogMouse, ClicksHitControlsWhereTheyAreDrawn) {
  Logged t;
  // Centred: (800 - 300) / 2 = 250, (600 - 200) / 2 + 10 = 210.
  DialogMouse(t.d, 250 + 15, 210 + 85, 800, 600);
  EXPECT_EQ(t.d.Find(13)->checked, 1);
  DialogMouse(t.d, 250 + 10 + 5 + 95, 210 + 110, 800, 600);  // the trackbar's middle
  EXPECT_EQ(t.d.Find(14)->pos, 5);
  DialogMouse(t.d, 250 + 130, 210 + 175, 800, 600);
  EXPECT_EQ(t.d.Result(), DLG_IDOK);
}

TEST(DialogSheet, PagesAreBuiltOnFirstShowAndOkReachesOnlyThose) {
  std::vector<std::string> log;
  PropertySheet s;
  for (int p = 0; p < 3; ++p)
    s.pages.push_back({"P" + std::to_string(p), [&log, p](Dialog& d) {
                         d.proc = [&log, p](Dialog&, const DlgEvent& e) -> int32_t {
                           log.push_back(std::to_string(p) + ":" + std::to_string(e.message) + ":" +
                                         std::to_string(e.code));
                           return 0;
                         };
                       }});
  s.start = 1;
  s.Begin();
  s.Activate(0);
  s.Activate(1);
  s.Ok();
  EXPECT_EQ(log, (std::vector<std::string>{"1:272:0", "1:78:-200", "0:272:0", "0:78:-200", "1:78:-200", "0:78:-202",
                                           "1:78:-202"}));
  EXPECT_EQ(s.frame.Result(), 1);
  SheetKey(s, 0x01, false);  // nothing more after the end
}

// The loop host takes its keys from the input source, one 16 ms step a frame,
// and shows the dialog on the display each step.
TEST(DialogLoopHost, HeadlessStepsAreInputFrames) {
  HeadlessInput& in = GetHeadlessInput();
  in.Reset();
  ASSERT_TRUE(in.LayerOpen());
  ASSERT_TRUE(in.DeviceCreate(InputDevice::kKeyboard, 0));
  ASSERT_TRUE(in.DeviceAcquire(InputDevice::kKeyboard, 0, true));
  in.QueueKey(0, 0x01, true);  // the engine's own frame before the dialog opened
  in.BeginFrame();
  std::vector<KeyEvent> seen;
  ASSERT_TRUE(in.KeyboardReadEvents(seen, 16));
  ASSERT_TRUE(GetHeadlessDisplay().Open(nullptr));
  in.QueueKey(4, 0x0F, true);  // Tab, Tab, then Enter on the first radio (default button: OK)
  in.QueueKey(5, 0x0F, true);
  in.QueueKey(9, 0x1C, true);
  SteppingClock clock;
  SetClock(&clock);
  const uint64_t presents = GetHeadlessDisplay().PresentCount();
  int steps = 0;
  SetDialogStepHook([&] { return ++steps < 100; });
  Logged t;
  EXPECT_EQ(DialogRun(t.d), DLG_IDOK);
  EXPECT_EQ(steps, 9);  // frames 1-9
  EXPECT_EQ(t.d.controls[t.d.focus].id, 11);
  EXPECT_GE(GetHeadlessDisplay().PresentCount() - presents, 8u);

  // A dialog that outlasts the run is cancelled.
  steps = 0;
  Logged u;
  EXPECT_EQ(DialogRun(u.d), DLG_IDCANCEL);
  EXPECT_EQ(steps, 100);
  SetDialogStepHook(nullptr);
  SetClock(nullptr);
  in.Reset();
  GetHeadlessDisplay().Clear();
}


// ---- The input method in a running dialog ----

class DialogTextInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ime().Reset();
    MessageQueueReset();
    SetDialogHost(&host);
  }
  void TearDown() override {
    SetDialogHost(nullptr);
    ime().Reset();
    MessageQueueReset();
  }
  static HeadlessTextInput& ime() { return GetHeadlessTextInput(); }
  static std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8); }
  ScriptedDialogHost host;
};

TEST_F(DialogTextInput, OnOnlyWhileAnEditHasTheFocusAndAsBeforeAfterwards) {
  ime().SetEnabled(false);
  Logged t;
  t.d.focus = 1;  // the radio
  bool onInEdit = false, offOutside = true, openInside = false;
  host.OnDialog([&](Dialog& d) {
    offOutside = !ime().Active();
    d.Focus(10);
    onInEdit = ime().Active();
    EXPECT_TRUE(ime().Compose("\xE3\x81\x82", 1));  // あ, being composed
  });
  host.OnDialog([&](Dialog& d) {
    EXPECT_EQ(d.Find(10)->composition, Sjis("あ"));
    d.Focus(11);  // leaving the edit drops the word
    openInside = ime().Open();
    EXPECT_TRUE(ime().Composition().text.empty());
    EXPECT_TRUE(d.Find(10)->composition.empty());
    d.Click(DLG_IDOK);
  });
  EXPECT_EQ(DialogRun(t.d), DLG_IDOK);
  EXPECT_TRUE(offOutside);
  EXPECT_TRUE(onInEdit);
  EXPECT_FALSE(openInside);
  // As it was found: disabled and closed; and nothing reached the main window.
  EXPECT_FALSE(ime().Enabled());
  EXPECT_FALSE(ime().Open());
  Msg msg;
  EXPECT_FALSE(PeekMessage(&msg));
}

TEST_F(DialogTextInput, AMainWindowWordIsDroppedAsTheWindowHearsAndItsInputComesBack) {
  ime().SetOpen(true);
  ASSERT_TRUE(ime().Compose("\xE3\x81\x84", 1));  // い, for a script field
  MessageQueueReset();
  Logged t;
  host.OnDialog([&](Dialog& d) {
    EXPECT_FALSE(ime().Open());
    d.Click(DLG_IDOK);
  });
  EXPECT_EQ(DialogRun(t.d), DLG_IDOK);
  EXPECT_TRUE(ime().Open());
  EXPECT_TRUE(ime().Composition().text.empty());
  // The drop, then nothing more.
  std::vector<uint32_t> posted;
  Msg msg;
  while (PeekMessage(&msg) && GetMessage(&msg)) posted.push_back(msg.message);
  EXPECT_EQ(posted, (std::vector<uint32_t>{WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
}

TEST_F(DialogTextInput, CommittedTextGoesThroughTheEditsCheckInShiftJis) {
  struct Case {
    const char* committed;  // UTF-8
    const char* expect;     // UTF-8
  } cases[] = {
      {"名前", "名前"},
      {"a\xF0\x9F\x98\x80" "b", "ab"},  // no CP932 form: refused
      {"axb", "ab"},                    // the procedure swallows x, as it would a typed one
      {"①～", "①～"},                 // NEC row and the wave dash as CP932 has them
  };
  for (const Case& c : cases) {
    Logged t;
    host.steps.clear();
    host.next = 0;
    host.OnDialog([&](Dialog& d) {
      d.Focus(10);
      EXPECT_TRUE(ime().Commit(c.committed));
    });
    host.OnDialog([&](Dialog& d) { d.Click(DLG_IDOK); });
    DialogRun(t.d);
    EXPECT_EQ(t.d.Find(10)->text, Sjis(c.expect)) << c.committed;
  }
}

TEST_F(DialogTextInput, TheWordBeingComposedShowsAtTheCaretAndTakesTheKeys) {
  Logged t;
  host.OnDialog([&](Dialog& d) {
    d.Focus(10);
    d.Find(10)->text = "ab";
    d.SelectText(10, 1, 1);
    // かんじ with the caret after two characters and the last two being converted.
    EXPECT_TRUE(ime().Compose("\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98", 2, 1, 2));
  });
  host.OnDialog([&](Dialog& d) {
    const DlgControl& e = *d.Find(10);
    EXPECT_EQ(e.composition, Sjis("かんじ"));
    EXPECT_EQ(e.compositionCaret, 4);
    EXPECT_EQ(e.targetStart, 2);
    EXPECT_EQ(e.targetLength, 4);
    // Keys are the input method's while a word is composed: Backspace and Enter do nothing here.
    DialogKey(d, 0x0E, false);
    DialogKey(d, 0x1C, false);
    EXPECT_EQ(d.Find(10)->text, "ab");
    EXPECT_FALSE(d.Ended());
    // The edit is drawn with the word in it, underlined.
    std::vector<uint32_t> page(800 * 600, 0);
    DialogDraw(d, page.data(), 800, 600);
    const int32_t x0 = 250 + 10 + 3 + 6, y = 210 + 10 + (20 - 12) / 2 + 12;  // under the word, after "a"
    EXPECT_EQ(page[y * 800 + x0 + 2], 0u);
    EXPECT_EQ(page[y * 800 + x0 + 40], 0xFFFFFFu) << "past the word";
    ime().Commit("");  // the word dropped by the player
    ime().Compose("", 0);
  });
  host.OnDialog([&](Dialog& d) {
    EXPECT_TRUE(d.Find(10)->composition.empty());
    // While the input method is on, keys type nothing themselves; Backspace still edits.
    DialogKey(d, 0x23, false);  // h
    DialogKey(d, 0x0E, false);
    EXPECT_EQ(d.Find(10)->text, "b");
    d.Click(DLG_IDOK);
  });
  EXPECT_EQ(DialogRun(t.d), DLG_IDOK);
}

}  // namespace
}  // namespace platform
