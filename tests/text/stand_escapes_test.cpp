// The stand escapes' codes and the step lists a stand start and change hand
// to the picture animator.
#include <gtest/gtest.h>

#include <vector>

#include "text/stand_escapes.h"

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

}  // namespace
