#include "script/operators.h"

#include <gtest/gtest.h>

#include <climits>

#include "script/path_separator.h"
#include "script/trig.h"

namespace {

// Opcodes are command-table positions.
enum : int {
  kPos = 10, kBitNot = 11, kNot = 12, kNeg = 13, kMul = 16, kDiv = 17, kMod = 18, kAdd = 19,
  kSub = 20, kShl = 21, kShr = 22, kLe = 23, kLt = 24, kGe = 25, kGt = 26, kEq = 27, kNe = 28,
  kAnd = 29, kXor = 30, kOr = 31, kLAnd = 32, kLOr = 33, kBitMask = 44, kSinMul = 45,
  kCosMul = 46, kAng = 47, kDist = 48, kSqrt = 49, kBitSHL = 50, kBitSHR = 51,
};

struct Case {
  int opcode;
  int32_t a, b;
  int32_t expected;
};

const Case kCases[] = {
    {kDiv, 7, -2, -3},          {kDiv, -7, 2, -3},         {kMod, -7, 2, -1},
    {kMod, 7, -2, 1},           {kDiv, 5, 0, 0},           {kMod, 5, 0, 0},
    {kDiv, INT_MIN, -1, INT_MIN}, {kMod, INT_MIN, -1, 0},  {kMul, 0x10000, 0x10000, 0},
    {kAdd, INT_MAX, 1, INT_MIN}, {kSub, INT_MIN, 1, INT_MAX}, {kNeg, INT_MIN, 0, INT_MIN},
    {kShl, 1, 32, 1},           {kShl, 1, 33, 2},          {kShl, 1, -1, INT_MIN},
    {kShr, -8, 1, -4},          {kShr, -8, 33, -4},        {kBitSHR, -8, 1, 2147483644},
    {kBitSHL, 3, 34, 12},       {kLt, 2, 3, 1},            {kLt, 1, 1, 0},
    {kLt, -1, 0, 1},            {kLe, 1, 1, 1},            {kGe, -5, -4, 0},
    {kGt, 0, INT_MIN, 1},       {kEq, 4, 4, 1},            {kNe, 4, 4, 0},
    {kAnd, 12, 10, 8},          {kXor, 12, 10, 6},         {kOr, 12, 10, 14},
    {kLAnd, 2, 3, 1},           {kLAnd, 2, 0, 0},          {kLOr, 0, 0, 0},
    {kLOr, 0, -5, 1},           {kNot, 0, 0, 1},           {kNot, 7, 0, 0},
    {kBitNot, 0, 0, -1},        {kPos, -9, 0, -9},         {kBitMask, 0xFF, 0x0F, 0xF0},
    {kSinMul, 16384, 100, 100}, {kSinMul, 0, 100, 0},      {kCosMul, 0, -1, -1},
    {kCosMul, 32768, 1, -1},    {kSinMul, 16388, -1, 0},   {kCosMul, 0, 0x20000, 0},
    {kAng, 1, 0, 0},            {kAng, 0, 1, 16383},       {kAng, 1, 1, 8191},
    {kAng, -1, 0, 32767},       {kAng, 0, -1, -16383},     {kAng, 0, 0, 0},
    {kDist, 3, 4, 5},           {kDist, INT_MIN, INT_MIN, int32_t(3037000499u)},
    {kSqrt, 15, 0, 3},          {kSqrt, 16, 0, 4},         {kSqrt, -1, 0, 0},
    {kSqrt, INT_MAX, 0, 46340},
};

}  // namespace

TEST(OperatorValue, Table) {
  for (const Case& c : kCases) {
    int32_t operands[2] = {c.a, c.b};
    int count = (c.opcode <= kNeg || c.opcode == kSqrt) ? 1 : 2;
    int32_t result = 0x5A5A5A5A;
    ASSERT_EQ(OperatorValue(c.opcode, operands, count, &result), 1) << c.opcode;
    EXPECT_EQ(result, c.expected) << "opcode " << c.opcode << " (" << c.a << ", " << c.b << ")";
  }
}

TEST(OperatorValue, RefusesWhatMustRunAtRunTime) {
  int32_t v[4] = {1, 2, 3, 4}, r = 0;
  EXPECT_EQ(OperatorValue(34, v, 2, &r), 0);  // '=' stores
  EXPECT_EQ(OperatorValue(39, v, 1, &r), 0);  // %Random( differs each run
  EXPECT_EQ(OperatorValue(17, v, 1, &r), 0);  // wrong operand count
}

TEST(CosFx, TableAndQuadrants) {
  TrigReset();
  EXPECT_EQ(CosFx(0), 65536);
  EXPECT_EQ(CosFxTbl[2048], 46340);
  EXPECT_EQ(CosFxTbl[4095], 25);
  EXPECT_EQ(CosFxTbl[4096], 0);
  EXPECT_EQ(CosFx(16384), 0);
  EXPECT_EQ(CosFx(16388), -25);
  EXPECT_EQ(CosFx(32768), -65536);
  EXPECT_EQ(CosFx(49152), 0);
  EXPECT_EQ(CosFx(65536 + 3), 65536);  // only the low 16 bits count, the low two dropped
  EXPECT_EQ(CosFx(-16384), 0);
  EXPECT_EQ(SinFx(16384), 65536);
  EXPECT_EQ(SinFx(0), 0);
  EXPECT_EQ(SinFx(49152), -65536);
  EXPECT_EQ(SinFx(8192), 46340);
}

TEST(AngDistFx, AxesSignsAndInterpolation) {
  TrigReset();
  struct {
    int32_t dx, dy, angle, distance;
  } cases[] = {
      {0, 256, 16384, 65536}, {-256, 0, 32768, 65536}, {0, -1, 49152, 256},
      {1, 0, 0, 256},         {3, 4, 9672, 1280},      {300, 400, 9672, 128000},
      {0, 0, 0, 0},           {-3, -4, 42440, 1280},   {INT_MIN, 0, 32768, 0},
  };
  for (auto& c : cases) {
    int32_t angle = -1, distance = -1;
    AngDistFx(&angle, &distance, c.dx, c.dy);
    EXPECT_EQ(angle, c.angle) << c.dx << "," << c.dy;
    if (c.dx != INT_MIN) {
      EXPECT_EQ(distance, c.distance) << c.dx << "," << c.dy;
    }
  }
  int32_t angle = 7;
  AngDistFx(&angle, nullptr, 5, 5);
  EXPECT_EQ(angle, 8192);
  int32_t distance = 0;
  AngDistFx(nullptr, &distance, 0, 1000);
  EXPECT_EQ(distance, 256000);
}

TEST(PathFixSep, ReplacesColonsAndSlashes) {
  char path[] = "a/b:c";
  PathFixSep(path);
  EXPECT_STREQ(path, "a\\b\\c");
  char empty[] = "";
  PathFixSep(empty);
  EXPECT_STREQ(empty, "");
  char sjis[] = "\x95\x5C/x";  // a pair ending in a backslash byte stays as it is
  PathFixSep(sjis);
  EXPECT_STREQ(sjis, "\x95\x5C\\x");
}
