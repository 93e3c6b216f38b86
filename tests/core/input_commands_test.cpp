/*
 * Calls the script commands for keys, mouse and cursor directly through their handlers and checks
 * the registers, action words and cursor tables they change. The fixture lays the operands on the
 * script stack, puts strings into registers and can fake a seek replay; the input fixture below it
 * supplies scripted devices and runs frames. Each Run rebuilds the operand stack, so calls do not
 * depend on each other's operands, but engine state carries over within a test. The jump test also
 * needs a real script on disk, because its target is a label.
 */
#include "core/input_commands.h"

#include <cstring>

#include <filesystem>
#include <fstream>

#include "files/file.h"
#include "saves/gui_input.h"
#include "script/script_cache.h"
#include "tests/script/qvx_writer.h"
#include "script/interpreter.h"
#include "script/tasks.h"
#include "tests/core/input_fixture.h"

namespace {

class InputCommands : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    VMInterpreterReset();
    Start();
  }
  void TearDown() override {
    CursorReset();
    SkipWord = 0;
    // These can point at a ChrRec local to a test, as in the jump test, so they must not stay set
    // after it.
    SeekChr = nullptr;
    CurChr = nullptr;
    InputTest::TearDown();
  }
  // Operand cells on the stack as the interpreter leaves them for a handler.
  ArgCursor Operands(std::initializer_list<int32_t> values) {
    // The cells are pushed and the count is then taken back, as if popped: with three values the
    // count ends at 0 while cells 0 to 2 still hold them for the handler.
    VMOpStack.count = 0;
    for (int32_t v : values) VMOpStack.cells[VMOpStack.count++] = VMInsn{0, 0, kOperandInt, static_cast<uint32_t>(v)};
    auto n = static_cast<uint8_t>(values.size());
    VMOpStack.count -= n;
    return ArgCursor{0, n, 0, 0};
  }
  template <typename... T>
  void Run(ArgCursor* (*handler)(ArgCursor*), T... values) {
    ArgCursor c = Operands({static_cast<int32_t>(values)...});
    handler(&c);
  }
  void SetStringRegister(int n, const char* text) {
    // Strings lie across the 4-byte registers with their ending zero: "hit" fills register 300
    // alone, "_arrow_" takes 200 and 201.
    std::memcpy(reinterpret_cast<char*>(Reg) + 4 * n, text, std::strlen(text) + 1);
  }
  void Seeking() {
    // Static, because the globals keep pointing at the record after this returns.
    static ChrRec record;
    CurChr = SeekChr = &record;
    SkipWord |= 2;
  }
};

TEST_F(InputCommands, KeyStsGetKinds) {
  // Different values in each field show which one a kind reads: kind 0 gives the third and kind 2
  // the first. Adding 0x80 picks the raw words, except that 0x85 gives the same 0x1 as 5.
  ActionWords = {0x2, 0x3, 0x1, 0x4, 0x5};
  ActionWordsRaw = {0x20, 0x30, 0x10, 0x40, 0x50};
  struct Case {
    int32_t kind;
    int32_t want;
  } cases[] = {{0, 0x1},     {1, 0x4},     {2, 0x2},     {3, 0x3},     {4, 0x5},     {5, 0x1},
               {0x80, 0x10}, {0x81, 0x40}, {0x82, 0x20}, {0x83, 0x30}, {0x84, 0x50}, {0x85, 0x1}};
  for (const Case& c : cases) {
    // Shows up a handler that writes nothing.
    Reg[100] = -1;
    Run(KeyStsGetRun, c.kind, 100);
    EXPECT_EQ(Reg[100], c.want) << c.kind;
  }
  Run(KeyStsGetRun, 0, 5000);  // outside the register file: nothing
  Run(KeyStsGetRun, 0, -1);
}

TEST_F(InputCommands, KeyStsSetOperations) {
  ActionWords.Pressed = 0xF0;
  // The last operand is the operation: 1 adds the bits, 0xF0 with 0x0F giving 0xFF, and 2 removes
  // them, 0xFF without 0x30 giving 0xCF. Kind 7 lands in Down.
  Run(KeyStsSetRun, 2, 0x0F, 1);
  EXPECT_EQ(ActionWords.Pressed, 0xFFu);
  Run(KeyStsSetRun, 2, 0x30, 2);
  EXPECT_EQ(ActionWords.Pressed, 0xCFu);
  Run(KeyStsSetRun, 7, 0x8, 0);
  EXPECT_EQ(ActionWords.Down, 0x8u);
}

TEST_F(InputCommands, SeekReplayGuardsAllButMouseReset) {
  Seeking();
  ActionWords.Down = 7;
  Run(KeyStsGetRun, 0, 100);
  // Without the guard the 7 in Down would have reached the register.
  EXPECT_EQ(Reg[100], 0);
  Run(KeyMouseRun, 1);
  EXPECT_EQ(KeyCursorMode, 0u);
  Run(CurCtrlRun, 0, 0x203, 1, 5);
  EXPECT_EQ(CurAnimSel[1], 0);
  CurMode = 3;
  Run(MouseResetRun);
  EXPECT_EQ(CurMode, 0);
}

TEST_F(InputCommands, KeyResetClearsWordsAndRefreshesTheWindowsCopy) {
  in.QueueKey(0, 0x1C, true);
  Frame();
  // A stale value planted in the copy; it goes only if the reset refreshes the copy as well as the
  // words.
  GuiInputCopy.action[2] = 99;
  Run(KeyResetRun);
  EXPECT_EQ(ActionWords.Down, 0u);
  EXPECT_EQ(ActionWordsPrev.Down, 0u);
  EXPECT_EQ(GuiInputCopy.action[2], 0u);
  // The reset clears actions, not devices: the key is still down and the copy says so.
  EXPECT_EQ(GuiInputCopy.held[0x1C], 0x80);
  EXPECT_EQ(RepeatTimers[0].delay, 41);
}

TEST_F(InputCommands, MouseModesAndForcedShowing) {
  platform::HeadlessCursor& hc = platform::GetHeadlessCursor();
  SetStringRegister(200, "_arrow_");
  Run(MouseRun, 1, 200);
  EXPECT_EQ(CurHandle, platform::HeadlessCursor::kArrow);
  EXPECT_EQ(hc.shown(), CurHandle);
  MsgHideState = 1;  // message windows hidden: the cursor goes
  Run(MouseRun, 1);
  CurOnSetCursor(0);
  EXPECT_EQ(hc.shown(), 0);
  Run(MouseRun, 255);  // ...unless forced
  EXPECT_EQ(CurForceShow, 1);
  EXPECT_EQ(hc.shown(), CurHandle);
  Run(MouseRun, -255);
  EXPECT_EQ(CurForceShow, 0);
  // Forcing is kept apart from the mode, so ending it leaves mode 1, and the cursor hides again
  // because MsgHideState is still set.
  EXPECT_EQ(CurMode, 1);
  EXPECT_EQ(hc.shown(), 0);
}

TEST_F(InputCommands, MPosAndMClip) {
  Run(MPosRun, 10, 20);
  EXPECT_EQ(in.warp_x(), 10);
  EXPECT_EQ(in.warp_y(), 20);
  Run(MClipRun, 100, 100, 51, 40);  // in a window: nothing
  EXPECT_EQ(MouseClipRect.enable, 0u);
  FullScreenFlag = 1;
  Run(MClipRun, 100, 100, 51, 40);
  EXPECT_EQ(MouseClipRect.enable, 1u);
  EXPECT_EQ(MouseClipRect.width, 51);
  // Enabling the clip also moves the pointer inside it: x is 100 + 51 / 2 rounded down, while y is
  // 8 below the top edge rather than at the middle.
  EXPECT_EQ(in.warp_x(), 125);
  EXPECT_EQ(in.warp_y(), 108);
}

TEST_F(InputCommands, CurCtrlStoresCellsInTheirOrder) {
  // 0x103 stores a cell and 0x203 selects one for a group. Frames and step come last in the
  // operands, after the hot spot.
  Run(CurCtrlRun, 0, 0x103, 2, 5, 10, 20, 30, 40, 3, 4, 6, -1);
  const CurAnimCell& cell = CurAnimTable[2][5];
  EXPECT_EQ(cell.frames, 6);
  EXPECT_EQ(cell.step, -1);
  EXPECT_EQ(cell.x, 10);
  EXPECT_EQ(cell.y, 20);
  EXPECT_EQ(cell.width, 30);
  EXPECT_EQ(cell.height, 40);
  EXPECT_EQ(cell.hot_x, 3);
  EXPECT_EQ(cell.hot_y, 4);
  Run(CurCtrlRun, 0, 0x203, 7, 3);
  EXPECT_EQ(CurAnimSel[7], 3);
  // Outside the tables: nothing.
  CurAnimCell before[kCurAnimGroups][kCurAnimCells];
  std::memcpy(before, CurAnimTable, sizeof before);
  // Groups run from 0 to 7 and cells from 0 to 15, so 8, 16 and -1 lie just outside.
  Run(CurCtrlRun, 0, 0x103, 8, 0, 1, 1, 1, 1, 1, 1, 1, 1);
  Run(CurCtrlRun, 0, 0x103, 0, 16, 1, 1, 1, 1, 1, 1, 1, 1);
  Run(CurCtrlRun, 0, 0x103, -1, 0, 1, 1, 1, 1, 1, 1, 1, 1);
  Run(CurCtrlRun, 0, 0x203, 8, 3);
  EXPECT_EQ(std::memcmp(before, CurAnimTable, sizeof before), 0);
}

TEST_F(InputCommands, KeyJumpOnPressedOrDown) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("qex_keyjump_" + std::to_string(getpid()));
  fs::create_directories(dir / "ScrBin");
  qvxtest::QvxWriter w;
  w.Label("start");
  w.Add(qvxtest::End());
  w.Label("hit");
  w.Add(qvxtest::End());
  std::vector<uint8_t> bytes = w.Bytes();
  std::ofstream(dir / "ScrBin" / "story.qvx", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  FileSetBaseDir(dir.c_str());
  // The base folder must be set and the cache emptied before ScrLoad, so that story is read from
  // this folder.
  ScrCacheReset();
  int id = ScrLoad("story.qvs");
  ASSERT_NE(id, 0);
  ChrRec task{};
  CurChr = &task;
  CurScriptId = id;
  SetStringRegister(300, "hit");
  struct Case {
    uint32_t pressed, down;
    int32_t mask, mode;
    bool jumps;
  } cases[] = {
      {0x10, 0x10, 0x10, 0, true}, {0, 0x10, 0x10, 0, false}, {0, 0x10, 0x10, 1, true},
      {0x20, 0x20, 0x10, 0, false}, {0x10, 0x10, 0x30, 5, true},
  };
  for (const Case& c : cases) {
    ActionWords.Pressed = c.pressed;
    ActionWords.Down = c.down;
    VMStatus = 0;
    VMJumpPc = 0;
    // Cleared for each case, or a name left by an earlier jump would pass the check.
    std::memset(task.scriptName, 0, sizeof task.scriptName);
    Run(KeyJumpRun, c.mask, c.mode, 300);
    EXPECT_EQ(VMStatus, c.jumps ? kVMJump : 0u) << c.mask << " " << c.mode;
    EXPECT_EQ(VMJumpPc, c.jumps ? LabelFind(id, "hit", 0) : 0);
    if (c.jumps) {
      EXPECT_STREQ(task.scriptName, "story");
      EXPECT_EQ(task.scriptId, id);
    }
  }
  ScrCacheReset();
  FileSetBaseDir("");
  fs::remove_all(dir);
}

}  // namespace
