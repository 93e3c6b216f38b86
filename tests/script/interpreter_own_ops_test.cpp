// The interpreter carries out operators, statement ends, block markers and
// block jumps itself while their records keep their own handlers. Each game
// here runs twice: with the handlers as bound, and with every handler reached
// through a stand-in of its own, so that the interpreter calls them all.
// Registers, locals, the operand stack, the positions, the status, the
// faults and the tally of unhandled commands must come out the same.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "tests/script/control_fixture.h"
#include "tests/script/qvx_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace qvxtest;

// Every bound handler behind a stand-in that only calls it.
CmdRunFn BoundHandlers[kCmdCount];
template <size_t N>
ArgCursor* StandIn(ArgCursor* c) {
  return BoundHandlers[N](c);
}
template <size_t... N>
std::array<CmdRunFn, kCmdCount> StandIns(std::index_sequence<N...>) {
  return {&StandIn<N>...};
}

void CallEveryHandler() {
  static const std::array<CmdRunFn, kCmdCount> standIns = StandIns(std::make_index_sequence<kCmdCount>());
  for (int i = 0; i < kCmdCount; ++i) {
    CmdRunFn run = CmdTable[i].run;
    if (!run || run == CmdEmptyRun) continue;  // the tally looks for CmdEmptyRun itself
    BoundHandlers[i] = run;
    CmdBindRunAt(i, standIns[i]);
  }
}

struct Outcome {
  int frames = 0;
  std::vector<int32_t> regs;
  std::vector<int32_t> locals;
  std::vector<uint8_t> stack;  // the whole operand stack, cells beyond the count too
  VMPos jump = 0, next = 0, codePos = 0;
  uint32_t status = 0;
  std::vector<std::string> faults;
  std::vector<uint32_t> unhandled;
};

// A game: source scripts and compiled images by name, and the frames to run.
struct Game {
  const char* name;
  std::vector<std::pair<std::string, std::string>> sources;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> images;
  int frames;
};

class OwnOps : public ControlTest {
 protected:
  Outcome Run(const Game& game, bool throughHandlers) {
    TearDown();
    SetUp();
    if (throughHandlers) CallEveryHandler();
    fs::create_directories(dir_ + "/Dat");
    std::ofstream(dir_ + "/Dat/table.txt", std::ios::binary) << "ABCDEFGHIJ";
    for (const auto& [name, text] : game.sources) Source(name, text);
    for (const auto& [name, bytes] : game.images) WriteQvx(name, bytes);
    Outcome o;
    if (VMstartMain("_system.qvs") != 1) return o;
    o.frames = Frames(game.frames);
    o.regs.assign(Reg, Reg + kRegCount);
    o.locals.assign(&LocalVar[0][0], &LocalVar[0][0] + kLocalVarRows * kLocalVarCount);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&VMOpStack);
    o.stack.assign(bytes, bytes + sizeof VMOpStack);
    o.jump = VMJumpPc;
    o.next = VMNextPc;
    o.status = VMStatus;
    o.codePos = ChrTable[kChrMain] ? ChrTable[kChrMain]->codePos : -1;
    o.faults = boxes.texts;
    for (int i = 0; i < kCmdCount; ++i) o.unhandled.push_back(CmdUnhandledRuns(i));
    return o;
  }

  void ExpectSame(const Game& game) {
    SCOPED_TRACE(game.name);
    const Outcome own = Run(game, false);
    const Outcome called = Run(game, true);
    ASSERT_EQ(own.regs.size(), static_cast<size_t>(kRegCount)) << "the game did not start";
    EXPECT_EQ(own.frames, called.frames);
    for (int i = 0; i < kRegCount; ++i) EXPECT_EQ(own.regs[i], called.regs[i]) << "register " << i;
    EXPECT_TRUE(own.locals == called.locals);
    EXPECT_TRUE(own.stack == called.stack);
    EXPECT_EQ(own.jump, called.jump);
    EXPECT_EQ(own.next, called.next);
    EXPECT_EQ(own.status, called.status);
    EXPECT_EQ(own.codePos, called.codePos);
    EXPECT_EQ(own.faults, called.faults);
    EXPECT_TRUE(own.unhandled == called.unhandled);
  }
};

std::string ScriptFile(const char* name) {
  std::ifstream in(fs::path(QEX_SOURCE_DIR) / "tests" / "script" / "scripts" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Cell Raw(uint16_t opcode, uint32_t value) { return {0, 0, opcode, value}; }
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}
constexpr uint16_t kFloat = 0x8001, kRegFloat = 0x8011, kLocal = 0x8110, kLocalFloat = 0x8111;
constexpr uint16_t kWait = 122;

// Operand kinds the compiler never writes, operators given fewer operands
// than they read, a stack that overflows, and a wait inside an expression.
std::vector<uint8_t> OddCellsImage() {
  QvxWriter w;
  w.Label("Main");
  w.Add({RegRef(1), Int(7), Cmd(kOpAssign, 1), End()});
  w.Add({Raw(kLocal, 2), Int(-9), Cmd(kOpAssign, 1), End()});
  w.Add({Raw(kRegFloat, 3), Int(5), Cmd(kOpAssign, 1), End()});     // stores 5.0f
  w.Add({Raw(kLocalFloat, 4), Int(-6), Cmd(kOpAssign, 1), End()});  // stores -6.0f
  // Floats and their registers read truncated; locals by the running task.
  w.Add({RegRef(10), Raw(kFloat, Bits(-2.75f)), Raw(kRegFloat, 3), Cmd(kOpMul, 1), Cmd(kOpAssign, 1), End()});
  w.Add({RegRef(11), Raw(kLocal, 2), Raw(kLocalFloat, 4), Cmd(kOpSubInfix, 1), Cmd(kOpAssign, 1), End()});
  w.Add({RegRef(12), Raw(kFloat, Bits(3e10f)), Int(1), Cmd(kOpAddInfix, 1), Cmd(kOpAssign, 1), End()});
  // A text and a register outside the file read as nothing and 0.
  w.Add({RegRef(13), w.Str("text"), RegRef(9000), Cmd(kOpAddInfix, 1), Cmd(kOpAssign, 1), End()});
  // One operand short, one left below the operator's two, none at all.
  w.Add({RegRef(14), Int(5), Cmd(kOpAddInfix, 0), Cmd(kOpAssign, 1), End()});
  w.Add({RegRef(15), Int(1), Int(2), Int(3), Cmd(kOpSubInfix, 1), Cmd(kOpAssign, 1), End()});
  w.Add({Cmd(kOpMul, 1), Cmd(kOpRegRef, 0), Cmd(kOpMinusPrefix, 0), End()});
  w.Add({RegRef(16), Cmd(kOpNot, 0), Cmd(kOpAssign, 1), End()});
  // An operator at a statement's start, its operands not all there: 6 - 0
  // names the register stored into.
  w.Add({Int(6), Cmd(kOpSubInfix, 1), Cmd(kOpRegRef, 1), Int(9), Cmd(kOpAssign, 1), End()});
  // A store into a plain value, and through references the operators made.
  w.Add({Int(3), Int(4), Cmd(kOpAssign, 1), End()});
  w.Add({Int(17), Cmd(kOpRegRef, 1), Int(8), Cmd(kOpAssign, 1), End()});
  w.Add({Int(5), Cmd(kOpLocalRef, 1), Int(9), Cmd(kOpAssign, 1), End()});
  // Block commands whose records do not exist, an EndIf given no operand.
  w.Add({Int(40), Int(0), Cmd(kOpIf2, 2), End()});
  w.Add({Int(-1), Cmd(kOpContinue, 1), End(), Int(3), Cmd(kOpBreak, 1), End()});
  w.Add({Int(1), Int(2), Cmd(kOpEndIf, 0), End()});
  // 300 operands: the stack keeps 256, the add reads the last two it has.
  std::vector<Cell> many;
  for (int i = 0; i < 300; ++i) many.push_back(Int(i));
  for (const Cell& c : many) w.Add(c);
  w.Add({Cmd(kOpAddInfix, 1), Cmd(kOpGroup, 0), End()});
  // Operands left on the stack by a statement without its end.
  w.Add({RegRef(18), Int(2), Int(3), Cmd(kOpShl, 1)});
  w.Add({Cmd(kOpAssign, 1), End()});
  // A wait inside an expression: the operands stay while it holds.
  w.Add({RegRef(19), Int(1), Int(2), Cmd(kWait, 1), Cmd(kOpAddInfix, 1), Cmd(kOpAssign, 1), End()});
  w.Add({RegRef(20), Int(1), Cmd(kOpAssign, 1), End()});
  w.Add({Int(1), Cmd(kWait, 1), Int(1), Cmd(kWait, 1), Int(9), Int(9)});
  return w.Bytes();
}

const char kBlocks[] =
    ":Main\n"
    "@1 = 0\n"
    "If2 @1 < 20\n"
    "  @1 = @1 + 1\n"
    "  If2 @1 % 3 == 0\n"
    "    @2 = @2 + @1\n"
    "  Else\n"
    "    If2 @1 > 15\n"
    "      Break\n"
    "    EndIf\n"
    "    @3 = @3 - @1 * 2\n"
    "  EndIf\n"
    "  Switch @1 & 3\n"
    "  Case 0\n"
    "    @4 = @4 + 1\n"
    "  Case 1\n"
    "    @5 = @5 ^ @1\n"
    "  EndSwitch\n"
    "  Continue\n"
    "EndIf\n"
    "@6 = @1\n"
    "@7 = 0\n"
    "If2 @7 < 50\n"
    "  @7 = @7 + 1\n"
    "  Call \"Twice\"\n"
    "  Continue\n"
    "EndIf\n"
    "Loop 4, \"Again\"\n"
    ":Again\n"
    "@8 = @8 + 1\n"
    "Loop 4, \"Again\"\n"
    "Wait 1\n"
    "@9 = @9 + 1\n"
    "Jump \"Again\"\n"
    ":Twice\n"
    "@@7 = @@7 + 2\n"
    "@10 = @@7 << 1 >> 1 | 1\n"
    "Return\n";

TEST_F(OwnOps, CarriedOutAsTheHandlersDoIt) {
  const Game games[] = {
      {"operators", {{"_system", ScriptFile("operators.qvs")}}, {}, 3},
      {"expressions", {{"_system", ScriptFile("compiler_expressions.qvs")}}, {}, 3},
      {"values", {{"_system", ScriptFile("compiler_values.qvs")}}, {}, 3},
      {"register commands", {{"_system", ScriptFile("register_commands.qvs")}}, {}, 3},
      {"waits", {{"_system", ScriptFile("waits_frames.qvs")}}, {}, 6},
      {"blocks and calls", {{"_system", kBlocks}}, {}, 4},
      {"odd cells", {}, {{"_system", OddCellsImage()}}, 4},
  };
  for (const Game& g : games) ExpectSame(g);
}

// Handlers bound after an image was loaded are the ones that run.
ArgCursor* Doubling(ArgCursor* c) {
  int32_t a = 0, b = 0;
  c = VMgetArgs(c, &a, &b);
  return VMpushInt(c, 2 * (a + b));
}

TEST_F(OwnOps, AHandlerBoundLaterIsCalled) {
  Start(":Main\n@1 = @2 + 3\nWait 1\n@1 = @2 + 3\nWait 1\n");
  Reg[2] = 4;
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(Reg[1], 7);
  CmdBindRunAt(kOpAddInfix, Doubling);
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(Reg[1], 14);
}

}  // namespace
