// The surface commands run from a script through qex-headless over a game
// folder with pictures; the registers show what the script saw.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(QEX_SOURCE_DIR) / "tests" / "graphics";

using SurfaceCommandsEndToEnd = headless::HeadlessTest;

// The script's expected values depend on two things set up before the run: the script given to
// NewGame and the two pictures copied into Graph. The sizes 7 x 5 and 7 x 3 below are those of
// these two files, so replacing a picture means changing its rows.
TEST_F(SurfaceCommandsEndToEnd, LoadsQueuesCellTablesAndCache) {
  const fs::path& game = NewGame("qex_surfaces_e2e", "", kData / "scripts" / "surfaces.qvs");
  fs::create_directories(game / "Graph");
  fs::copy_file(kData / "data" / "pictures" / "rgba8.png", game / "Graph" / "rgba8.png");
  fs::copy_file(kData / "data" / "pictures" / "bmp24_w7.bmp", game / "Graph" / "bmp24_w7.bmp");
  // A failed run ends the test here, because the registers read below would say nothing about the
  // commands.
  ASSERT_TRUE(RunGame(50000));
  const std::vector<int32_t>& reg = regs_;
  struct Want {
    int reg;
    int32_t value;
    const char* what;
  } wants[] = {
      {100, 40, "made width"},        {101, 30, "made height"},
      {102, 8, "995 kept by SInit"},  {104, 0, "10 released by SInit"},
      {106, 1, "SChk of a surface"},  {107, 0, "SChk of an empty slot"},
      {108, 7, "PNG width"},          {109, 5, "PNG height"},
      {110, 7, "BMP width"},          {111, 3, "BMP height"},
      {112, 1, "SChk with its file"}, {113, 0, "SChk with another file"},
      {114, 0, "queued: loading"},    {115, 0, "queued, no budget: still loading"},
      {117, 1, "served after the release"}, {118, 7, "served width"},
      {119, 3, "served height"},      {120, 1, "the other one served"},
      {130, 1, "back behind CellTSet"}, {131, 1, "back inside the call"},
      {132, 1, "the call returned"},  {133, 1, "an empty body returns"},
      {140, 1, "cache limit set"},    {141, 50000000, "maximum read back"},
      {142, 140, "one copy cached"},  {143, 1, "cache cleared"},
      {144, 0, "nothing cached"},     {199, 1, "script ran to the end"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports every wrong register with its
  // label.
  for (const Want& w : wants) EXPECT_EQ(reg[w.reg], w.value) << w.what << " (register " << w.reg << ")";
  // Register 116 is held only to a lower bound, so it can't be a row of the exact table.
  EXPECT_GE(reg[116], 1);
}

}  // namespace
