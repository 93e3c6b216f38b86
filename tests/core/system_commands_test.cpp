// Program launch, the message box, the system menu, the configuration
// switches, the dialogs and the application information.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/system_commands.h"
#include "core/timer.h"
#include "engine_fixture.h"
#include "platform/dialogs.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "saves/dialogs/dialogs.h"
#include "saves/skip.h"
#include "tests/headless_run.h"
#include "tests/support/recording_message_box.h"
#include "text/message_window.h"

namespace {

// Fixture for the command handlers: they are called directly with built operands, while launches
// and message boxes end in the two recorders below, so nothing is really started or shown.
class SysCmdTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SysCmdReset();
    VMInterpreterReset();
    platform::SetLauncher(&launcher);
    platform::SetMessageBox(&box);
    std::filesystem::create_directories(game_dir_ + "/Tools");
    // The three files differ in what the path lookup has to cope with: a program without
    // extension, one with `.exe`, and a document without the execute bit whose capital M tests
    // matching without case.
    MakeFile("Tools/prog", true);
    MakeFile("Tools/setup.exe", true);
    MakeFile("Tools/Manual.html", false);
  }
  // The recorders are members of this fixture, so the platform must let go of them before they are
  // destroyed. The seek state goes too, or the next test would start as if still seeking.
  void TearDown() override {
    platform::SetLauncher(nullptr);
    platform::SetMessageBox(nullptr);
    SkipWord = 0;
    SeekChr = nullptr;
    CurChr = nullptr;
    SysCmdReset();
    EngineTest::TearDown();
  }
  // The execute bit is what tells a program from a document here: 0755 for one, 0644 for the
  // other.
  void MakeFile(const std::string& name, bool program) {
    std::ofstream(game_dir_ + "/" + name) << "x";
    chmod((game_dir_ + "/" + name).c_str(), program ? 0755 : 0644);
  }
  // Leaves the operands as a handler finds them: the values are written from cell 0 up, then the
  // count is lowered by their number, so they lie just above the stack top. Three values fill
  // cells 0 to 2 and the count goes 3, then back to 0. The cursor carries the number in a
  // `uint8_t`, so a list must stay below 256 values.
  ArgCursor Operands(const std::vector<int32_t>& values) {
    VMOpStack.count = 0;
    for (int32_t v : values) VMOpStack.cells[VMOpStack.count++] = VMInsn{0, 0, kOperandInt, static_cast<uint32_t>(v)};
    auto n = static_cast<uint8_t>(values.size());
    VMOpStack.count -= n;
    return ArgCursor{0, n, 0, 0};
  }
  void Run(ArgCursor* (*handler)(ArgCursor*), const std::vector<int32_t>& values) {
    ArgCursor c = Operands(values);
    handler(&c);
  }
  // String operands are given as string registers.
  static int32_t Text(int32_t n, const char* text) {
    // Registers are 4 bytes wide, so a text runs over several: "Voice A" with its terminator is 8
    // bytes and fills registers n and n + 1. Texts used in the same call need start registers far
    // enough apart. Returning n lets the call stand as an operand.
    std::memcpy(reinterpret_cast<char*>(Reg) + 4 * n, text, std::strlen(text) + 1);
    return n;
  }
  // Sets what the handlers take for seeking: the current character is the sought one and bit 1 of
  // `SkipWord` is set. The record is static because both pointers outlive this call.
  void Seeking() {
    static ChrRec record;
    CurChr = SeekChr = &record;
    SkipWord |= 2;
  }
  std::string Native(const std::string& name) { return game_dir_ + "/" + name; }

  platform::HeadlessLauncher launcher;
  RecordingMessageBox box;
};

// The mode operand picks how the file is found and started, and the parameter text is cut into
// separate arguments without a shell: the `;` of the last row arrives as an ordinary argument.
TEST_F(SysCmdTest, ShellExecStartsProgramsWithArgumentVectors) {
  struct Case {
    const char* name;
    int32_t mode;
    const char* file;
    const char* parameters;
    int32_t show;
    std::string program;
    std::vector<std::string> args;
    bool wait;
    // The show value the launcher gets: 1, 3 and 5 pass unchanged, while 11 and -1 become 1.
    int32_t wantShow;
  };
  const std::vector<Case> cases = {
      {"start without .exe", 48, "Tools\\prog", "-a \"b c\"", 5, Native("Tools/prog"), {"-a", "b c"}, false, 5},
      {"folder part matched without case", 48, "\"tools\\PROG\"", "", 1, Native("Tools/prog"), {}, false, 1},
      {"process waited for", 49, "Tools\\prog", "x", 11, Native("Tools/prog"), {"x"}, true, 1},
      {"run appends .exe", 32, "Tools\\setup", "", -1, Native("Tools/setup.exe"), {}, false, 1},
      {"run opens a document", 32, "Tools\\manual.html", "", 3, "xdg-open", {Native("Tools/Manual.html")}, false, 3},
      {"command line", 16, "\"Tools\\prog\"  one two", "", 1, Native("Tools/prog"), {"one", "two"}, false, 1},
      {"other modes open", 0, "Tools\\prog", "; rm -rf /", 1, Native("Tools/prog"), {";", "rm", "-rf", "/"}, false, 1},
  };
  for (const Case& c : cases) {
    // Without this the size check below would count the requests of earlier rows.
    launcher.requests.clear();
    Run(ShellExecRunCmd, {c.mode, Text(3000, c.file), Text(3500, c.parameters), c.show});
    ASSERT_EQ(launcher.requests.size(), 1u) << c.name;
    const platform::LaunchRequest& r = launcher.requests[0];
    EXPECT_EQ(r.program, c.program) << c.name;
    EXPECT_EQ(r.args, c.args) << c.name;
    EXPECT_EQ(r.wait, c.wait) << c.name;
    EXPECT_EQ(r.show, c.wantShow) << c.name;
    // The folder of the named file, even where `xdg-open` is the program started.
    EXPECT_EQ(r.working_dir, Native("Tools")) << c.name;
    EXPECT_EQ(EngineActive, 1) << c.name;
  }
  launcher.requests.clear();
  // Mode 48 wants an executable file: a missing one and a plain document start nothing, though
  // mode 32 above handed the same document to the desktop.
  Run(ShellExecRunCmd, {48, Text(3000, "Tools\\missing"), Text(3500, ""), 1});
  Run(ShellExecRunCmd, {48, Text(3000, "Tools\\Manual.html"), Text(3500, ""), 1});  // not a program
  EXPECT_TRUE(launcher.requests.empty());
}

TEST_F(SysCmdTest, ShellExecProcWaitsDispatchingMessagesAndGivesTheExitCode) {
  launcher.exit_code = 7;
  // The process counts as running for three checks, and the wait passes 16 ms for each, which
  // gives the 48 ms expected below.
  launcher.running_checks = 3;
  platform::PostMessage(platform::WM_NULL, 0, 0);
  const uint64_t before = clock.NowMs();
  EXPECT_EQ(ShellExecProc(nullptr, "Tools\\prog", "", 1), 7);
  EXPECT_EQ(clock.NowMs() - before, 3u * 16);
  platform::Msg msg;
  EXPECT_FALSE(platform::PeekMessage(&msg));  // the waiting message was dispatched
  // The exit code is still set to 7, so the -1 can come only from the failed start.
  launcher.fail_start = true;
  EXPECT_EQ(ShellExecProc(nullptr, "Tools\\prog", "", 1), -1);
}

// The browser command is split before the address goes in: an address with
// quotes and blanks stays one argument.
TEST_F(SysCmdTest, WebAddressesGoToTheBrowserAsOneArgument) {
  // The address replaces `%1`, or follows the command's own arguments when there is no `%1`; the
  // parameters come after it. The scheme is matched without case, as the `HTTP:` row shows.
  struct Case {
    const char* command;
    const char* address;
    const char* parameters;
    std::string program;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"\"/opt/web/browser\" --new-window \"%1\"", "http://qex.test/a", "", "/opt/web/browser",
       {"--new-window", "http://qex.test/a"}},
      {"/opt/web/browser -nohome", "HTTP://qex.test/", "", "/opt/web/browser", {"-nohome", "HTTP://qex.test/"}},
      {"browser \"%1\"", "http://x/\" --evil \"y", "", "browser", {"http://x/\" --evil \"y"}},
      {"browser %1", "http://x/", "-p", "browser", {"http://x/", "-p"}},
  };
  for (const Case& c : cases) {
    launcher.requests.clear();
    launcher.browser_command = c.command;
    Run(ShellExecRunCmd, {33, Text(3000, c.address), Text(3500, c.parameters), 1});
    ASSERT_EQ(launcher.requests.size(), 1u) << c.command;
    EXPECT_EQ(launcher.requests[0].program, c.program) << c.command;
    EXPECT_EQ(launcher.requests[0].args, c.args) << c.command;
    // Mode 33 waits for the browser, as mode 49 does for a program.
    EXPECT_TRUE(launcher.requests[0].wait);
  }
  // No browser registered, or not a web address: the desktop opens it.
  launcher.browser_command.clear();
  for (const char* address : {"http://qex.test/", "-mailto:someone"}) {
    launcher.requests.clear();
    Run(ShellExecRunCmd, {33, Text(3000, address), Text(3500, ""), 1});
    ASSERT_EQ(launcher.requests.size(), 1u);
    EXPECT_EQ(launcher.requests[0].program, "xdg-open");
    ASSERT_EQ(launcher.requests[0].args.size(), 1u);
    // An argument with a leading dash would be read by `xdg-open` as an option, so the address has
    // to be changed before it is passed on.
    EXPECT_NE(launcher.requests[0].args[0].front(), '-') << address;
  }
  launcher.requests.clear();
  // A file in the game folder goes through mode 33 as well and reaches the desktop as a full path
  // in its real spelling.
  Run(ShellExecRunCmd, {33, Text(3000, "Tools\\manual.html"), Text(3500, ""), 1});
  ASSERT_EQ(launcher.requests.size(), 1u);
  EXPECT_EQ(launcher.requests[0].args, std::vector<std::string>{Native("Tools/Manual.html")});
}

TEST_F(SysCmdTest, ShellExecLeavesFullScreenForGood) {
  OpenWindow();
  ASSERT_EQ(WndToFullScreen(), 1);
  // The switch is finished by messages, so the flag is set only after they have been dispatched.
  ASSERT_TRUE(DispatchAll());  // the switch completes
  ASSERT_EQ(FullScreenFlag, 1);
  // Cleared first, so the 1 expected below must come from the command.
  Reg[31] = 0;
  Run(ShellExecRunCmd, {48, Text(3000, "Tools\\prog"), Text(3500, ""), 1});
  EXPECT_EQ(FullScreenFlag, 0);
  EXPECT_EQ(Reg[31], 1);
  EXPECT_EQ(EngineActive, 1);
}

TEST_F(SysCmdTest, RegistryPaths) {
  launcher.browser_command = "browser \"%1\"";
  char data[260];
  uint32_t size = sizeof data, type = 0;
  // The part behind the last backslash is the value name. Here it is empty, which asks for the
  // key's default value.
  EXPECT_EQ(RegReadTextA(&type, data, &size, "HKEY_CLASSES_ROOT\\http\\shell\\open\\command\\"), 1);
  EXPECT_STREQ(data, "browser \"%1\"");
  // The size is passed by pointer and may come back changed, so it is set again before the next
  // call.
  size = sizeof data;
  EXPECT_EQ(RegReadTextA(nullptr, data, &size, "HKEY_CLASSES_ROOT\\value"), 0);  // no key part
  EXPECT_EQ(RegReadTextA(nullptr, data, &size, "HKEY_CURRENT_USER\\http\\shell\\open\\command\\"), 0);
  // The text has 12 characters and needs 13 bytes with its terminator; a buffer of 4 is refused
  // rather than filled with a cut text.
  size = 4;
  EXPECT_EQ(RegReadTextA(nullptr, data, &size, "HKEY_CLASSES_ROOT\\http\\shell\\open\\command\\"), 0);
}

// Each byte of the style picks one part of the box type. For 0x020402 the low byte 2 gives the
// icon 0x40, the next byte 4 gives the buttons 3 and the third byte 2 gives the default button
// 0x200, together 0x243. Bytes out of range, as in 0x030905, add nothing.
TEST_F(SysCmdTest, MsgBoxStylesTextAndAnswers) {
  struct Case {
    int32_t style;
    uint32_t type;
    int32_t answer;
    int32_t result;
  } cases[] = {
      {0x000001, 0x40, platform::IDOK, 0x1000000},   {0x000203, 0x31, platform::IDCANCEL, 0x2000000},
      {0x010300, 0x104, platform::IDYES, 0x3000000}, {0x020402, 0x243, platform::IDNO, 0x4000000},
      {0x030905, 0x00, platform::IDRETRY, 0},
  };
  // Both `\n` and `\N` break the line, a doubled backslash gives one, and an unknown escape such
  // as `\e` loses its backslash.
  Text(100, "a\\nb\\Nc\\\\d\\e\x95\\f");
  for (const Case& c : cases) {
    box.answer = c.answer;
    // A value no answer gives, so the 0 for an unexpected button is seen to be written.
    Reg[200] = -1;
    // The frame timer must stand at the present time after the box closes, not at the time before
    // it opened.
    FrameLastMs = 0;
    clock.AdvanceMs(50);
    Run(MsgBoxRun, {c.style, 100, 200});
    ASSERT_FALSE(box.types.empty());
    EXPECT_EQ(box.types.back(), c.type) << std::hex << c.style;
    EXPECT_EQ(Reg[200], c.result) << std::hex << c.style;
    EXPECT_EQ(FrameLastMs, ClockMs());
  }
  EXPECT_EQ(box.texts.back(), "a\nb\nc\\de\x95\\f");  // the pair 0x95 0x5C stays whole
  EXPECT_EQ(box.captions.back(), "QEX");
}

TEST_F(SysCmdTest, CfgCtrlEngineSettings) {
  struct Case {
    // Values 1, 2 and 3 give 4, 8 and 16. Others do not follow that doubling: 7 gives 8, while 0,
    // -1 and 255 give 1.
    int32_t value, most;
  } cases[] = {{1, 4}, {3, 16}, {0, 1}, {-1, 1}, {255, 1}, {2, 8}, {7, 8}};
  for (const Case& c : cases) {
    Run(CfgCtrlRun, {0xFF00, 1, c.value});
    EXPECT_EQ(CatchUpMax, c.most) << c.value;
  }
  // Entry n is 1000 * log2(n / 100), so half the level costs 1000: entry 50 is -1000 and entry 1
  // is -6644. Zero has no logarithm and takes the floor of -10000.
  EXPECT_EQ(MVolTable[0], -10000);
  EXPECT_EQ(MVolTable[1], -6644);
  EXPECT_EQ(MVolTable[50], -1000);
  EXPECT_EQ(MVolTable[100], 0);
  Run(CfgCtrlRun, {0xFF00, 0x20, 50});
  EXPECT_EQ(Reg[1], 50);
  // The level maps the table's range onto 0 to 100: (-1000 + 10000) / 100 = 90.
  EXPECT_EQ(CfgMasterLevel(50), 90);
  EXPECT_EQ(CfgMasterLevel(500), 100);  // past the table: its last entry
  EXPECT_EQ(CfgMasterLevel(-5), 0);
  Run(CfgCtrlRun, {0xFF00, 0x22, 100});
  EXPECT_EQ(Reg[3], 100);
  Run(CfgCtrlRun, {0xFF00, 0x12, 1, 2, 3, 4, 5, 6, 7, 8});
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Reg[15 + i], i + 1);
  // The stored flag is the reverse of the operand: 0 turns plain text on, 4 turns it off.
  Run(CfgCtrlRun, {0xFF00, 0x11, 0});
  EXPECT_EQ(TextPlainSetting, 1);
  Run(CfgCtrlRun, {0xFF00, 0x11, 4});
  EXPECT_EQ(TextPlainSetting, 0);
  Run(CfgCtrlRun, {0xFF00, 0x40, 3});
  EXPECT_EQ(SkipDrawInterval, 3);
  Seeking();
  Run(CfgCtrlRun, {0xFF00, 0x40, 9});
  // The 9 was ignored because of the seek; the earlier 3 is still there.
  EXPECT_EQ(SkipDrawInterval, 3);
}

TEST_F(SysCmdTest, CfgCtrlDisplayMode) {
  OpenWindow();
  Run(CfgCtrlRun, {0xFF00, 0, 1});
  EXPECT_TRUE(DispatchAll());
  EXPECT_EQ(FullScreenFlag, 1);
  EXPECT_TRUE(window.FullScreen());
  Run(CfgCtrlRun, {0xFF00, 0, 5});  // no mode of that number: the display and its flag stay
  EXPECT_EQ(FullScreenFlag, 1);
  Run(CfgCtrlRun, {0xFF00, 0, 0});
  EXPECT_TRUE(DispatchAll());
  EXPECT_EQ(FullScreenFlag, 0);
  EXPECT_FALSE(window.FullScreen());
}

// Operations 1, 2 and 3 write a page and 0x11, 0x12 and 0x13 read one item of it back into a
// register. 1 and 3 keep separate numbers: item 15 of page 2 is still 115 after operation 3 wrote
// to the same page.
TEST_F(SysCmdTest, CfgCtrlPages) {
  std::vector<int32_t> ops = {1, 2};
  for (int i = 0; i < 16; ++i) ops.push_back(100 + i);
  Run(CfgCtrlRun, ops);
  Run(CfgCtrlRun, {3, 2, 7});  // absent values are 0
  Run(CfgCtrlRun, {0x11, 500, 2, 15});
  EXPECT_EQ(Reg[500], 115);
  Run(CfgCtrlRun, {0x13, 501, 2, 0});
  EXPECT_EQ(Reg[501], 7);
  // Preset to something other than 0, so the absent value is seen to be read.
  Reg[502] = 5;
  Run(CfgCtrlRun, {0x13, 502, 2, 1});
  EXPECT_EQ(Reg[502], 0);
  Run(CfgCtrlRun, {2, 1, Text(3000, "Voice A"), Text(3100, "Voice B")});
  Run(CfgCtrlRun, {0x12, 600, 1, 1});
  EXPECT_STREQ(reinterpret_cast<const char*>(Reg + 600), "Voice B");
  EXPECT_STREQ(CfgPageData[1].strings[2], "");
  // Pages, items and registers out of range do nothing.
  Reg[503] = 9;
  // The rows lie just outside the ranges: pages -1 and 4, item 16 and register 5000.
  for (std::vector<int32_t> bad : std::vector<std::vector<int32_t>>{
           {0x11, 503, 4, 0}, {0x11, 503, -1, 0}, {0x11, 503, 2, 16}, {0x11, 5000, 2, 0}, {1, 4, 1, 2}})
    Run(CfgCtrlRun, bad);
  EXPECT_EQ(Reg[503], 9);
  Run(CfgCtrlRun, {0xFE00, 504, 0x10});
  // The top byte is masked off; the lower three hold one family each, and 0xFF means no face.
  EXPECT_EQ(static_cast<uint32_t>(Reg[504]) & 0xFFFFFF, 0xFFFFFFu);  // no face found yet
}

TEST_F(SysCmdTest, FontStateWord) {
  int32_t face[3][32], pos[3][32], list[3][16] = {{0}, {0}, {5, 9}};
  // -1 marks a size with no face, and a face that did not come from the fallback list.
  for (int j = 0; j < 3; ++j)
    for (int s = 0; s < 32; ++s) face[j][s] = -1, pos[j][s] = -1;
  face[0][3] = 2;                   // family 0 found its own face at size 3
  face[2][0] = 4, pos[2][0] = 1;    // family 2 took its second fallback, family 9
  face[2][1] = 4, pos[2][1] = -1;   // a later size does not count
  // From the low byte up: family 0 serves itself (00), family 1 has nothing (FF), family 2 uses
  // `list[2][1]` (09), and the top byte is the last argument, 6. Reading family 2's later size
  // instead would have given 02.
  EXPECT_EQ(CfgFontStateWord(face, pos, list, 6), 0x0609FF00u);
}

// The font state word through a script, from the fonts the engine built:
// none enabled; family 0 with a face of its own; family 1 served by its
// fallback, family 2. Whatever faces are installed, an enabled family with a
// size gets one (a substitute at worst).
TEST(SysCmdEndToEnd, FontStateWordFollowsTheBuiltFonts) {
  if (!std::filesystem::exists(headless::kHeadless)) GTEST_SKIP() << "no qex-headless";
  const std::filesystem::path game = headless::MakeGame("qex_font_state_e2e");
  // The word is read three times, into registers 100 to 102: before any font is set up, then after
  // each `FontCtrl 0, 0`. The idle loop keeps the script running until the run ends.
  headless::WriteFile(game, "Script/_system.qvs",
                      ":Main\n"
                      "CfgCtrl 0xFE00, 100, 0x10\n"
                      "FontCtrl 0, 0x121, 0, 24, 12, 400, 400, 400\n"
                      "FontCtrl 0, 0x111, 0, 1\n"
                      "FontCtrl 0, 0x112, 0, \"IPAGothic\"\n"
                      "FontCtrl 0, 0\n"
                      "CfgCtrl 0xFE00, 101, 0x10\n"
                      "FontCtrl 0, 0x111, 1, 1\n"
                      "FontCtrl 0, 0x112, 1, \"NoSuchFaceOfQex\"\n"
                      "FontCtrl 0, 0x115, 1, 2\n"
                      "FontCtrl 0, 0x111, 2, 1\n"
                      "FontCtrl 0, 0x112, 2, \"IPAGothic\"\n"
                      "FontCtrl 0, 0\n"
                      "CfgCtrl 0xFE00, 102, 0x10\n"
                      ":Idle\n"
                      "Wait 1\n"
                      "Jump \"Idle\"\n");
  const std::vector<int32_t> reg = headless::RunForRegsWithin(game, 3, 60);
  ASSERT_EQ(reg.size(), 5000u) << headless::ReadText(game / "out.txt");
  EXPECT_EQ(static_cast<uint32_t>(reg[100]), 0x00FFFFFFu) << "no family enabled";
  EXPECT_EQ(static_cast<uint32_t>(reg[101]), 0x00FFFF00u) << "family 0";
  // Families 1 and 2 both show 2, since the one borrows the face of the other.
  EXPECT_EQ(static_cast<uint32_t>(reg[102]), 0x00020200u) << "family 1 through family 2";
  std::filesystem::remove_all(game);
}

TEST_F(SysCmdTest, AppInfo) {
  // Filled with nonzero bytes, so the terminator in the fourth byte must have been written by the
  // command.
  Reg[10] = 0x7F7F7F7F;
  Run(GetAppInfoRun, {10, 1, 0x100});
  EXPECT_EQ(std::memcmp(Reg + 10, "%s \0", 4), 0);
  // Four registers are 16 bytes, enough for the 14 characters and the terminator.
  Run(GetAppInfoRun, {20, 4, 0x100});
  EXPECT_STREQ(reinterpret_cast<const char*>(Reg + 20), "%s Ver.%d.%02d");
  Run(GetAppInfoRun, {30, 1, 0x102});
  EXPECT_EQ(Reg[30], 1);
  Reg[31] = 55;
  Run(GetAppInfoRun, {31, 1, 0x104});  // names nothing
  // A length of no registers writes nothing, even for an item that exists.
  Run(GetAppInfoRun, {31, 0, 0x102});
  EXPECT_EQ(Reg[31], 55);

  // A cut that would end on a lead byte ends before it.
  Text(40, "ab\x82\xa0xyz");
  Run(SetAppInfoRun, {0x700, 40});
  // One register has room for three bytes and the terminator. The third byte would be the lead
  // byte 0x82, so the text stops after "ab".
  Run(GetAppInfoRun, {50, 1, 0x700});
  EXPECT_STREQ(reinterpret_cast<const char*>(Reg + 50), "ab");
  // Takes its number from register 30, where the read of item 0x102 above left 1.
  Run(SetAppInfoRun, {0x202, 30});
  EXPECT_EQ(AppInfoNumber(0x202), 1);

  OpenWindow();
  Text(60, "My Game");
  Run(SetAppInfoRun, {0, 60});
  EXPECT_EQ(window.title, "My Game");
  EXPECT_STREQ(AppInfoString(0), "My Game");
  // The box keeps its own caption even after the window's title has changed.
  Run(MsgBoxRun, {0, 60, 61});
  EXPECT_EQ(box.captions.back(), "QEX");
}

TEST_F(SysCmdTest, WinMenuPostsTheSystemMenuCommand) {
  Run(WinMenuRun, {0, 0, -1, -1, 0});
  platform::Msg msg;
  EXPECT_FALSE(platform::PeekMessage(&msg));
  Run(WinMenuRun, {-1, 0, 0, -1, 0});  // no submenus
  EXPECT_FALSE(platform::PeekMessage(&msg));
  Run(WinMenuRun, {-1, 0, -1, -1, 0, 1, 2, 3, 4});
  // Peeking leaves the message queued, so the next call takes the same one.
  ASSERT_TRUE(platform::PeekMessage(&msg));
  ASSERT_TRUE(platform::GetMessage(&msg));
  EXPECT_EQ(msg.message, 0x111u);
  // The system menu's restore command, sent as an ordinary command message (0x111).
  EXPECT_EQ(msg.wParam, 0xF120u);
}

TEST_F(SysCmdTest, DlgCtrlResults) {
  platform::ScriptedDialogHost cancels;  // no steps: every dialog is cancelled
  platform::SetDialogHost(&cancels);
  Reg[70] = 5;
  Run(DlgCtrlRun, {70, 0x301, 2, 1, 2});
  EXPECT_EQ(Reg[70], -1);
  // A cancelled name dialog gives -1 through the command just as it does when opened directly.
  EXPECT_EQ(Reg[70], NameDlgOpen(1, 2));
  std::vector<int32_t> many = {70, 0x101, 0, 0};
  // Adds 32 more operands, a long list the command has to take; this dialog gives 0 on cancel, not
  // -1.
  many.resize(4 + 32, 9);
  Run(DlgCtrlRun, many);
  EXPECT_EQ(Reg[70], 0);
  Run(DlgCtrlRun, {5000, 0x300, 0});  // a result register past the file is left alone
  Reg[71] = 3;
  // While seeking no dialog result is stored, so register 71 keeps its 3.
  Seeking();
  Run(DlgCtrlRun, {71, 0x401});
  EXPECT_EQ(Reg[71], 3);
  // The host is a local of this test and must be unset before it goes out of scope.
  platform::SetDialogHost(nullptr);
}

}  // namespace
