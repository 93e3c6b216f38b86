// Axis and parameter maps built through their commands, cell by cell and
// ramp by ramp, with the operands that are refused.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "graphics/axis_maps.h"
#include "graphics/tables.h"
#include "tests/script/operand_cells.h"

namespace {

class AxisMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    TablesReset();
    VMInterpreterReset();
  }
  void TearDown() override { TablesReset(); }
  static void Axis(std::initializer_list<int32_t> v) {
    std::vector<VMInsn> cells;
    for (int32_t x : v) cells.push_back(IntCell(x));
    CallHandler(AxisMapCtrl, cells);
  }
  static void Prm(std::initializer_list<int32_t> v) {
    std::vector<VMInsn> cells;
    for (int32_t x : v) cells.push_back(IntCell(x));
    CallHandler(PrmMapCtrl, cells);
  }
  static int16_t I16(int table, int64_t offset) {
    int16_t v;
    std::memcpy(&v, GfxTablePool[table].block + offset, 2);
    return v;
  }
  static uint32_t U32(int table, int64_t offset) {
    uint32_t v;
    std::memcpy(&v, GfxTablePool[table].block + offset, 4);
    return v;
  }
  // Field f (0, 1) of cell (x, y) of the w-wide map in the table.
  static int16_t Cell(int table, int w, int x, int y, int f) { return I16(table, 20 + 4 * (y * w + x) + 2 * f); }
  static std::vector<int16_t> Ramp(int table, int ramp, int f) {
    const int w = I16(table, 0), h = I16(table, 2), lenA = I16(table, 4), lenB = I16(table, 6);
    std::vector<int16_t> out;
    const int64_t at = 20 + 4 * (int64_t{w} * h + (ramp ? lenA : 0));
    for (int i = 0; i < (ramp ? lenB : lenA); ++i) out.push_back(I16(table, at + 4 * i + 2 * f));
    return out;
  }
};

TEST_F(AxisMaps, PolarCells) {
  Axis({0, 3, 5, 5, 3, 256});
  ASSERT_EQ(GfxTablePool[3].byteSize, (25u + 3 + 256) * 4 + 20);
  // Header: sizes, then the offsets of the cells and of the two ramps.
  EXPECT_EQ(I16(3, 0), 5);
  EXPECT_EQ(I16(3, 2), 5);
  EXPECT_EQ(I16(3, 4), 3);
  EXPECT_EQ(I16(3, 6), 256);
  EXPECT_EQ(U32(3, 8), 20u);
  EXPECT_EQ(U32(3, 12), 120u);
  EXPECT_EQ(U32(3, 16), 132u);
  EXPECT_EQ(Cell(3, 5, 2, 2, 0), 0) << "the centre";
  for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {0, 4}, {4, 4}}) EXPECT_EQ(Cell(3, 5, x, y, 0), 2) << "a corner, clamped";
  EXPECT_EQ(Cell(3, 5, 3, 2, 1), 0) << "right of the centre";
  EXPECT_EQ(Cell(3, 5, 2, 3, 1), (16383 * 256) >> 16) << "below: a quarter turn is 16383";
  EXPECT_EQ(Cell(3, 5, 1, 2, 1), (32767 * 256) >> 16) << "left: half a turn just short";
  EXPECT_EQ(Cell(3, 5, 2, 1, 1), ((65536 - 16383) * 256) >> 16) << "above: angles taken modulo a turn";
}

TEST_F(AxisMaps, CircleAndTunnelCells) {
  Axis({1, 4, 4, 4, 100, 60});
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(Cell(4, 4, x, 0, 0), x + 50) << "row 0 is angle 0";
    EXPECT_EQ(Cell(4, 4, x, 0, 1), 30);
    EXPECT_EQ(Cell(4, 4, x, 1, 0), 50) << "row 1 is a quarter turn";
    EXPECT_EQ(Cell(4, 4, x, 1, 1), x + 30);
    EXPECT_EQ(Cell(4, 4, x, 2, 0), 50 - x) << "row 2 half a turn";
  }
  Axis({16, 5, 3, 3, 200, 100});
  EXPECT_EQ(Cell(5, 3, 1, 1, 1), 100) << "the centre: depth lenB x 80000 / 80000";
  EXPECT_EQ(Cell(5, 3, 2, 1, 1), 99) << "distance 1: 8000000 / 80100";
  EXPECT_EQ(Cell(5, 3, 2, 1, 0), 0);
  EXPECT_EQ(Cell(5, 3, 1, 2, 0), (16383 * 200) >> 16);
  Axis({16, 6, 3, 3, 50, 100});
  EXPECT_EQ(Cell(6, 3, 1, 1, 1), 49) << "depth clamped to lenA - 1";
}

TEST_F(AxisMaps, RampFills) {
  Axis({0, 2, 1, 1, 10, 4});
  struct Case {
    const char* what;
    std::vector<int32_t> command;
    int ramp, field;
    std::vector<int16_t> want;
  } cases[] = {
      {"constant into ramp A field 2", {257, 2, -7}, 0, 1, std::vector<int16_t>(10, -7)},
      {"linear ramp from 2 to 6", {272, 2, 2, 0, 6, 100}, 0, 0, {0, 0, 0, 25, 50, 75, 100, 100, 100, 100}},
      {"linear ramp falling, into ramp B field 2", {275, 2, 0, 40, 3, -20}, 1, 1, {40, 20, 0, -20}},
      {"sine, one period", {290, 2, 1000, 1, 0}, 1, 0, {0, 1000, 0, -1000}},
      {"sine with a quarter-turn phase", {290, 2, 1000, 1, 16384}, 1, 0, {1000, 0, -1000, 0}},
      {"decaying sine over 4 entries", {306, 2, 1000, 1, 0, 4}, 1, 0, {0, 750, 0, -250}},
      {"decaying sine of length 0 is all 0", {306, 2, 1000, 1, 16384, 0}, 1, 0, {0, 0, 0, 0}},
      {"constants keep their low 16 bits", {256, 2, 0x12345}, 0, 0, std::vector<int16_t>(10, 0x2345)},
  };
  for (const Case& c : cases) {
    std::vector<VMInsn> cells;
    for (int32_t x : c.command) cells.push_back(IntCell(x));
    const std::vector<int16_t> other = Ramp(2, c.ramp, 1 - c.field);
    CallHandler(AxisMapCtrl, cells);
    EXPECT_EQ(Ramp(2, c.ramp, c.field), c.want) << c.what;
    EXPECT_EQ(Ramp(2, c.ramp, 1 - c.field), other) << c.what << ": the other field stays";
  }
  // Many periods: the angle is worked wide, so entry 991 of 1000 at 100
  // periods repeats entry 1 exactly.
  Axis({0, 7, 1, 1, 1000, 0});
  Axis({288, 7, 30000, 100, 0});
  const std::vector<int16_t> wave = Ramp(7, 0, 0);
  EXPECT_EQ(wave[991], wave[1]);
  EXPECT_NE(wave[1], 0);
}

TEST_F(AxisMaps, RefusedOperandsLeaveTheSlot) {
  Axis({0, 2, 1, 1, 4, 4});
  Axis({256, 2, 9});
  const std::vector<int16_t> nines = Ramp(2, 0, 0);
  Axis({272, 2, 3, 10, 3, 20});  // a linear ramp with a = c has no divisor
  EXPECT_EQ(Ramp(2, 0, 0), nines);
  // Builders with sizes that do not fit, and a circle of no rows.
  const uint32_t size = GfxTablePool[2].byteSize;
  for (auto v : {std::vector<int32_t>{0, 2, 40000, 1, 1, 1}, {0, 2, -1, 5, 1, 1}, {16, 2, 5, 5, 1, 70000},
                 {0, 2, 30000, 30000, 1, 1}, {1, 2, 4, 0, 10, 10}}) {
    std::vector<VMInsn> cells;
    for (int32_t x : v) cells.push_back(IntCell(x));
    CallHandler(AxisMapCtrl, cells);
    EXPECT_EQ(GfxTablePool[2].byteSize, size) << v[0] << " " << v[2] << "x" << v[3];
  }
  // Tables outside the pool, empty slots and blocks whose header claims more
  // than the slot holds are not filled.
  for (int32_t table : {-1, 32, INT32_MIN}) Axis({0, table, 2, 2, 2, 2});
  Axis({257, 9, 5});
  Axis({304, 9, 5, 5, 5, 5});
  TblSlotAlloc(10, 24);
  const int16_t lying[4] = {100, 100, 100, 100};
  std::memcpy(GfxTablePool[10].block, lying, sizeof lying);
  Axis({256, 10, 5});
  Axis({289, 10, 5, 5, 5});
  EXPECT_EQ(GfxTablePool[9].block, nullptr);
  EXPECT_EQ(I16(10, 20), 0);
  // A map with no cells and no ramps is still a map.
  Axis({0, 11, 0, 0, 0, 0});
  EXPECT_EQ(GfxTablePool[11].byteSize, 20u);
}

TEST_F(AxisMaps, ParameterMaps) {
  Prm({0, 5, 2, 2, 2, 1});
  ASSERT_EQ(GfxTablePool[5].byteSize, 8u << 6);
  auto entry = [](int i, int j, int k) { return GfxTablePool[5].block + (((i * 4) + j) * 4 + k) * 8; };
  // Weight (255 x 9 - 255 k^2) / 3 / 3 falls from 255 to 0 along k.
  const int weights[4] = {255, 226, 141, 0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(entry(1, 2, k)[3], weights[k]) << k;
  EXPECT_EQ(entry(1, 2, 1)[0] | entry(1, 2, 1)[1] | entry(1, 2, 1)[2], 0);
  // Angle j of 3 steps of a turn: j = 1 is 120 degrees; i x k = 9.
  int16_t d[2];
  std::memcpy(d, entry(3, 1, 3) + 4, 4);
  EXPECT_EQ(d[0], -4);
  EXPECT_EQ(d[1], 7);
  std::memcpy(d, entry(3, 0, 3) + 4, 4);
  EXPECT_EQ(d[0], 9);
  EXPECT_EQ(d[1], 0);
  // Refused: c = 0, b = 0, d = 0, negative or too many bits; the slot keeps its map.
  for (auto v : {std::vector<int32_t>{0, 5, 1, 1, 0, 1}, {0, 5, 1, 0, 1, 1}, {0, 5, 1, 1, 1, 0},
                 {0, 5, -1, 2, 2, 1}, {0, 5, 10, 10, 10, 1}, {0, 5, 1, 31, 31, 1}}) {
    std::vector<VMInsn> cells;
    for (int32_t x : v) cells.push_back(IntCell(x));
    CallHandler(PrmMapCtrl, cells);
    EXPECT_EQ(GfxTablePool[5].byteSize, 8u << 6);
  }
  Prm({7, 5});  // any other sub: nothing
  EXPECT_EQ(GfxTablePool[5].byteSize, 8u << 6);
  Prm({255, 5});
  EXPECT_EQ(GfxTablePool[5].block, nullptr);
  Prm({255, 5});  // an empty slot: nothing
  Prm({255, 99});
}

TEST_F(AxisMaps, CommandsAreBound) {
  CmdBindAll();
  EXPECT_EQ(CmdTable[CmdFind("AxisMapCtrl")].run, AxisMapCtrl);
  EXPECT_EQ(CmdTable[CmdFind("PrmMapCtrl")].run, PrmMapCtrl);
  CmdTableReset();
}

}  // namespace
