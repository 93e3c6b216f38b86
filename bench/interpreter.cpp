// The interpreter's statement loop: operand pushes, cursor reads and handler
// calls over a long straight script.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/app.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/script_cache.h"
#include "script/tasks.h"

namespace {

constexpr uint16_t kReadTwo = 102;  // DebugS, bound to a handler that reads its operands
constexpr uint16_t kStop = 103;     // DebugW, bound to a handler that yields

ArgCursor* ReadTwo(ArgCursor* c) {
  int32_t a = 0, b = 0;
  // The inner call runs first, so a takes the first operand and b the second.
  VMgetInt(VMgetInt(c, &a), &b);
  benchmark::DoNotOptimize(a + b);
  return c;
}
ArgCursor* Stop(ArgCursor* c) {
  // Sets the yield bit that ends VMrun; the script's last instruction leads here.
  VMStatus |= kVMYield;
  return c;
}

void BM_VMrunStatements(benchmark::State& state) {
  const int statements = static_cast<int>(state.range(0));
  std::vector<VMInsn> code;
  // Four instructions make one statement: two operand pushes, the call that takes both, and the
  // end mark. 1000 statements give 4000 instructions, plus the final stop.
  for (int i = 0; i < statements; ++i) {
    code.push_back({0, 0, kOperandInt, static_cast<uint32_t>(i)});
    code.push_back({0, 0, kOperandReg, 7});
    // The 2 is the operand count and must match the pushes above.
    code.push_back({8, 2, kReadTwo, 0});
    code.push_back({8, 0, kOpStatementEnd, 0});
  }
  code.push_back({8, 0, kStop, 0});
  uint8_t* image = nullptr;
  uint32_t size = 0;
  ScrImageBuild(CmdTableHash(), nullptr, 0, nullptr, 0, nullptr, 0, code.data(),
                static_cast<int32_t>(code.size()), &image, &size);
  int id = ScrSlotRegister(0, "bench");
  ScrSlotAttachImage(id, image, size);
  // The three opcodes the script uses need their handlers before the first VMrun.
  CmdBindRunAt(kReadTwo, ReadTwo);
  CmdBindRunAt(kStop, Stop);
  CmdBindRunAt(kOpStatementEnd, VMStatementEnd);
  CurScriptId = id;
  CurTask = kChrMain;
  EngineActive = 1;
  for (auto _ : state) {
    uint32_t status = 0;
    benchmark::DoNotOptimize(VMrun(1, &status));
  }
  // Each VMrun counts as one pass over the whole script.
  state.SetItemsProcessed(state.iterations() * statements);
  ScrCacheReset();
  CmdTableReset();
}
BENCHMARK(BM_VMrunStatements)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
