/*
 * Covers the pieces that stand in for a desktop when the program runs without one: input scripts
 * parsed into events, a message box that answers itself, the lock that refuses a second instance,
 * the message queue and the register dump. The tests do not depend on each other. The message
 * queue is shared by the whole process, so its test resets it before and after. Tests that touch
 * the disk put the process id into the name, which keeps two runs at the same time apart.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/run_files.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/process.h"

namespace {

using platform::InputEvent;

TEST(InputScript, ReadsEveryEventKind) {
  std::vector<InputEvent> ev;
  std::string error;
  ASSERT_TRUE(platform::ParseInputScript("# a run\n"
                                         "0 key 0x1C down\n"
                                         "  3 key 57 up   # space\n"
                                         "\n"
                                         "4 mouse 799 -2\n"
                                         "5 button middle down\n"
                                         "6 wheel -3\n"
                                         "7 close\n",
                                         &ev, &error))
      << error;
  // Eight script lines give six events: the comment line and the blank one add none, and leading
  // spaces and a trailing comment are ignored.
  ASSERT_EQ(ev.size(), 6u);
  EXPECT_EQ(ev[0].kind, InputEvent::kKey);
  EXPECT_EQ(ev[0].code, 0x1C);
  EXPECT_TRUE(ev[0].down);
  EXPECT_EQ(ev[1].frame, 3);
  // Codes may be written in decimal as well as in hex, like 0x1C above.
  EXPECT_EQ(ev[1].code, 57);
  EXPECT_FALSE(ev[1].down);
  EXPECT_EQ(ev[2].kind, InputEvent::kMouse);
  EXPECT_EQ(ev[2].x, 799);
  EXPECT_EQ(ev[2].y, -2);
  EXPECT_EQ(ev[3].kind, InputEvent::kButton);
  EXPECT_EQ(ev[3].code, 2);
  EXPECT_EQ(ev[4].kind, InputEvent::kWheel);
  // The turns of a wheel event travel in x, with their sign.
  EXPECT_EQ(ev[4].x, -3);
  EXPECT_EQ(ev[5].kind, InputEvent::kClose);
  EXPECT_EQ(ev[5].frame, 7);
}

TEST(InputScript, RejectsBadLinesNamingThem) {
  // In order: no frame, a negative frame, a code above 0xFF, an unknown direction, a missing y, an
  // unknown button, no turns, an unknown kind, a word too many, and a frame that is not a number.
  const char* bad[] = {"key 1 down", "-1 close", "1 key 0x100 down", "1 key 5 sideways", "1 mouse 3",
                       "1 button back down", "1 wheel", "1 jump", "1 close now", "x1 close"};
  for (const char* line : bad) {
    std::vector<InputEvent> ev;
    std::string error;
    // The good first line puts the bad one second, so the error must count lines from 1 and name
    // the one at fault.
    EXPECT_FALSE(platform::ParseInputScript(std::string("0 close\n") + line + "\n", &ev, &error)) << line;
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  }
}

TEST(InputScript, ReadsTypedText) {
  std::vector<InputEvent> ev;
  std::string error;
  ASSERT_TRUE(platform::ParseInputScript("10 compose なま 2\n"
                                         "11 compose 名 前 3\n"
                                         "12 compose 0\n"
                                         "13 text  名前 です  # committed\n",
                                         &ev, &error))
      << error;
  // The number that ends a compose line counts characters, not bytes: 名 前 is three characters with
  // its space, so 3 is accepted. Composed text may be empty. Spaces around committed text are
  // dropped, those inside it stay.
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].kind, InputEvent::kCompose);
  EXPECT_EQ(ev[0].text, "なま");
  EXPECT_EQ(ev[0].x, 2);
  EXPECT_EQ(ev[1].text, "名 前");
  EXPECT_EQ(ev[1].x, 3);
  EXPECT_EQ(ev[2].text, "");
  EXPECT_EQ(ev[3].kind, InputEvent::kText);
  EXPECT_EQ(ev[3].frame, 13);
  EXPECT_EQ(ev[3].text, "名前 です");
  // Text must be present and valid UTF-8; C0 80 is an overlong form and is refused. A compose
  // number must lie between 0 and the character count, so かな takes 2 but not 3.
  const char* bad[] = {"1 text", "1 text \xFF\xFE", "1 compose", "1 compose かな", "1 compose かな 3",
                       "1 compose かな -1", "1 text \xC0\x80"};
  for (const char* line : bad) {
    ev.clear();
    EXPECT_FALSE(platform::ParseInputScript(std::string("0 close\n") + line + "\n", &ev, &error)) << line;
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  }
}

TEST(HeadlessMessageBox, AnswersWithTheChosenOrTheLastButton) {
  struct Case {
    uint32_t type;
    // Position of the button to press, counted from 1; 0 chooses none and gives the last button.
    int32_t answer;
    int32_t expected;
  } cases[] = {
      {platform::MB_OK, 0, platform::IDOK},
      {platform::MB_YESNO | platform::MB_ICONQUESTION, 0, platform::IDNO},
      {platform::MB_YESNO, 1, platform::IDYES},
      {platform::MB_YESNOCANCEL, 2, platform::IDNO},
      {platform::MB_ABORTRETRYIGNORE, 3, platform::IDIGNORE},
      {platform::MB_OKCANCEL, 3, platform::IDCANCEL},  // no third button: the last
      {platform::MB_RETRYCANCEL, 1, platform::IDRETRY},
  };
  platform::HeadlessMessageBox box;
  for (const Case& c : cases) {
    box.answer = c.answer;
    EXPECT_EQ(box.Show("text", "QEX", c.type), c.expected) << c.type << " " << c.answer;
  }
  // One for each row of the table, so a new row changes this number.
  EXPECT_EQ(box.shown, 7);
}

TEST(MessageBoxText, ShiftJisBecomesUtf8) {
  // The literal is split because a hex escape swallows every hex digit after it, and the letter a
  // is one.
  EXPECT_EQ(platform::Cp932ToUtf8("\x82\xa0" "a"), "\xe3\x81\x82" "a");  // hiragana a
  EXPECT_EQ(platform::Cp932ToUtf8("\x81"), "?");                          // cut-off character
}

TEST(LockFileGuard, SecondHolderIsRefused) {
  std::string name = "QEX_TEST_GUARD_" + std::to_string(getpid());
  platform::LockFileInstanceGuard first, second;
  EXPECT_TRUE(first.Acquire(name.c_str()));
  // Both guards live in one process, so the lock has to tell holders apart, not just processes.
  EXPECT_FALSE(second.Acquire(name.c_str()));
  unlink(platform::LockFileInstanceGuard::LockPath(name.c_str()).c_str());
}

TEST(LockFileGuard, LivesInTheRuntimeFolder) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // Copied first, because setenv may invalidate the string that getenv returned.
  std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
  EXPECT_EQ(platform::LockFileInstanceGuard::LockPath("QUILTOR_GAMES_CLASS"), "/run/user/77/QUILTOR_GAMES_CLASS.lock");
  unsetenv("XDG_RUNTIME_DIR");
  // The runtime folder belongs to one user, but /tmp is shared, so there the user id goes into the
  // name.
  EXPECT_EQ(platform::LockFileInstanceGuard::LockPath("X"), "/tmp/X-" + std::to_string(getuid()) + ".lock");
  if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(MessageQueue, KeepsOrderAndQuitsLast) {
  platform::MessageQueueReset();
  platform::PostMessage(platform::WM_PAINT, 0, 0);
  // Posted before WM_MOVE yet delivered after it: the quit waits until the other messages are
  // taken.
  platform::PostQuitMessage(1);
  platform::PostMessage(platform::WM_MOVE, 0, 0);
  platform::Msg m;
  ASSERT_TRUE(platform::PeekMessage(&m));
  // Peeking left the message in place, so this still gets WM_PAINT.
  EXPECT_TRUE(platform::GetMessage(&m));
  EXPECT_EQ(m.message, platform::WM_PAINT);
  EXPECT_TRUE(platform::GetMessage(&m));
  EXPECT_EQ(m.message, platform::WM_MOVE);
  ASSERT_TRUE(platform::PeekMessage(&m));
  // The quit makes GetMessage return false but still fills in the message, and it is delivered
  // only once.
  EXPECT_FALSE(platform::GetMessage(&m));
  EXPECT_EQ(m.message, platform::WM_QUIT);
  EXPECT_FALSE(platform::PeekMessage(&m));
  uint32_t wheel = platform::RegisterWindowMessage("MSWHEEL_ROLLMSG");
  EXPECT_GE(wheel, platform::kRegisteredMessageBase);
  EXPECT_EQ(platform::RegisterWindowMessage("MSWHEEL_ROLLMSG"), wheel);
  EXPECT_NE(platform::RegisterWindowMessage("OTHER"), wheel);
  platform::MessageQueueReset();
}

TEST(RunFiles, RegistersAreLittleEndianWords) {
  std::string path = "/tmp/qex-regs-" + std::to_string(getpid());
  // Four different bytes in the last value expose a wrong byte order, and -2 must come out as FE
  // FF FF FF.
  int32_t regs[3] = {1, -2, 0x01020304};
  ASSERT_TRUE(platform::WriteRegisterFile(path, regs, 3));
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The length is given because the data holds zero bytes, where a plain C string would end.
  EXPECT_EQ(bytes, std::string("\x01\0\0\0\xFE\xFF\xFF\xFF\x04\x03\x02\x01", 12));
  unlink(path.c_str());
}

}  // namespace
