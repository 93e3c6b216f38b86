// The simulation parameter records: the field groups, the evaluation of the
// conditions, the application to a row's choice block, listing and picking,
// the slot cost, the changes to the registers and the stored block.
#include "sim/slg_params.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "script/random.h"
#include "script/registers.h"

namespace {

// Where the test game keeps its values.
constexpr int kResult = 1000, kState = 1001, kMode = 1002, kPick = 1003, kUsed = 1010, kExcluded = 1020;
constexpr int kSlots32 = 1100, kSlots6 = 1140;
constexpr int kDate = 1200, kMoney = 1203, kFlags = 1210;
constexpr int kChoice1 = 1300, kChoice2 = 1320, kType1 = 1400, kStats = 1420, kStat8 = 1500, kMoreStats = 1510;

class SLGTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SLGPrmReset();
    RegReset();
    RandomReset();
    Run(1, {kResult, kState, kUsed, kExcluded, kMode, kPick, kSlots32, kSlots6});
    Run(2, {kDate, kMoney, kFlags});
    Run(3, {1, kChoice1, kType1});
    Run(3, {2, kChoice2, kStats, kStat8, kMoreStats});
    Reg[kMode] = 1;
    Reg[kDate] = 2005;
    Reg[kDate + 1] = 4;
    Reg[kDate + 2] = 10;
  }
  int32_t Run(int32_t sub, std::vector<int32_t> args, const char* text = nullptr) {
    return SLGPrmRun(sub, args.data(), static_cast<int>(args.size()), text);
  }
  // A record that is available as it stands: mode bit 1, all dates.
  int32_t Plain(int32_t key1, int32_t key2 = 0) {
    Run(0x13, {key1, key2, 1, 0, 0, 0, 0, 0, 0});
    Run(0x17, {key1, key2, 0, 0, 0, 9999, 0, 0});
    return SLGPrmFind(key1, key2);
  }
  static int32_t Date(int y, int m, int d) { return (y * 12 + m) * 30 + d; }
};

TEST_F(SLGTest, FieldGroupsSetAndGet) {
  EXPECT_EQ(Run(0x10, {5, 1}, "Training"), 1);
  EXPECT_EQ(SLGPrm.count, 1);
  EXPECT_EQ(Reg[kResult], 1);  // every result goes to the result register
  EXPECT_EQ(Run(0x13, {5, 1, 0x11, 0x22, 0x33, 0x44, 0x55, 8, 3}), 1);
  EXPECT_EQ(Run(0x17, {5, 1, 2005, 4, 1, 2006, 3, 29}), 1);
  EXPECT_EQ(SLGPrm.records[0].dateFrom, Date(2005, 4, 1));
  EXPECT_EQ(Run(0x23, {200, 5, 1}), 1);
  const int32_t got23[9] = {5, 1, 0x11, 0x22, 0x33, 0x44, 0x55, 8, 3};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Reg[200 + i], got23[i]) << i;
  EXPECT_EQ(Run(0x27, {0, 0, 0}), 1);  // key1 0: by index; register 0 is a destination here
  const int32_t got27[6] = {2005, 4, 1, 2006, 3, 29};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Reg[i], got27[i]) << i;
  EXPECT_EQ(Run(0x20, {300, 5, 1}), 1);
  char text[64];
  RegStrRead(300, text, sizeof text);
  EXPECT_STREQ(text, "Training");
  // Every int group lands in its fields.
  for (int32_t sub = 0x14; sub <= 0x1f; ++sub) {
    if (sub == 0x17) continue;
    std::vector<int32_t> args = {5, 1};
    for (int i = 0; i < 8; ++i) args.push_back(sub * 16 + i);
    EXPECT_EQ(Run(sub, args), 1);
    EXPECT_EQ(Run(sub + 0x10, {400, 5, 1}), 1);
    int n = sub == 0x19 ? 4 : 8;
    for (int i = 0; i < n; ++i) EXPECT_EQ(Reg[400 + i], sub * 16 + i) << std::hex << sub << " " << i;
  }
  EXPECT_EQ(SLGPrm.records[0].statMin[8], 0x1b * 16);
  EXPECT_EQ(SLGPrm.records[0].statMax[15], 0x1d * 16 + 7);
  // Omitted values leave their fields; a long text is cut to its field.
  EXPECT_EQ(SLGPrmSetGroup(0x19, 5, 1, std::vector<int32_t>{-7}.data(), 1, nullptr), 1);
  EXPECT_EQ(SLGPrm.records[0].range[0], -7);
  EXPECT_EQ(SLGPrm.records[0].range[1], 0x19 * 16 + 1);
  std::string longName(100, 'x');
  EXPECT_EQ(Run(0x10, {5, 1}, longName.c_str()), 1);
  EXPECT_EQ(std::string(SLGPrm.records[0].name), std::string(63, 'x'));
  EXPECT_EQ(Run(0x92, {5, 1}, "third"), 1);
  EXPECT_EQ(Run(0xa2, {310, 5, 1}), 1);
  RegStrRead(310, text, sizeof text);
  EXPECT_STREQ(text, "third");
}

TEST_F(SLGTest, SetAndGetRefusals) {
  struct Case {
    int32_t sub;
    std::vector<int32_t> args;
    int32_t result;
  } cases[] = {
      {0x13, {5, -1, 1}, 0},        // negative key2
      {0x13, {0, 0, 1}, 0},         // key1 0 never creates: there is no record 0
      {0x13, {-3, 0, 1}, 0},
      {0x23, {100, 9, 9}, 0},       // a missing pair
      {0x23, {-1, 0, 0}, 0},        // a negative register
      {0x23, {100, 0, 3}, 0},       // index not below the count
      {0x60, {}, -1},               // not a sub-command
      {3, {8, 1, 2}, 0},            // no row 8
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.sub, c.args), c.result) << std::hex << c.sub;
  EXPECT_EQ(SLGPrm.count, 0);
  for (int i = 0; i < kSLGPrmMax; ++i) ASSERT_EQ(Run(0x13, {1, i, 7}), 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run(0x13, {2, 0, 7}), 0);  // the table is full
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "SLGPrmCtrl: the record table is full (1024 records): keys 2, 0 not added\n");
  EXPECT_EQ(SLGPrm.count, kSLGPrmMax);
  EXPECT_EQ(Run(0x13, {1, 5, 9}), 1);  // an existing pair still takes values
  EXPECT_EQ(SLGPrm.records[5].mask, 9u);
  // Sub-command 0 resets the count only: a new pair in a used slot finds its old fields.
  EXPECT_EQ(Run(0, {}), 1);
  EXPECT_EQ(Run(0x10, {4, 4}, "new"), 1);
  EXPECT_EQ(SLGPrm.records[0].mask, 7u);
}

TEST_F(SLGTest, EvaluationConditions) {
  using Change = std::function<void(SLGPrmRec&)>;
  struct Case {
    const char* what;
    Change change;
    uint32_t result;
  } cases[] = {
      {"available", [](SLGPrmRec&) {}, 0},
      {"mask 0", [](SLGPrmRec& r) { r.mask = 0; }, 0x80000001},
      {"need bits missing", [](SLGPrmRec& r) { r.needBits = 0x9; }, 0x80000002},
      {"need bits present", [](SLGPrmRec& r) { r.needBits = 0x2; }, 0},
      {"any of need 0 never met", [](SLGPrmRec& r) { r.flags = 0x10000000; }, 0x80000002},
      {"any of need", [](SLGPrmRec& r) { r.flags = 0x10000000; r.needBits = 0x6; }, 0},
      {"ban bit", [](SLGPrmRec& r) { r.banBits = 0x2; }, 0x80000004},
      {"date before", [](SLGPrmRec& r) { r.dateFrom = Date(2005, 4, 11); }, 0x80000100},
      {"date from inside", [](SLGPrmRec& r) { r.dateFrom = Date(2005, 4, 10); }, 0},
      {"date to outside", [](SLGPrmRec& r) { r.dateTo = Date(2005, 4, 10); }, 0x80000100},
      {"stat 0 low", [](SLGPrmRec& r) { r.statMin[0] = 51; }, 0x80008000},
      {"stat 0 high", [](SLGPrmRec& r) { r.statMax[0] = 49; }, 0x80008000},
      {"stat 0 at bounds", [](SLGPrmRec& r) { r.statMin[0] = 50; r.statMax[0] = 50; }, 0},
      {"stat 8", [](SLGPrmRec& r) { r.statMin[8] = 81; }, 0x80800000},
      {"stat 8 plus 4", [](SLGPrmRec& r) { r.flags = 0x8; r.statMin[8] = 85; }, 0},
      {"stat 9", [](SLGPrmRec& r) { r.statMax[9] = 7; }, 0x81000000},
      {"stat 12", [](SLGPrmRec& r) { r.statMax[12] = 10; }, 0x88000000},
      {"stat 13 current", [](SLGPrmRec& r) { r.statMax[13] = 299; }, 0x90000000},
      {"stat 13 lost share", [](SLGPrmRec& r) { r.flags = 0x1; r.statMin[13] = 2501; }, 0x90000000},
      {"stat 14 lost share", [](SLGPrmRec& r) { r.flags = 0x2; r.statMax[14] = 4999; }, 0xa0000000},
      {"stat 15 money", [](SLGPrmRec& r) { r.statMin[15] = 1001; }, 0xc0000000},
      {"stat 15 unaffordable", [](SLGPrmRec& r) { r.flags = 0x4; r.statMax[15] = 1; }, 0xc0000000},
      {"weighted sum in range", [](SLGPrmRec& r) { r.weights[0] = 10000; r.range[0] = 40; r.range[2] = 60; }, 0},
      {"weighted sum out of range",
       [](SLGPrmRec& r) { r.weights[0] = 5000; r.weights[1] = 3333; r.range[0] = 60; r.range[2] = 90; }, 0x80000200},
      {"place mode 1", [](SLGPrmRec& r) { r.flags = 0x10000; }, 0},
      {"place mode 1 other value", [](SLGPrmRec& r) { r.flags = 0x10000; r.placeValue = 3; }, 0x80000020},
      {"lowest place mode decides", [](SLGPrmRec& r) { r.flags = 0x30000; r.placeValue = 4; }, 0},
      {"place mode 2 other value", [](SLGPrmRec& r) { r.flags = 0x20000; r.placeValue = 3; }, 0x80000020},
      {"place mode 3", [](SLGPrmRec& r) { r.flags = 0x40000; }, 0x80000020},
      {"score mode 1", [](SLGPrmRec& r) { r.flags = 0x100000; }, 0},
      {"score mode 2", [](SLGPrmRec& r) { r.flags = 0x200000; }, 0x80001000},
      {"need record used", [](SLGPrmRec& r) { r.needRecs[0] = 7; }, 0},
      {"need record unused", [](SLGPrmRec& r) { r.needRecs[0] = 7; r.needRecs[1] = 8; }, 0x80000040},
      {"need record missing", [](SLGPrmRec& r) { r.needRecs[0] = 99; }, 0x80000040},
      {"any record used", [](SLGPrmRec& r) { r.needRecs[0] = -8; r.needRecs[1] = -7; }, 0},
      {"any record none", [](SLGPrmRec& r) { r.needRecs[0] = -8; }, 0x80000040},
      {"need flags", [](SLGPrmRec& r) { r.needFlags[0] = 1; r.needFlags[1] = 35; }, 0},
      {"need flag missing", [](SLGPrmRec& r) { r.needFlags[0] = 2; }, 0x80000080},
      {"any flag", [](SLGPrmRec& r) { r.needFlags[0] = -2; r.needFlags[1] = -35; }, 0},
      {"inverted, all met", [](SLGPrmRec& r) { r.flags = 0x80000000; }, 0x80000000},
      {"inverted, unmet", [](SLGPrmRec& r) { r.flags = 0x80000000; r.banBits = 0x2; }, 0x4},
  };
  // The world: state bits 0x2 | 0x4, stats 50..57, stat 8 = 80 (84 four on),
  // more stats 8..11, type block 2 first pair 400/300, second 200/100 (the stat
  // block is type 2's), money 1000, flags 1 and 35, places 4 and 4.
  for (const Case& c : cases) {
    SLGPrmReset();
    RegReset();
    SetUp();
    Reg[kState] = 0x6;
    for (int i = 0; i < 8; ++i) Reg[kStats + i] = 50 + i;
    Reg[kStats + 1] = 400;
    Reg[kStats + 8] = 300;
    Reg[kStats + 3] = 200;
    Reg[kStats + 9] = 100;
    Reg[kStat8] = 80;
    Reg[kStat8 + 4] = 85;
    for (int i = 0; i < 4; ++i) Reg[kMoreStats + i] = 8 + i;
    Reg[kMoney] = 1000;
    Reg[kFlags] = 0x1;
    Reg[kFlags + 1] = 0x4;
    Reg[kChoice1 + 6] = 4;
    Reg[kChoice2 + 6] = 4;
    Reg[kChoice2 + 2] = 1;
    Reg[kChoice2 + 9] = 45 << 4;
    int32_t used = Plain(7), unused = Plain(8);
    Reg[kUsed] = 1 << used;
    (void)unused;
    Plain(9);
    Run(0x1f, {9, 0, 0, 0, 0, 0, 0, 0, 0, -200});
    Reg[kSlots32] = 2;  // record 9 costs 2000, more than the money
    Reg[kSlots32 + 1] = 2;
    int32_t index = Plain(1);
    Run(0x13, {1, 0, 1, 0, 0, 0, 0, 2, 0});  // type code 2: the stat block
    c.change(SLGPrm.records[index]);
    int32_t kind = 0;
    EXPECT_EQ(SLGPrmEval(index, 1, &kind), c.result) << c.what << std::hex << " 0x" << SLGPrmEval(index, 1, &kind);
    EXPECT_EQ(kind, 2) << c.what;
  }
}

TEST_F(SLGTest, EvaluationTypeArgumentAndBadIndex) {
  int32_t index = Plain(1);
  int32_t kind = 77;
  EXPECT_EQ(SLGPrmEval(5, 0, &kind), 0x10000000u);
  EXPECT_EQ(kind, 77);  // left as it was
  EXPECT_EQ(SLGPrmEval(-1, 0, &kind), 0x10000000u);
  struct Case {
    int32_t typeCode, kindIn, argMask, argument;
    int32_t kindOut;
    uint32_t result;
  } cases[] = {
      {0x40, 0, 0, 1, 7, 0},          {0x4, 0, 0, 1, 3, 0},           {3, 5, 0, 1, 5, 0x80000010},
      {3, 5, 0x4, 3, 5, 0},           {3, 9, 0x1, 1, 0, 0},           {3, -1, 0, 1, 0, 0},
      {3, 1, static_cast<int32_t>(0x80000000), 0, 1, 0},  // argument 0 takes bit 31
  };
  for (const Case& c : cases) {
    SLGPrm.records[index].typeCode = c.typeCode;
    SLGPrm.records[index].argMask = static_cast<uint32_t>(c.argMask);
    int32_t k = c.kindIn;
    EXPECT_EQ(SLGPrmEval(index, c.argument, &k), c.result) << c.typeCode << " " << c.kindIn;
    EXPECT_EQ(k, c.kindOut);
  }
}

TEST_F(SLGTest, ApplyWritesTheChoiceBlockAndRolls) {
  int32_t index = Plain(6, 2);
  // No range: the last three registers get -1 and nothing is drawn.
  uint32_t state = RndState;
  EXPECT_EQ(SLGPrmApply(1, index, 3, 0, 1), 1);
  const int32_t block[10] = {index, 0, -6, 2, 0, 3, 0, -1, -1, -1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Reg[kChoice1 + i], block[i]) << i;
  EXPECT_EQ(RndState, state);
  EXPECT_EQ(SLGPrmApply(8, index, 3, 0, 1), 0);
  EXPECT_EQ(SLGPrmApply(1, 4, 3, 0, 1), 0);
  // A range: sum 100 x 1 / 1 .. chance between 2000 and 8000.
  Run(0x13, {6, 2, 1, 0x100, 0, 0, 0, 0, 9});
  Run(0x18, {6, 2, 10000});
  Run(0x19, {6, 2, 0, 2000, 200, 8000});
  Reg[kType1 + 0] = 100;
  Run(3, {3, 0, kType1});  // type 3 shares the block
  struct Case {
    int32_t type, a, h;
    int32_t chance;
  } cases[] = {
      {3, 0, 0, 5000},      // no pair adjustment for types other than 1 and 2
      {1, 0, 0, 5000},      // A = 0: none either
      {1, 400, 300, 5000},  // H at three quarters
      {1, 400, 150, 4250},  // lowered by 6000 x (150 / 300)^3
      {1, 400, 400, 6500},  // 1500 x 1^3
  };
  for (const Case& c : cases) {
    Reg[kType1 + 1] = c.a;
    Reg[kType1 + 8] = c.h;
    ASSERT_EQ(SLGPrmApply(1, index, c.type, 0x5, 0), 1);
    EXPECT_EQ(Reg[kChoice1 + 1], 5);
    EXPECT_EQ(Reg[kChoice1 + 2], 6);  // flag 0x100: key1 itself
    EXPECT_EQ(Reg[kChoice1 + 6], 9);
    EXPECT_EQ(Reg[kChoice1 + 7], 100);
    EXPECT_EQ(Reg[kChoice1 + 8], c.chance) << c.type << " " << c.a << " " << c.h;
  }
  // Type 2 with the world's bonuses, never above chance high.
  Reg[kType1 + 1] = 0;
  Run(3, {2, kChoice2, kType1});
  Reg[kFlags] = 0x10000 | 0x80000;  // before the first year: +1000; places equal: +4000
  ASSERT_EQ(SLGPrmApply(2, index, 2, 0, 0), 1);
  EXPECT_EQ(Reg[kChoice2 + 8], 8000);
  Reg[kFlags] = 0x20000;  // date from the second year on (2005 is past it)
  ASSERT_EQ(SLGPrmApply(2, index, 2, 0, 0), 1);
  EXPECT_EQ(Reg[kChoice2 + 8], 6000);
  // A chance already above chance high is brought down by any bonus.
  Reg[kType1 + 1] = 300;
  Reg[kType1 + 8] = 400;
  Reg[kType1 + 3] = 300;
  Reg[kType1 + 9] = 400;
  ASSERT_EQ(SLGPrmApply(2, index, 2, 0, 0), 1);
  EXPECT_EQ(Reg[kChoice2 + 8], 8000);
  // Rolls: hits, points and the ten values agree.
  for (int roll = 0; roll < 20; ++roll) {
    ASSERT_EQ(SLGPrmApply(1, index, 3, 0, 1), 1);
    uint32_t word = static_cast<uint32_t>(Reg[kChoice1 + 9]);
    uint32_t hits = word & 0xf, points = (word >> 4) & 0xff, values = word >> 12;
    uint32_t h = 0, p = 0;
    for (int j = 0; j < 10; ++j) {
      uint32_t v = (values >> (2 * j)) & 3;
      h += v >= 2;
      p += v == 0 ? 0 : v == 1 ? 1 : v == 2 ? 4 : 5;
    }
    EXPECT_EQ(hits, h);
    EXPECT_EQ(points, p);
    EXPECT_LE(hits, 10u);
    EXPECT_LE(points, 50u);
  }
  Run(0x19, {6, 2, 0, 10000, 200, 10000});  // a sure chance: ten hits
  ASSERT_EQ(SLGPrmApply(1, index, 3, 0, 1), 1);
  EXPECT_EQ(Reg[kChoice1 + 9] & 0xf, 10);
}

TEST_F(SLGTest, ListAndPick) {
  for (int k = 1; k <= 6; ++k) Plain(k);
  SLGPrm.records[2].mask = 0;  // the third is not available
  EXPECT_EQ(Run(0x41, {500, 3, 1, 0, -1}), 5);
  EXPECT_EQ(Reg[500], 0);
  EXPECT_EQ(Reg[501], 1);
  EXPECT_EQ(Reg[502], 3);
  EXPECT_EQ(Reg[503], 0);  // only the maximum
  for (int k = 0; k < 6; ++k)
    if (k != 4) SLGPrm.records[k].mask = 0;
  EXPECT_EQ(Run(0x41, {500, 3, 1, 0, -1}), 1);
  EXPECT_EQ(Reg[500], 4);
  EXPECT_EQ(Reg[501], -1);
  EXPECT_EQ(Reg[502], -1);
  EXPECT_EQ(Run(0x41, {500, 3, 1, 0, 0x2}), 6);  // only bit 0x2 decides: all listed
  // Pick: the record numbered by the pick register, unless excluded.
  for (int k = 0; k < 6; ++k) SLGPrm.records[k].mask = 1;
  Reg[kPick] = 1;
  EXPECT_EQ(Run(0x40, {1, 1, 0, -1, 0}), 1);
  EXPECT_EQ(Reg[kChoice1], 1);
  Reg[kPick] = 0;
  Reg[kExcluded] = 0x1;  // the first available is excluded: nothing, not the second
  Reg[kChoice1] = 77;
  EXPECT_EQ(Run(0x40, {1, 1, 0, -1, 0}), 0);
  EXPECT_EQ(Reg[kChoice1], 77);
  Reg[kPick] = 9;
  EXPECT_EQ(Run(0x40, {1, 1, 0, -1, 0}), 0);
}

TEST_F(SLGTest, ThirtyAndThirtyOneEvaluateThenApply) {
  int32_t index = Plain(3, 4);
  EXPECT_EQ(Run(0x30, {1, index, 1, 0, 0}), 0);
  EXPECT_EQ(Reg[kChoice1], index);
  EXPECT_EQ(Run(0x30, {1, 9, 1, 0, 0}), 0x10000000);
  EXPECT_EQ(Run(0x31, {1, 3, 5, 1, 0, 0}), static_cast<int32_t>(0x82000000u));
  SLGPrm.records[index].banBits = 1;
  Reg[kState] = 1;
  EXPECT_EQ(Run(0x31, {2, 3, 4, 1, 0, 0}), static_cast<int32_t>(0x80000004u));
  EXPECT_EQ(Reg[kChoice2 + 1], static_cast<int32_t>(0x80000004u));
  EXPECT_EQ(Run(0x32, {index}), 0);
  Reg[kUsed] = 1;
  EXPECT_EQ(Run(0x32, {index}), 1);
  EXPECT_EQ(Run(0x33, {3, 4}), 1);
  EXPECT_EQ(Run(0x33, {3, 5}), 0);
  EXPECT_EQ(Run(0x32, {-1}), 0);
}

TEST_F(SLGTest, SlotCost) {
  for (int k = 1; k <= 3; ++k) Plain(k);
  Run(0x1f, {1, 0, 0, 0, 0, 0, 0, 0, 0, -30});
  Run(0x1f, {2, 0, 0, 0, 0, 0, 0, 0, 0, -5});
  Run(0x1f, {3, 0, 0, 0, 0, 0, 0, 0, 0, 40});  // a gain costs nothing
  const int32_t slots[6] = {0, 1, 2, -1, 77, 1};
  for (int j = 0; j < 6; ++j) Reg[kSlots6 + j] = slots[j];
  EXPECT_EQ(Run(0x42, {-1, -1, 0, -1}), -300 - 50 - 50);
  EXPECT_EQ(Run(0x42, {0, -1, 0, 0}), -300);
  EXPECT_EQ(Run(0x42, {-1, 0, 2, 0}), -50 - 50 - 50);  // slot 0 replaced by record (2, 0)
  EXPECT_EQ(Run(0x42, {-1, 1, 0, 2}), -300 - 50);       // slot 1 replaced by index 2
  EXPECT_EQ(Run(0x42, {3, 3, 9, 9}), 0);                // no such record
}

TEST_F(SLGTest, ChangesScaleClampAndProtect) {
  int32_t index = Plain(4);
  Run(3, {3, 1340, 1440});
  struct Case {
    const char* what;
    uint32_t f;
    int32_t roll;     // choice block +9
    int32_t aux2;
    uint32_t world;   // flag-bits register
    int32_t delta;    // deltaA[0]
    int32_t before;   // stat 0
    int32_t after;
  } cases[] = {
      {"plain positive", 0x1, 0, 0, 0, 7, 100, 170},
      {"plain negative", 0x1, 0, 0, 0, -7, 100, 30},
      {"no hits", 0x80000001, 0, 0, 0, 7, 100, 120},                // ceil(7/4) x 10
      {"five hits", 0x80000001, (25 << 4) | 5, 0, 0, 7, 100, 145},  // 2 x 5 + 7 x 5
      {"partner, few points", 0x80000001, 0, 1, 0, 7, 100, 140},    // ceil(7/2) x 10
      {"floor of 1", 0x1, 0, 0, 0, -50, 100, 1},
      {"ceiling of 10000", 0x1, 0, 0, 0, 2000, 100, 10000},
      {"protected", 0x1, 0, 0, 0x100, -7, 100, 100},
      {"protection lets gains through", 0x1, 0, 0, 0x100, 7, 100, 170},
      {"bit not asked", 0x2, 0, 0, 0, 7, 100, 100},
      {"zero changes nothing", 0x1, 0, 0, 0, 0, 20000, 20000},
  };
  for (const Case& c : cases) {
    Reg[kChoice1] = index;
    Reg[kChoice1 + 5] = 2;
    Reg[kChoice1 + 9] = c.roll;
    Reg[kChoice2 + 2] = 1;  // a partner on row 2
    Reg[kChoice2 + 7] = 0;
    Reg[kFlags] = static_cast<int32_t>(c.world);
    Reg[kStats] = c.before;
    SLGPrm.records[index].aux[2] = c.aux2;
    SLGPrm.records[index].deltaA[0] = c.delta;
    EXPECT_EQ(Run(0x50, {1, static_cast<int32_t>(c.f)}), -1);
    EXPECT_EQ(Reg[kStats], c.after) << c.what;
  }
  EXPECT_EQ(Run(0x50, {8, 1}), -1);
  Reg[kChoice1 + 0] = 9;  // not a record: nothing
  Reg[kStats] = 5;
  EXPECT_EQ(Run(0x50, {1, 1}), -1);
  EXPECT_EQ(Reg[kStats], 5);
}

TEST_F(SLGTest, ChangesOfTheOtherTargets) {
  int32_t index = Plain(4);
  SLGPrmRec& r = SLGPrm.records[index];
  Reg[kChoice1] = index;
  Reg[kChoice1 + 5] = 1;  // type 1: its block at kType1
  const int32_t deltaB[8] = {3, 2, -2, 4, 5, 10, 0, -25};
  for (int i = 0; i < 8; ++i) r.deltaB[i] = deltaB[i];
  Reg[kStat8] = 10;
  for (int i = 0; i < 4; ++i) Reg[kMoreStats + i] = 100;
  Reg[kType1 + 1] = 1000;
  Reg[kType1 + 8] = 995;
  Reg[kMoney] = 200;
  Reg[kMode] = 0x40;
  Reg[kState] = 0x1;
  EXPECT_EQ(Run(0x50, {1, static_cast<int32_t>(0x1ff00 | 0x7f000000 | 0x80000)}), -1);
  EXPECT_EQ(Reg[kStat8], 40);               // d x q
  EXPECT_EQ(Reg[kMoreStats], 120);          // ceil(2/4) x 0 + 2 x 10
  EXPECT_EQ(Reg[kMoreStats + 1], 80);
  EXPECT_EQ(Reg[kMoreStats + 2], 140);
  EXPECT_EQ(Reg[kMoreStats + 3], 150);
  EXPECT_EQ(Reg[kType1 + 8], 1000);         // clamped to its maximum
  EXPECT_EQ(Reg[kMoney], 0);                // 200 - 250, clamped
  EXPECT_EQ(Reg[kUsed], 1 << index);
  EXPECT_EQ(Reg[kState], 0x7f000001);       // F's high bits
  EXPECT_EQ(Reg[kExcluded], 0);             // 0x20000 not asked
  EXPECT_EQ(Run(0x50, {1, 0x20000 | 0x40000}), -1);
  EXPECT_EQ(Reg[kExcluded], 1 << index);
  EXPECT_EQ(Reg[kState], 0x7f000041);
  // The per-mille rule of flag 0x1: 10 per mille of 1000 taken away.
  r.flags = 0x1 | 0x4;
  Reg[kType1 + 8] = 500;
  Reg[kMoney] = 200;
  EXPECT_EQ(Run(0x50, {1, 0x2000 | 0x8000}), -1);
  EXPECT_EQ(Reg[kType1 + 8], 490);
  EXPECT_EQ(Reg[kMoney], 200);  // flag 0x4: money untouched
  // Rescaling: stat 1 (a maximum) grows by 100 and its current value follows.
  r.flags = 0;
  r.deltaA[1] = 10;
  Reg[kStats + 1] = 100;
  Reg[kStats + 8] = 50;
  EXPECT_EQ(Run(0x50, {1, 0x2 | 0x2000}), -1);
  EXPECT_EQ(Reg[kStats + 1], 200);
  EXPECT_EQ(Reg[kStats + 8], 100);
}

TEST_F(SLGTest, StoredBlockRoundTripsAndRefusesDamage) {
  Run(0x10, {1, 2}, "first");
  Run(0x1f, {1, 2, 1, 2, 3, 4, 5, 6, 7, -8});
  Run(0x10, {3, 4}, "second");
  std::vector<uint8_t> block(SLGPrmEncodedSize());
  ASSERT_EQ(SLGPrmEncode(block.data(), block.size()), block.size());
  EXPECT_EQ(SLGPrmEncode(block.data(), block.size() - 1), 0u);
  EXPECT_EQ(block[0], 2);  // the count, little-endian
  SLGPrmReset();
  ASSERT_EQ(SLGPrmDecode(block.data(), block.size()), 1);
  EXPECT_EQ(SLGPrm.count, 2);
  EXPECT_STREQ(SLGPrm.records[1].name, "second");
  EXPECT_EQ(SLGPrm.records[0].deltaB[7], -8);
  EXPECT_EQ(SLGPrm.setRegs[0], kResult);
  EXPECT_EQ(SLGPrm.rows[2][3], kMoreStats);
  // A cut block, a count past the table and a text without its end change nothing.
  EXPECT_EQ(SLGPrmDecode(block.data(), block.size() - 1), 0);
  std::vector<uint8_t> bad = block;
  bad[0] = 3;
  EXPECT_EQ(SLGPrmDecode(bad.data(), bad.size()), 0);
  bad = block;
  size_t nameAt = 4 + 4 * 80 + 8;
  for (size_t i = 0; i < 64; ++i) bad[nameAt + i] = 'x';
  EXPECT_EQ(SLGPrmDecode(bad.data(), bad.size()), 0);
  EXPECT_STREQ(SLGPrm.records[0].name, "first");
}

}  // namespace
