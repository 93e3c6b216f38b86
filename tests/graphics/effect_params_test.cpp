#include "graphics/effect_params.h"

#include <gtest/gtest.h>

#include <climits>

#include "script/tasks.h"

namespace {

class EffectParams : public ::testing::Test {
 protected:
  void SetUp() override { ExtPrmReset(); }
  void TearDown() override { ExtPrmReset(); }
};

TEST_F(EffectParams, LifeCycle) {
  // Records 1-4 for characters 10-13.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ExtPrmAlloc(10 + i), i + 1);
  // A character that owns a record gets it back, even with a lower one free.
  EXPECT_EQ(ExtPrmFree(1), 0);
  EXPECT_EQ(ExtPrmAlloc(12), 3);
  // Freeing keeps the parameters for the next owner.
  ExtPrmOp(2, 5, 777, 0);
  ExtPrmFree(2);
  EXPECT_EQ(ExtPrmTable[1].owner, 0);
  EXPECT_EQ(ExtPrmAlloc(50), 1);  // lowest free
  EXPECT_EQ(ExtPrmAlloc(51), 2);
  EXPECT_EQ(ExtPrmOp(2, 5, 0, 255), 777);
  // Character 0 cannot own a record: it is told the lowest free one, left free.
  EXPECT_EQ(ExtPrmAlloc(0), 5);
  EXPECT_EQ(ExtPrmTable[4].owner, 0);
  // Numbers 0 and outside the table do nothing.
  EXPECT_EQ(ExtPrmFree(0), 0);
  EXPECT_EQ(ExtPrmFree(1502), 0);
  EXPECT_EQ(ExtPrmFree(0xFFFFFFFF), 0);
  EXPECT_EQ(ExtPrmRecord(0), nullptr);
  EXPECT_EQ(ExtPrmRecord(1502), nullptr);
  EXPECT_EQ(ExtPrmRecord(1501), &ExtPrmTable[1500]);
}

TEST_F(EffectParams, PurgeFreesRecordsOfGoneCharacters) {
  ChrRec alive{};
  ChrTable[20] = &alive;
  EXPECT_EQ(ExtPrmAlloc(20), 1);
  EXPECT_EQ(ExtPrmAlloc(21), 2);  // character 21 does not exist
  EXPECT_EQ(ExtPrmAlloc(-4), 3);  // nor can an owner outside the table
  ExtPrmOp(2, 0, 55, 0);
  ExtPrmPurge();
  EXPECT_EQ(ExtPrmTable[0].owner, 20);
  EXPECT_EQ(ExtPrmTable[1].owner, 0);
  EXPECT_EQ(ExtPrmTable[2].owner, 0);
  EXPECT_EQ(ExtPrmTable[1].params[0], 55);  // freed, parameters kept
  ChrTable[20] = nullptr;
}

TEST_F(EffectParams, FullTable) {
  for (int i = 1; i <= kExtPrmRecords; ++i) ASSERT_EQ(ExtPrmAlloc(i), i);
  EXPECT_EQ(ExtPrmAlloc(5000), 0);
  EXPECT_EQ(ExtPrmAlloc(7), 7);  // an owner still finds its own
}

TEST_F(EffectParams, Operations) {
  struct Case {
    int32_t p, v;
    uint32_t op;
    int32_t want;
  } cases[] = {
      {0x12, 0x77, 0, 0x77},           {0xF0, 0x0F, 1, 0xFF},       {0xFF, 0x0F, 2, 0xF0},
      {0xFF, 0x0F, 3, 0x0F},           {0xFF, 0x0F, 4, 0xF0},       {5, 7, 16, 12},
      {INT32_MAX, 1, 16, INT32_MIN},   {5, 7, 17, -2},              {INT32_MIN, 1, 17, INT32_MAX},
      {6, -7, 18, -42},                {6, -7, 34, -42},            {0x10000, 0x10000, 18, 0},
      {-7, 2, 19, -3},                 {-7, 2, 35, -3},             {-7, 3, 20, -1},
      {7, -3, 20, 1},                  {9, 5, 5, 9},                {9, 5, 21, 9},
      {9, 5, 33, 9},                   {9, 5, 36, 9},               {9, 5, 255, 9},
      // Division and remainder by 0, and INT32_MIN by -1, change nothing.
      {9, 0, 19, 9},                   {9, 0, 35, 9},               {9, 0, 20, 9},
      {INT32_MIN, -1, 19, INT32_MIN},  {INT32_MIN, -1, 20, INT32_MIN},
  };
  ASSERT_EQ(ExtPrmAlloc(1), 1);
  for (const Case& c : cases) {
    ExtPrmOp(1, 18, c.p, 0);
    EXPECT_EQ(ExtPrmOp(1, 18, c.v, c.op), c.want) << c.p << " op " << c.op << " " << c.v;
    EXPECT_EQ(ExtPrmParamsOf(1)[18], c.want);
  }
}

TEST_F(EffectParams, RefusedIndexesAndRecords) {
  ASSERT_EQ(ExtPrmAlloc(1), 1);
  for (int32_t k : {-1, 19, INT32_MIN, INT32_MAX}) EXPECT_EQ(ExtPrmOp(1, k, 5, 0), 0);
  for (uint32_t rec : {0u, 1502u, 0xFFFFFFFFu}) EXPECT_EQ(ExtPrmOp(rec, 0, 5, 0), 0);
  for (int k = 0; k < kExtPrmParams; ++k) EXPECT_EQ(ExtPrmParamsOf(1)[k], 0);
  EXPECT_EQ(ExtPrmTable[0].owner, 1);
  // "No record" reads as nineteen zeros.
  for (int k = 0; k < kExtPrmParams; ++k) EXPECT_EQ(ExtPrmParamsOf(0)[k], 0);
}

}  // namespace
