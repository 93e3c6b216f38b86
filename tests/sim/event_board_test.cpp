// The event board's records and groups through EvtCtrl: definitions,
// members, iteration, field access, picks, spawning, sorting, ranking and
// the snapshot codec.
#include "sim/event_board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/effect_params.h"
#include "graphics/surface.h"
#include "platform/message_box.h"
#include "saves/skip.h"
#include "script/random.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "tests/script/operand_cells.h"

namespace {

void Evt(std::initializer_list<int32_t> v) {
  std::vector<VMInsn> cells;
  for (int32_t x : v) cells.push_back(IntCell(x));
  CallHandler(EvtCtrl, cells);
}

// An event: name from the pool's offset 0, then the fourteen numbers.
struct EventDef {
  int32_t id, flagReg, group, sortKey, placeId, kindId, kindLimit, lifetime, tag, chance, boardLimit, w0, w1, w2;
};
void DefineEvent(const EventDef& e) {
  CallHandler(EvtCtrl, {IntCell(4), StrCell(0), IntCell(e.id), IntCell(e.flagReg), IntCell(e.group),
                        IntCell(e.sortKey), IntCell(e.placeId), IntCell(e.kindId), IntCell(e.kindLimit),
                        IntCell(e.lifetime), IntCell(e.tag), IntCell(e.chance), IntCell(e.boardLimit), IntCell(e.w0),
                        IntCell(e.w1), IntCell(e.w2)});
}
// Events 0 .. n-1 with ids 100 + i and kind i % 3 in no group.
void DefineEvents(int n) {
  for (int i = 0; i < n; ++i) DefineEvent({100 + i, -1, 9, 0, 0, i % 3, -1, 0, 0, 0, 10, 0, 0, 0});
}

std::vector<int32_t> Members(int g) {
  return std::vector<int32_t>(EvtGroups[g].members, EvtGroups[g].members + kEvtGroupSlots);
}

class EventBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    EvtReset();
    RegReset();
    TasksReset();
    RandomReset();
    VMInterpreterReset();
    static const char kPool[] = "an event\0kind\0place";
    VMSetStringPool(kPool, sizeof kPool);
  }
  void TearDown() override {
    EvtReset();
    TasksReset();
    VMSetStringPool(nullptr, 0);
  }
};

TEST_F(EventBoard, DefinitionsOverwriteByIdAndStopAtTheTablesEnd) {
  DefineEvent({5, -1, 0, 1, 0, 0, -1, 0, 7, 0, 0, 0, 0, 0});
  DefineEvent({5, -1, 0, 2, 0, 0, -1, 0, 8, 0, 0, 0, 0, 0});
  EXPECT_EQ(EvtCount, 1);
  EXPECT_EQ(EvtRecs[0].sortKey, 2);
  EXPECT_STREQ(EvtRecs[0].name, "an event");
  for (int i = 1; i < 1100; ++i) DefineEvent({1000 + i, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(EvtCount, 1024);
  EXPECT_EQ(EvtRecs[1023].id, 2023);
  for (int i = 0; i < 20; ++i) CallHandler(EvtCtrl, {IntCell(1), IntCell(i), StrCell(9)});
  EXPECT_EQ(EvtKindCount, 16);
  EXPECT_STREQ(EvtKinds[15].name, "kind");
  // Animation rows 0 and 1 only; a refused row defines nothing.
  Evt({2, 50, 2, 1, 2});
  EXPECT_EQ(EvtKindCount, 16);
  Evt({2, 3, 1, 7, 2, 8, -5});
  EXPECT_EQ(EvtKinds[3].animation[1][0].cell, 7);
  EXPECT_EQ(EvtKinds[3].animation[1][1].duration, -5);
  EXPECT_EQ(EvtKinds[3].animation[1][2].cell, 0);
  // Sub 0 empties the tables and leaves the groups.
  EvtGroupAppend(1, 3);
  Evt({0});
  EXPECT_EQ(EvtCount, 0);
  EXPECT_EQ(EvtKindCount, 0);
  EXPECT_EQ(EvtRecs[5].id, 0);
  EXPECT_EQ(EvtGroups[1].count, 1);
}

TEST_F(EventBoard, NothingHappensWhileThePageIsReplayed) {
  ChrRec* seeker = ChrAlloc(5);
  ASSERT_NE(seeker, nullptr);
  CurChr = SeekChr = seeker;
  SkipWord = 0x2;
  DefineEvents(2);
  Evt({0x18, 0, 1});
  EXPECT_EQ(EvtCount, 0);
  EXPECT_EQ(EvtGroups[0].count, 0);
  SkipWord = 0;
  DefineEvents(2);
  EXPECT_EQ(EvtCount, 2);
  CurChr = SeekChr = nullptr;
}

TEST_F(EventBoard, NamesAreCutAtACharacterBoundary) {
  static const char kPool[] = "0123456789012345678901234567890123\0"
                              "012345678901234567890123456789\x82\xa0xyz";
  VMSetStringPool(kPool, sizeof kPool);
  CallHandler(EvtCtrl, {IntCell(1), IntCell(1), StrCell(0)});
  CallHandler(EvtCtrl, {IntCell(1), IntCell(2), StrCell(35)});
  EXPECT_EQ(std::string(EvtKinds[0].name), "0123456789012345678901234567890");
  EXPECT_EQ(std::string(EvtKinds[1].name), "012345678901234567890123456789");
}

TEST_F(EventBoard, MembersEnterLeaveAndCount) {
  DefineEvents(40);
  for (int i = 1; i <= 16; ++i) Evt({0x18, 1, i});
  EXPECT_EQ(EvtGroups[1].count, 15);
  EXPECT_EQ(EvtGroups[1].members[14], 15);
  EXPECT_EQ(EvtGroups[1].members[15], 0);
  Evt({0x1c, 1, 0, 30});  // full: nothing
  EXPECT_EQ(EvtGroups[1].members[0], 1);
  // Insert moves the others up; a position past the count appends.
  Evt({0x18, 0, 3});
  Evt({0x18, 0, 7});
  Evt({0x1c, 0, 1, 7});
  Evt({0x1c, 0, 9, 9});
  Evt({0x1d, 0, 0, 104});  // by id: event 4
  EXPECT_EQ(Members(0), (std::vector<int32_t>{4, 3, 7, 7, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Kind counters: kinds 1 (4, 7, 7) and 0 (3, 9).
  EXPECT_EQ(EvtGroups[0].kindCounters[1], 3);
  EXPECT_EQ(EvtGroups[0].kindCounters[0], 2);
  // Removing two adjacent equal members moves the rest down two slots.
  Evt({0x12, 7});
  EXPECT_EQ(Members(0), (std::vector<int32_t>{4, 3, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(EvtGroups[0].kindCounters[1], 1);
  // Out of range: nothing.
  for (auto ops : {std::vector<int32_t>{0x18, 5, 3}, {0x18, 0, 0}, {0x18, 0, 1024}, {0x1c, 0, 16, 3},
                   {0x19, 0, 999}, {0x11, 0, 3}, {0x11, 0, -1}, {0x12, 0}, {0x13, 0}}) {
    std::vector<VMInsn> cells;
    for (int32_t v : ops) cells.push_back(IntCell(v));
    CallHandler(EvtCtrl, cells);
  }
  EXPECT_EQ(Members(0), (std::vector<int32_t>{4, 3, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // By id from every group, by position, and the first member dropped
  // without lowering its kind counter.
  Evt({0x13, 103});
  EXPECT_EQ(EvtGroups[0].count, 2);
  EXPECT_EQ(EvtGroups[1].members[2], 4);
  Evt({0x11, 0, 1});
  EXPECT_EQ(Members(0)[0], 4);
  EXPECT_EQ(EvtGroups[0].count, 1);
  Evt({0x15, 50, 0, 0});
  Evt({0x15, 51, 0, 5});
  Evt({0x32, 52, 0});
  Evt({0x32, 53, 3});
  EXPECT_EQ(Reg[50], 4);
  EXPECT_EQ(Reg[51], 0);
  EXPECT_EQ(Reg[52], 4);
  EXPECT_EQ(Reg[53], -1);
  Evt({0x33, 0});
  EXPECT_EQ(EvtGroups[0].count, 0);
  EXPECT_EQ(EvtGroups[0].kindCounters[1], 1);
  Evt({0x33, 0});  // empty: unchanged
  EXPECT_EQ(EvtGroups[0].count, 0);
  Evt({0x10, -1});
  EXPECT_EQ(EvtGroups[1].count, 0);
  EXPECT_EQ(EvtGroups[0].kindCounters[1], 0);
}

TEST_F(EventBoard, IterationVisitsEachMatchOnce) {
  DefineEvents(10);
  Evt({0x18, 0, 7});
  Evt({0x18, 0, 2});
  Evt({0x18, 0, 7});
  Evt({0x18, 3, 7});
  Reg[10] = 0;
  Reg[11] = -1;
  std::vector<std::pair<int32_t, int32_t>> seen;
  for (int n = 0; n < 5; ++n) {
    Evt({0x16, 10, 11, 7});
    seen.push_back({Reg[10], Reg[11]});
    if (Reg[10] < 0) break;
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 2}, {3, 0}, {-1, -1}}));
  Reg[10] = 0;
  Reg[11] = -1;
  Evt({0x17, 10, 11, 102});
  EXPECT_EQ(Reg[10], 0);
  EXPECT_EQ(Reg[11], 1);
}

TEST_F(EventBoard, FieldAccessThroughRegisters) {
  DefineEvents(3);
  DefineEvent({104, 30, 2, 5, 6, 1, -1, 0, 77, 0, 0, 1, 0, 2});
  Reg[12] = 3;
  Reg[20] = 55;
  Evt({0x21, 200, 10, 11, -1, 13, 14, 15, 16, 17, 18, 19, -1, 12, -1});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Reg[200])), "an event");
  EXPECT_EQ(std::vector<int32_t>(Reg + 10, Reg + 21),
            (std::vector<int32_t>{104, 30, 3, 5, 6, 1, 77, 1, 0, 2, 55}));
  EXPECT_EQ(Reg[12], 3);
  Reg[12] = 4;  // past the defined events
  Evt({0x21, 200, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 12, -1});
  EXPECT_EQ(Reg[12], -1);
  // Write back: the sort key and tag change, the rest stays.
  Reg[40] = 99;
  Reg[41] = 55;
  Evt({0x22, 3, -1, -1, -1, -1, 40, -1, -1, 41, -1, -1, -1});
  EXPECT_EQ(EvtRecs[3].sortKey, 99);
  EXPECT_EQ(EvtRecs[3].tag, 55);
  EXPECT_EQ(EvtRecs[3].id, 104);
  // Id and index.
  Reg[60] = 104;
  Reg[61] = -1;
  Evt({0x27, 60, 61});
  EXPECT_EQ(Reg[61], 3);
  Reg[60] = -1;
  Reg[61] = 1;
  Evt({0x27, 60, 61});
  EXPECT_EQ(Reg[60], 101);
  Reg[60] = 555;
  Reg[61] = -1;
  Evt({0x27, 60, 61});
  EXPECT_EQ(Reg[61], -1);
  // Bytes: pack keeps the bytes whose register is -1, unpack sign-extends.
  Reg[30] = 0x11223344;
  Reg[70] = 0x1FF;
  Reg[71] = 0x80;
  Evt({0x23, 30, 70, -1, 71, -1});
  EXPECT_EQ(static_cast<uint32_t>(Reg[30]), 0x118033FFu);
  Evt({0x24, 30, 80, 81, 82, 83});
  EXPECT_EQ(std::vector<int32_t>(Reg + 80, Reg + 84), (std::vector<int32_t>{-1, 0x33, -128, 0x11}));
  // The same on the flag register of the events with an id.
  Reg[70] = 5;
  Evt({0x25, 104, -1, 70, -1, -1});
  EXPECT_EQ(static_cast<uint32_t>(Reg[30]), 0x118005FFu);
  Evt({0x26, 104, 90, -1, -1, -1});
  EXPECT_EQ(Reg[90], -1);
}

TEST_F(EventBoard, WeightedPicksUnderAFixedGeneratorState) {
  const int32_t weights[3] = {1, 0, 2};
  const int32_t pickOfDraw[3] = {0, 2, 2};
  int drawsSeen[3] = {};
  for (uint32_t seed = 1; seed < 40; ++seed) {
    RndState = seed;
    const uint32_t r = RndNext(3);
    RndState = seed;
    EXPECT_EQ(EvtWeightedPick(weights, -1), pickOfDraw[r]) << seed;
    ++drawsSeen[r];
  }
  for (int r = 0; r < 3; ++r) EXPECT_GT(drawsSeen[r], 0) << r;
  const int32_t none[3] = {0, 0, 0}, negative[3] = {-5, 0, 0}, onlyLast[3] = {-5, 0, 4};
  EXPECT_EQ(EvtWeightedPick(none, -1), -1);
  EXPECT_EQ(EvtWeightedPick(negative, -1), -1);  // a negative weight counts as 0
  for (int n = 0; n < 10; ++n) EXPECT_EQ(EvtWeightedPick(onlyLast, -1), 2);
  // On a seed register: the same seed gives the same pick, the shared state is untouched.
  RndState = 1234;
  Reg[99] = 777;
  const int32_t first = EvtWeightedPick(weights, 99);
  const int32_t advanced = Reg[99];
  EXPECT_NE(advanced, 777);
  Reg[99] = 777;
  EXPECT_EQ(EvtWeightedPick(weights, 99), first);
  EXPECT_EQ(Reg[99], advanced);
  EXPECT_EQ(RndState, 1234u);
}

TEST_F(EventBoard, LifetimesExpireAndSpawningFollowsTheFlags) {
  DefineEvent({1, -1, 0, 0, 0, 5, -1, 3, 0, 0, 0, 0, 0, 0});   // lifetime 3
  DefineEvent({2, -1, 0, 0, 0, 5, -1, 0, 0, 0, 0, 0, 0, 0});   // never expires
  Evt({0x19, 0, 1});
  Evt({0x19, 0, 2});
  for (int tick = 1; tick <= 3; ++tick) {
    EXPECT_EQ(EvtGroups[0].count, 2) << tick;
    Evt({0x30, -1, 1});
  }
  EXPECT_EQ(Members(0)[0], 1);
  EXPECT_EQ(EvtGroups[0].count, 1);
  EXPECT_EQ(EvtGroups[0].kindCounters[5], 1);
  Evt({0x30, -1, 0});  // no tick flag: nobody ages
  EXPECT_EQ(EvtGroups[0].count, 1);

  Evt({0});
  Evt({0x10, -1});
  // Chance 100 always enters; 0x80 in the flag's low byte and chance 0 never;
  // the group is the group field's low byte; the kind limit holds.
  Reg[500] = 1;
  Reg[501] = 0x180;
  DefineEvent({10, 500, 0x302, 0, 0, 7, 1, 0, 0, 100, 0, 0, 0, 0});
  DefineEvent({11, 501, 2, 0, 0, 8, -1, 0, 0, 100, 0, 0, 0, 0});
  DefineEvent({12, 500, 2, 0, 0, 9, -1, 0, 0, 0, 0, 0, 0, 0});
  DefineEvent({13, 500, 2, 0, 0, 7, 1, 0, 0, 100, 0, 0, 0, 0});  // kind 7 is at its limit
  DefineEvent({14, 500, 7, 0, 0, 3, -1, 0, 0, 100, 0, 0, 0, 0});  // no such group
  DefineEvent({15, 5000, 2, 0, 0, 3, -1, 0, 0, 100, 0, 0, 0, 0}); // no such register
  for (int n = 0; n < 3; ++n) Evt({0x30, -1, 0});
  EXPECT_EQ(Members(2), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(EvtGroups[2].count, 1);
  for (int g : {0, 1, 3, 4}) EXPECT_EQ(EvtGroups[g].count, 0) << g;

  // Half chances on a seed register: the same seed spawns the same events,
  // each draw going on from the one before, and leaves the shared state alone.
  Evt({0});
  Evt({0x10, -1});
  for (int i = 0; i < 12; ++i) DefineEvent({20 + i, 500, 1, 0, 0, 70, -1, 0, 0, 50, 0, 0, 0, 0});
  RndState = 42;
  Reg[600] = 31337;
  Evt({0x30, 600, 0});
  const std::vector<int32_t> first = Members(1);
  uint32_t state = 31337;
  std::vector<int32_t> expected;
  for (int i = 0; i < 12; ++i) {
    RndState = state;
    const uint32_t r = RndNext(100);
    state = RndState;
    if (r < 50) expected.push_back(i);
  }
  expected.resize(kEvtGroupSlots, 0);
  EXPECT_EQ(first, expected);
  EXPECT_EQ(static_cast<uint32_t>(Reg[600]), state);
  Evt({0x10, 1});
  Reg[600] = 31337;
  RndState = 42;
  Evt({0x30, 600, 0});
  EXPECT_EQ(Members(1), first);
  EXPECT_EQ(RndState, 42u);
}

TEST_F(EventBoard, SortAndRank) {
  DefineEvents(10);
  for (auto [index, key] : {std::pair{9, 5}, {4, 7}, {2, 5}}) {
    EvtRecs[index].sortKey = key;
    Evt({0x18, 3, index});
  }
  EvtGroups[3].timers[0] = 90;
  Evt({0x31});
  const std::vector<int32_t> sorted = Members(3);
  EXPECT_EQ(std::vector<int32_t>(sorted.begin(), sorted.begin() + 4), (std::vector<int32_t>{4, 2, 9, 0}));
  EXPECT_EQ(EvtGroups[3].timers[2], 90);  // the timer goes with its member

  struct Case {
    std::vector<int32_t> values;
    int32_t mask;
    std::vector<int32_t> ranks;
  } cases[] = {
      {{3, 8, 8, 1}, 0, {1, 2, 0, 3}},
      {{3, 8, 8, 1}, 0x20, {2, 0, 3, -1}},
      {{-999999, 4}, 0, {1, -1}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 0x20000002, {6, 5, 4, 3, 2, 1, -1, -1}},  // cut to 8
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.values.size(); ++i) Reg[100 + i] = c.values[i];
    for (int i = 0; i < 10; ++i) Reg[200 + i] = 77;
    Evt({0xf8, 200, 100, static_cast<int32_t>(c.values.size()), c.mask});
    EXPECT_EQ(std::vector<int32_t>(Reg + 200, Reg + 200 + c.ranks.size()), c.ranks) << c.mask;
    EXPECT_EQ(Reg[200 + c.ranks.size()], 77);
  }
}

TEST_F(EventBoard, SnapshotCodecRoundTripsAndRefusesBadBlocks) {
  DefineEvents(20);
  Evt({0x18, 4, 19});
  EvtGroups[4].timers[0] = -3;
  EvtBoardItemCount = 2;
  EvtBoardItems[1] = {0x2101, 19, 1, 2, 521, 0x300, 5, 1, 1, 3, -7};
  std::vector<uint8_t> block(kEvtSnapshotBytes);
  EvtSnapshotWrite(block.data());
  // Little-endian words in the stored order.
  EXPECT_EQ(block[4 * (4 * 16)], 19);                             // group 4, slot 0
  EXPECT_EQ(block[4 * (80 + 4)], 1);                              // group 4's count
  EXPECT_EQ(block[4 * (85 + 4 * 64 + 1)], 1);                     // group 4, kind 1
  EXPECT_EQ(block[4 * (405 + 4 * 16) + 3], 0xFF);                 // the timer -3
  EXPECT_EQ(block[4 * (485 + 11) + 1], 0x21);                     // item 1's kind code
  EXPECT_EQ(block[kEvtSnapshotBytes - 4], 2);
  const std::vector<uint8_t> saved = block;
  EvtReset();
  ASSERT_EQ(EvtSnapshotRead(block.data(), kEvtSnapshotBytes), 1);
  EXPECT_EQ(EvtGroups[4].members[0], 19);
  EXPECT_EQ(EvtGroups[4].timers[0], -3);
  EXPECT_EQ(EvtBoardItemCount, 2);
  EXPECT_EQ(EvtBoardItems[1].tick, -7);
  std::vector<uint8_t> again(kEvtSnapshotBytes);
  EvtSnapshotWrite(again.data());
  EXPECT_EQ(again, saved);
  // A count of 16, a member past the table, 65 items, an item on the main
  // task's record or a short block: refused, nothing changed.
  struct Bad {
    uint32_t offset;
    int32_t value;
  } bad[] = {{4 * 80, 16}, {4 * 3, 1024}, {4 * 3, -1}, {kEvtSnapshotBytes - 4, 65}, {4 * (485 + 11 + 4), 1500}};
  for (const Bad& b : bad) {
    block = saved;
    std::memcpy(&block[b.offset], &b.value, 4);
    EXPECT_EQ(EvtSnapshotRead(block.data(), kEvtSnapshotBytes), 0) << b.offset;
  }
  EXPECT_EQ(EvtSnapshotRead(saved.data(), kEvtSnapshotBytes - 1), 0);
  EXPECT_EQ(EvtGroups[4].members[0], 19);
  EXPECT_EQ(EvtBoardItemCount, 2);
}

}  // namespace
