// The stand escapes' codes and the step lists a stand start and change hand
// to the picture animator.
#include <gtest/gtest.h>

#include <vector>

#include "text/stand_escapes.h"

#include "script/interpreter.h"
#include "sim/autodb.h"
#include "tests/text/escape_fixture.h"

namespace {

TEST(StandEscapes, CodesSetOneValueEachUntilANegativeOne) {
  int32_t v[kStandValues] = {};
  const int32_t codes[] = {305, 399, 0, 1512, 1700, 1, -1, 407};
  StandCodesApply(v, codes, 8);
  EXPECT_EQ(v[3], -1);   // 305 set it to 5, then 399 to -1
  EXPECT_EQ(v[0], 1);    // 0 then 1
  EXPECT_EQ(v[15], 12);
  EXPECT_EQ(v[4], 0);    // after the negative code: not applied
  StandCodesApply(v, codes, 1);
  EXPECT_EQ(v[3], 5);
}

TEST(StandEscapes, StartAndChangeListTheRecordsOfTheStandsParts) {
  int32_t v[kStandValues] = {};
  v[1] = 1;   // pose group
  v[2] = 3;
  v[3] = 4;   // two parts, then none
  v[4] = 7;
  v[5] = -1;
  v[7] = 5;   // a filter record
  v[8] = 2;
  v[9] = 3;
  v[10] = 4;
  v[11] = 6;
  int32_t records[kStandSteps], steps[kStandSteps];
  StandStartLists(v, 30, true, records, steps);
  const std::vector<int32_t> want{(3 + 2 + (0 + 10) * 2) * 50 + 4, (3 + 2 + (1 + 10) * 2) * 50 + 7, 1005, 1234, 1906,
                                  1020, -1, -1};
  EXPECT_EQ(std::vector<int32_t>(records, records + 8), want);
  EXPECT_EQ(std::vector<int32_t>(steps, steps + 8), (std::vector<int32_t>{0, 0, 0, 0, 0, 30, 0, 0}));
  StandStartLists(v, 30, false, records, steps);  // untimed text: no fade step
  EXPECT_EQ(records[5], -1);
  StandChangeLists(v, 12, records, steps);
  EXPECT_EQ(std::vector<int32_t>(records, records + 3), (std::vector<int32_t>{1234, 1906, -1}));
  EXPECT_EQ(steps[1], 12);
}

// The escapes drive the picture animator: a start takes a free slot for
// binding k + 50, the wait holds while a slot runs a step that does not loop,
// the end asks those slots to finish.
class StandRun : public EscapeTest {
 protected:
  void SetUp() override {
    EscapeTest::SetUp();
    AutoDBReset();
  }
  void TearDown() override {
    AutoDBReset();
    EscapeTest::TearDown();
  }
};

TEST_F(StandRun, StartsItsBindingWaitsOnAFiniteStepAndFinishesOnRequest) {
  Run(StandStartRun, {0, 2, 305});
  const AutoDBSlot* slot = AutoDBSlotOf(0);
  ASSERT_TRUE(slot);
  EXPECT_TRUE(slot->state & kAutoDBRunning);
  EXPECT_EQ(slot->binding, 52);
  EXPECT_EQ(slot->records[0], (0 + 2 + (0 + 0) * 2) * 50 + 5) << "code 305 set value 3 of stand record 2";
  EXPECT_EQ(Run(StandWaitRun, {}), kVMWait);
  EXPECT_EQ(Run(StandEndRun, {}), kVMWait);
  EXPECT_TRUE(AutoDBSlotState(0) & kAutoDBFinish);

  Run(StandStartRun, {0, 25, 305});
  Run(StandStartRun, {-1, 3, 305});
  EXPECT_EQ(AutoDBSlotState(1), 0u) << "no stand 25, and time -1 starts nothing";
  int32_t rec[17];
  ASSERT_EQ(AutoDBGetStep(rec, 3), 1);
  EXPECT_EQ(rec[1 + 3], 5) << "the codes are set all the same";

  // A change with a time while the text is not typed (delay 0) runs fast.
  Run(StandChangeRun, {5, 4});
  EXPECT_EQ(AutoDBSlotOf(1)->binding, 54);
  EXPECT_TRUE(AutoDBSlotState(1) & kAutoDBFast);
}

}  // namespace
