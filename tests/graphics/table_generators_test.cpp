// The division-map and raster-table generators, worked by hand on small
// tables, with the operands they refuse, and the table commands in seek mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "graphics/axis_maps.h"
#include "graphics/palettes.h"
#include "graphics/table_generators.h"
#include "graphics/tables.h"
#include "saves/skip.h"
#include "script/random.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "script/trig.h"
#include "tests/script/operand_cells.h"

namespace {

class Generators : public ::testing::Test {
 protected:
  void SetUp() override {
    TablesReset();
    RegReset();
    RandomReset();
    VMInterpreterReset();
  }
  void TearDown() override { TablesReset(); }
  static void Call(CmdRunFn run, std::initializer_list<int32_t> v) {
    std::vector<VMInsn> cells;
    for (int32_t x : v) cells.push_back(IntCell(x));
    CallHandler(run, cells);
  }
  using Node = std::pair<int16_t, int16_t>;
  // A division map of w x h nodes, every node (7, 7).
  static void Map(int table, int w, int h) {
    uint8_t* p = PDiv16AllocCore(table, w, h);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < w * h; ++i) {
      const int16_t d[2] = {7, 7};
      std::memcpy(p + 4 + 4 * i, d, 4);
    }
  }
  static Node At(int table, int i, int j) {
    const uint8_t* b = GfxTablePool[table].block;
    uint16_t w;
    std::memcpy(&w, b, 2);
    int16_t d[2];
    std::memcpy(d, b + 4 + 4 * (j * w + i), 4);
    return {d[0], d[1]};
  }
  static std::vector<Node> Nodes(int table) {
    const uint8_t* b = GfxTablePool[table].block;
    uint16_t wh[2];
    std::memcpy(wh, b, 4);
    std::vector<Node> out;
    for (int j = 0; j < wh[1]; ++j)
      for (int i = 0; i < wh[0]; ++i) out.push_back(At(table, i, j));
    return out;
  }
  // Field f (0 dx, 1 dy, 2 key) of every line of a raster table.
  static std::vector<int16_t> Fields(int table, int f) {
    const TblSlot& s = GfxTablePool[table];
    std::vector<int16_t> out;
    for (uint32_t l = 0; l < s.byteSize / 6; ++l) {
      int16_t v;
      std::memcpy(&v, s.block + 6 * l + 2 * f, 2);
      out.push_back(v);
    }
    return out;
  }
  static void SetFields(int table, int f, const std::vector<int16_t>& v) {
    for (size_t l = 0; l < v.size(); ++l) std::memcpy(GfxTablePool[table].block + 6 * l + 2 * f, &v[l], 2);
  }
};

TEST_F(Generators, AngleDistOfAxesAndSigns) {
  struct Case {
    int32_t x, y, angle, distance;
  } cases[] = {
      {0, 0, 0, 0}, {-1, 0, 32768, 256}, {0, -1, 49152, 256}, {0, 1, 16384, 256}, {256, 0, 0, 65536},
      {3, 4, -1, 5 * 256}, {-3000, 4000, -1, 5000 * 256},
  };
  for (const Case& c : cases) {
    int32_t angle = -7, distance = -7;
    AngleDist(&angle, &distance, c.x, c.y);
    if (c.angle >= 0) {
      EXPECT_EQ(angle, c.angle) << c.x << "," << c.y;
    }
    EXPECT_EQ(distance, c.distance) << c.x << "," << c.y;
  }
  int32_t angle = -7;
  AngleDist(&angle, nullptr, 1, 1);
  EXPECT_EQ(angle, 8192);
  AngleDist(nullptr, nullptr, 5, 5);
}

TEST_F(Generators, DivisionMapPatterns) {
  // p1 .. p12 after the table and the mode.
  Map(1, 3, 2);
  Call(PDiv16Auto, {1, 0, 0, 0, 0, 100});
  EXPECT_EQ(Nodes(1), std::vector<Node>(6, Node{100, 0})) << "wave of radius 100 at angle 0";
  Call(PDiv16Auto, {1, 0, 0, 0, 0, 100, 0, 0, 32768});
  EXPECT_EQ(Nodes(1), std::vector<Node>(6, Node{0, 0})) << "wave with its radius turned to 0";
  Call(PDiv16Auto, {1, 0, 0, 0, 16384, 40});
  EXPECT_EQ(Nodes(1), std::vector<Node>(6, Node{0, 40})) << "wave at a quarter turn";

  // Twist with a quarter turn beyond p4: each node turned about the centre.
  Map(2, 3, 2);
  Call(PDiv16Auto, {2, 17, 16, 0, 0, 1, 16384});
  EXPECT_EQ(At(2, 2, 0), (Node{-16, 16})) << "(16, 0) goes to (0, 16)";
  EXPECT_EQ(At(2, 1, 1), (Node{-16, -16})) << "(0, 16) goes to (-16, 0)";
  EXPECT_EQ(At(2, 1, 0), (Node{0, 0})) << "the centre stays";
  // No turn: the nodes on the axes stay where they are.
  Call(PDiv16Auto, {2, 18, 16, 0, 0, 1000, 0});
  EXPECT_EQ(At(2, 2, 0), (Node{0, 0}));
  EXPECT_EQ(At(2, 1, 1), (Node{0, 0}));

  // Radial pulse: M = -((SinFx(16384) x 100) >> 8), node (32, 0) at d = 32 of p4 = 64.
  Map(3, 3, 1);
  Call(PDiv16Auto, {3, 20, 0, 0, 16384, 64, 100});
  EXPECT_EQ(At(3, 0, 0), (Node{0, 0}));
  EXPECT_EQ(At(3, 2, 0), (Node{-100, 0}));

  // Lens: p4 < 1 zeroes every node; p4 >= 2 x p5 sets every node to -4096.
  Map(4, 3, 2);
  Call(PDiv16Auto, {4, 19, 0, 0, 500, 0, 10});
  EXPECT_EQ(Nodes(4), std::vector<Node>(6, Node{0, 0}));
  Call(PDiv16Auto, {4, 19, 0, 0, 500, 40, 20});
  EXPECT_EQ(Nodes(4), std::vector<Node>(6, Node{-4096, -4096}));
  // p4 < p5 and nodes at or beyond p4 from the centre: (0, 0).
  Map(4, 3, 2);
  Call(PDiv16Auto, {4, 19, 0, 0, 500, 10, 20});
  EXPECT_EQ(At(4, 2, 1), (Node{0, 0}));

  // Perspective: an untilted plane at scale 1 maps every node onto itself;
  // moving the eye by p5 moves every node the other way.
  Map(5, 3, 2);
  Call(PDiv16Auto, {5, 128, 8, 8, 0, 100, 0, 0, 0, 65536, 65536, 0, 0, 0});
  EXPECT_EQ(Nodes(5), std::vector<Node>(6, Node{0, 0}));
  Call(PDiv16Auto, {5, 128, 8, 8, 0, 100, 10, 0, 0, 65536, 65536, 0, 0, 0});
  EXPECT_EQ(Nodes(5), std::vector<Node>(6, Node{-10, 0}));
  Call(PDiv16Auto, {5, 128, 0, 0, 0, 0, 0, 0, 0, 65536, 65536, 0, 0, 0});
  EXPECT_EQ(At(5, 0, 0), (Node{16384, 16384})) << "no divisor: 16384";
  EXPECT_EQ(At(5, 1, 0), (Node{16368, 16384}));

  // Random scatter: every node within the radius, the same for the same seed.
  Map(6, 8, 8);
  RndState = 99;
  Call(PDiv16Auto, {6, 1, 0, 0, 0, 50});
  const std::vector<Node> scatter = Nodes(6);
  for (const Node& n : scatter) EXPECT_LE(n.first * n.first + n.second * n.second, 51 * 51);
  RndState = 99;
  Call(PDiv16Auto, {6, 1, 0, 0, 0, 50});
  EXPECT_EQ(Nodes(6), scatter);
  EXPECT_NE(scatter, std::vector<Node>(64, Node{0, 0}));
}

TEST_F(Generators, DivisionMapRefusals) {
  Map(1, 4, 3);
  const std::vector<Node> before = Nodes(1);
  // Modes whose divisors are 0, modes with no pattern, and slots without a map.
  for (auto v : {std::vector<int32_t>{1, 16, 0, 0, 0, 10, 0}, {1, 17, 0, 0, 0, 0, 5}, {1, 18, 0, 0, 0, 0, 5},
                 {1, 20, 0, 0, 100, 0, 10}, {1, 2, 1, 2, 3, 4, 5}, {1, 129, 5, 5}, {1, 300}}) {
    std::vector<VMInsn> cells;
    for (int32_t x : v) cells.push_back(IntCell(x));
    CallHandler(PDiv16Auto, cells);
    EXPECT_EQ(Nodes(1), before) << "mode " << v[1];
  }
  Call(PDiv16Auto, {9, 0, 0, 0, 0, 100});
  Call(PDiv16Auto, {-1, 0});
  Call(PDiv16Auto, {32, 0});
  // A header claiming more nodes than the block holds is left alone.
  TblSlotAlloc(10, 12);
  const uint16_t lying[2] = {100, 100};
  std::memcpy(GfxTablePool[10].block, lying, 4);
  Call(PDiv16Auto, {10, 0, 0, 0, 0, 100});
  EXPECT_EQ(GfxTablePool[10].block[4], 0);
  // Hostile operands of every mode run to the end under the sanitizers.
  Map(2, 20, 20);
  for (int32_t mode : {0, 1, 16, 17, 19, 20, 128})
    for (int32_t v : {INT32_MIN, -1, 1, INT32_MAX}) {
      Call(PDiv16Auto, {2, mode, v, v, v, v, v, v, v, v, v, v, v, v});
      Call(PDiv16Auto, {2, mode, ~v, 3, v, 2, v, 1, ~v, v, 7, v, 9, v});
    }
}

TEST_F(Generators, RasterLineOperations) {
  RstExAllocCore(1, 8);
  struct Case {
    const char* what;
    int field;
    std::vector<int32_t> command;  // ops, first, end, a, b, c, d, e
    std::vector<int16_t> start, want;
  } cases[] = {
      {"ramp a to b on dy only", 1, {0x1000, 0, 8, 0, 80}, std::vector<int16_t>(8, 1), {1, 11, 21, 31, 41, 51, 61, 71}},
      {"ramp over part of the table", 0, {16, 2, 6, 100, 0}, std::vector<int16_t>(8, 0), {0, 0, 100, 75, 50, 25, 0, 0}},
      {"square wave", 0, {32, 0, 8, 5, 0, 16384}, std::vector<int16_t>(8, 0), {5, 5, -5, -5, 5, 5, -5, -5}},
      {"square wave from phase b", 0, {32, 0, 4, 5, 32768, 16384}, std::vector<int16_t>(4, 0), {-5, -5, 5, 5, 0, 0, 0, 0}},
      {"triangle wave", 2, {33 << 16, 0, 8, 100, 0, 8192}, std::vector<int16_t>(8, 0), {0, 50, 100, 50, 0, -50, -100, -50}},
      {"sine wave", 0, {34, 0, 4, 1000, 0, 16384}, std::vector<int16_t>(8, 3), {3, 1003, 3, -997, 3, 3, 3, 3}},
      {"scale by a / 65536", 1, {50 << 8, 0, 8, 32768}, {100, -7, 1, 0, 3, -3, 32767, -32768}, {50, -3, 0, 0, 1, -1, 16383, -16384}},
      {"clear", 2, {255 << 16, 1, 7}, std::vector<int16_t>(8, 9), {9, 0, 0, 0, 0, 0, 0, 9}},
      {"fields wrap at 16 bits", 0, {32, 0, 2, 1}, {32767, -32768}, {-32768, -32767, 0, 0, 0, 0, 0, 0}},
      {"first = end changes nothing", 0, {16, 3, 3, 100, 100}, std::vector<int16_t>(8, 4), std::vector<int16_t>(8, 4)},
      {"ops 0-15 change nothing", 0, {15, 0, 8, 100, 100}, std::vector<int16_t>(8, 4), std::vector<int16_t>(8, 4)},
  };
  for (const Case& c : cases) {
    for (int f = 0; f < 3; ++f) SetFields(1, f, std::vector<int16_t>(8, 0));
    std::vector<int16_t> start = c.start;
    start.resize(8, 0);
    SetFields(1, c.field, start);
    std::vector<VMInsn> cells = {IntCell(1)};
    for (int32_t x : c.command) cells.push_back(IntCell(x));
    CallHandler(RstExAuto, cells);
    std::vector<int16_t> want = c.want;
    want.resize(8, 0);
    EXPECT_EQ(Fields(1, c.field), want) << c.what;
    for (int f = 0; f < 3; ++f)
      if (f != c.field) {
        EXPECT_EQ(Fields(1, f), std::vector<int16_t>(8, 0)) << c.what << ": field " << f;
      }
  }
}

TEST_F(Generators, RasterLineRandomOperations) {
  RstExAllocCore(1, 10);
  // Noise of amplitude 0 draws a number per line and changes nothing.
  RndState = 5;
  Call(RstExAuto, {1, 35, 0, 10, 0});
  EXPECT_EQ(Fields(1, 0), std::vector<int16_t>(10, 0));
  uint32_t drawn = 5;
  std::swap(drawn, RndState);
  for (int i = 0; i < 10; ++i) RndNext(1);
  std::swap(drawn, RndState);
  EXPECT_EQ(RndState, drawn);
  // Noise stays within the amplitude.
  Call(RstExAuto, {1, 35, 0, 10, 3});
  for (int16_t v : Fields(1, 0)) EXPECT_TRUE(v >= -3 && v <= 3) << v;
  // Shuffling keeps the values of the field.
  const std::vector<int16_t> keys = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  SetFields(1, 2, keys);
  Call(RstExAuto, {1, 48 << 16, 0, 10});
  std::vector<int16_t> shuffled = Fields(1, 2);
  EXPECT_NE(shuffled, keys);
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, keys);
  // One bump of amplitude 100 and width 4 at a drawn centre P: 0, 100, 0, -100 from P - 2.
  SetFields(1, 1, std::vector<int16_t>(10, 0));
  RndState = 77;
  uint32_t saved = RndState;
  const int32_t P = static_cast<int32_t>(RndNext(10));
  RndState = saved;
  Call(RstExAuto, {1, 49 << 8, 0, 10, 100, 100, 4, 4, 1});
  std::vector<int16_t> want(10, 0);
  const int16_t shape[4] = {0, 100, 0, -100};
  for (int k = 0; k < 4; ++k)
    if (P - 2 + k >= 0 && P - 2 + k < 10) want[P - 2 + k] = shape[k];
  EXPECT_EQ(Fields(1, 1), want) << "centre " << P;
  // Bumps of width 0 or 1 and a negative count change nothing.
  const std::vector<int16_t> before = Fields(1, 1);
  Call(RstExAuto, {1, 49 << 8, 0, 10, 5, 9, 0, 1, 50});
  Call(RstExAuto, {1, 49 << 8, 0, 10, 5, 9, 4, 8, -3});
  EXPECT_EQ(Fields(1, 1), before);
}

TEST_F(Generators, RasterRunsOutsideTheTableAreRefused) {
  RstExAllocCore(1, 8);
  SetFields(1, 0, std::vector<int16_t>(8, 1));
  for (auto v : {std::vector<int32_t>{1, 16, 0, 9, 10, 10}, {1, 16, -1, 4, 10, 10}, {1, 16, INT32_MIN, INT32_MAX, 1, 1},
                 {2, 16, 0, 1, 10, 10}, {-1, 16, 0, 1}, {1, 49, 0, 8, 1, 2, 3, 4, kRstExMaxBumps + 1}}) {
    std::vector<VMInsn> cells;
    for (int32_t x : v) cells.push_back(IntCell(x));
    CallHandler(RstExAuto, cells);
  }
  EXPECT_EQ(Fields(1, 0), std::vector<int16_t>(8, 1));
  EXPECT_EQ(GfxTablePool[2].block, nullptr);
  // Hostile amplitudes and widths run to the end under the sanitizers.
  for (int32_t v : {INT32_MIN, -1, 1, INT32_MAX})
    Call(RstExAuto, {1, 0x313022, 0, 8, v, ~v, v, ~v, 3});
  Call(RstExAuto, {1, 0x321031, 0, 8, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 50});
}

// The table commands act while a page is replayed in seek mode.
TEST_F(Generators, TableCommandsActInSeekMode) {
  ChrRec seeker{};
  CurChr = &seeker;
  SeekChr = &seeker;
  SkipWord = 0x2;
  ASSERT_EQ(VMSeekGuard(), 1);
  Call(PalAlloc, {1, 4});
  Call(PalSet, {1, 2, 0x123, 0, 0});
  Call(AxisMapCtrl, {0, 2, 3, 3, 2, 2});
  Call(PrmMapCtrl, {0, 3, 1, 1, 1, 1});
  RstExAllocCore(4, 4);
  Call(RstExAuto, {4, 255 << 16 | 16, 0, 4, 8, 8});
  PDiv16AllocCore(5, 2, 2);
  Call(PDiv16Auto, {5, 0, 0, 0, 0, 9});
  SkipWord = 0;
  SeekChr = nullptr;
  CurChr = nullptr;
  uint32_t entry;
  std::memcpy(&entry, GfxTablePool[1].block + 8, 4);
  EXPECT_EQ(entry, 0x123u);
  EXPECT_NE(GfxTablePool[2].block, nullptr);
  EXPECT_NE(GfxTablePool[3].block, nullptr);
  EXPECT_EQ(Fields(4, 0), std::vector<int16_t>(4, 8));
  EXPECT_EQ(At(5, 1, 1), (Node{9, 0}));
}

TEST_F(Generators, CommandsAreBound) {
  CmdBindAll();
  EXPECT_EQ(CmdTable[CmdFind("PDiv16Auto")].run, PDiv16Auto);
  EXPECT_EQ(CmdTable[CmdFind("RstExAuto")].run, RstExAuto);
  CmdTableReset();
}

}  // namespace
