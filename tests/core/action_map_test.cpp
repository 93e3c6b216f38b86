#include <set>

#include "tests/core/input_fixture.h"

namespace {

constexpr uint32_t Bits(std::initializer_list<int> bits) {
  uint32_t w = 0;
  for (int b : bits) w |= 1u << b;
  return w;
}

TEST_F(InputTest, HeldEnterRepeatsOnItsTimetable) {
  Start();
  in.QueueKey(0, 0x1C, true);
  const uint32_t enter = Bits({4, 8, 27});
  std::set<int> repeat, slow;
  for (int f = 0; f < 130; ++f) {
    Frame();
    EXPECT_EQ(ActionWords.Down, enter) << f;
    EXPECT_EQ(ActionWords.Pressed, f == 0 ? enter : 0u) << f;
    if (ActionWords.Repeat) {
      EXPECT_EQ(ActionWords.Repeat, enter);
      repeat.insert(f);
    }
    if (ActionWords.RepeatSlow) slow.insert(f);
  }
  // Frames counted from the press: at once, 46 frames later, then every 6th.
  std::set<int> want_repeat = {0};
  for (int f = 46; f < 130; f += 6) want_repeat.insert(f);
  EXPECT_EQ(repeat, want_repeat);
  EXPECT_EQ(slow, (std::set<int>{0, 81, 101, 121}));
}

TEST_F(InputTest, SecondKeyRepeatsAtOnceAndRestartsTheDelay) {
  Start();
  in.QueueKey(0, 0xCB, true);  // left
  in.QueueKey(10, 0xC8, true);  // up
  std::set<int> repeat;
  for (int f = 0; f < 60; ++f) {
    Frame();
    if (ActionWords.Repeat) repeat.insert(f);
    if (f == 10) {
      EXPECT_EQ(ActionWords.Repeat, Bits({0, 2}));
    }
  }
  EXPECT_EQ(repeat, (std::set<int>{0, 10, 56}));
}

TEST_F(InputTest, BindingsAndSuppressionRules) {
  struct Case {
    std::vector<uint8_t> keys;
    uint32_t down;
  } cases[] = {
      {{0x1C}, Bits({4, 8, 27})},
      {{0x9C}, Bits({4, 8, 27})},
      {{0x01}, Bits({7, 9, 28})},
      {{0xC7}, Bits({14})},                      // Home alone keeps bit 14
      {{0xC8, 0x11}, Bits({2, 22})},             // Up + W: bit 14 goes
      {{0xC8, 0xC7}, Bits({2})},                 // Up + Home
      {{0x2D}, Bits({5, 9})},                    // X alone keeps bit 5
      {{0x1C, 0x2D}, Bits({4, 8, 9, 27})},       // Enter + X: bit 5 goes
      {{0x4E}, Bits({15})},
      {{0x4E, 0xD3}, Bits({13, 24})},            // Delete (bit 13) drops bit 15
  };
  for (const Case& c : cases) {
    SetUp();
    Start();
    for (uint8_t k : c.keys) in.QueueKey(0, k, true);
    Frame();
    EXPECT_EQ(ActionWords.Down, c.down) << int(c.keys[0]) << " +" << c.keys.size() - 1;
    EXPECT_EQ(ActionWords.Pressed, c.down);
    EXPECT_EQ(ActionWords.Repeat, c.down);
    EXPECT_EQ(ActionWordsRaw.Down & ~c.down & ~Bits({5, 14, 15}), 0u);
  }
}

TEST_F(InputTest, KeyDrivenCursorStepsAndStopsAtTheEdges) {
  struct Case {
    int32_t x, y;
    std::vector<uint8_t> keys;
    int32_t want_x, want_y;
  } cases[] = {
      {400, 300, {0xCB}, 388, 300},        // left, 12
      {400, 300, {0xCD, 0x2A}, 404, 300},  // right with left Shift, 4
      {400, 300, {0xC8, 0x10}, 400, 296},  // up with Q, 4
      {400, 300, {0xD0, 0x1D}, 400, 336},  // down with left Ctrl, 36
      {400, 300, {0xD0, 0x2A, 0x9D}, 400, 336},  // Ctrl wins over Shift
      {5, 300, {0xCB}, 0, 300},
      {795, 590, {0xCD, 0xD0}, 799, 599},
      {799, 0, {0xCD, 0xC8}, 799, 0},      // nothing moves at the edge
  };
  for (const Case& c : cases) {
    SetUp();
    KeyCursorMode = 1;
    in.QueueMouseMove(0, c.x, c.y);
    Start();
    for (uint8_t k : c.keys) in.QueueKey(0, k, true);
    Frame();
    EXPECT_EQ(CursorPos.x, c.want_x) << c.x << "," << c.y << " " << int(c.keys[0]);
    EXPECT_EQ(CursorPos.y, c.want_y) << c.x << "," << c.y << " " << int(c.keys[0]);
    EXPECT_EQ(in.warp_x(), c.want_x);
    EXPECT_EQ(in.warp_y(), c.want_y);
  }
}

TEST_F(InputTest, CursorOffTheScreenClearsEveryWord) {
  Start();
  in.QueueKey(0, 0x1C, true);
  in.QueueButton(0, 0, true);
  in.QueueMouseMove(0, 800, 10);
  Frame();
  EXPECT_EQ(ActionWords.Down, 0u);
  EXPECT_EQ(ActionWords.Pressed, 0u);
  EXPECT_EQ(ActionWordsRaw.Down, 0u);
  EXPECT_EQ(MouseWords.Down, 0u);
  EXPECT_EQ(KeyAsyncScan(0, 0xFFFFFFFF, 0x8001), 0u);
  in.QueueMouseMove(frame(), 799, 599);
  Frame();
  EXPECT_EQ(ActionWords.Down, Bits({4, 8, 16, 27}));
  EXPECT_EQ(MouseWords.Down, 1u);
  EXPECT_EQ(KeyAsyncScan(0, Bits({27}), 0x8001), Bits({27}));
}

TEST_F(InputTest, MouseRepeatFiresEverySixthFrameAfterTheDelay) {
  Start();
  in.QueueButton(0, 0, true);
  std::set<int> repeat;
  for (int f = 0; f < 60; ++f) {
    Frame();
    if (MouseWords.Repeat) repeat.insert(f);
  }
  EXPECT_EQ(repeat, (std::set<int>{45, 51, 57}));
}

// The skip and auto rules, one frame each from a given SkipWord.
TEST_F(InputTest, SkipAndAutoRulesInOrder) {
  struct Case {
    const char* what;
    uint32_t skip;
    std::vector<uint8_t> held;      // down in this frame (pressed now)
    std::vector<uint8_t> released;  // down in the frame before, released now
    uint32_t want;
  } cases[] = {
      // 1: skipping, a key of M7 stops it (Enter is bit 4, in 0xa03f).
      {"stop skip", 0x400 | 0x800, {0x1C}, {}, 0x400 | 0x800 | 0x1000 | 0x8},
      // ...but not during the start guard.
      {"guard", 0x400 | 0x808, {0x1C}, {}, 0x400 | 0x808},
      // 2: skip while held: M2 is bit 22 (Ctrl).
      {"held", 0x100, {0x1D}, {}, 0x100 | 0x4 | 0x400 | 0x800 | 0x8},
      // 3: the held key let go.
      {"let go", 0x100 | 0x4 | 0x400, {}, {}, 0x100 | 0x1000 | 0x400 | 0x808},
      // 4: released M3 key (bit 15, End) turns skipping on.
      {"release", 0x100 | 0x200000, {}, {0xCF}, 0x100 | 0x400 | 0x808},
      // locked skip menu (0x200): nothing.
      {"locked", 0x100 | 0x200, {}, {0xCF}, 0x100 | 0x200},
      // 7: auto mode, a key of M8 stops it.
      {"stop auto", 0x4000000 | 0x8000000, {0x1C}, {}, 0x4000000 | 0x8000000 | 0x10000000},
      // 8: auto toggled on by releasing an M6 key (bit 13, Delete)...
      {"auto on", 0x1000000, {}, {0x4A}, 0x1000000 | 0x4000000 | 0x8000008},
      // ...or, while skipping, ends the skipping.
      {"auto ends skip", 0x1000000 | 0x800, {}, {0x4A}, 0x1000000},
  };
  for (const Case& c : cases) {
    SetUp();
    Start();
    for (uint8_t k : c.released) in.QueueKey(0, k, true);
    Frame();
    for (uint8_t k : c.released) in.QueueKey(1, k, false);
    for (uint8_t k : c.held) in.QueueKey(1, k, true);
    SkipWord = c.skip;
    Frame();
    // The start guard clears once the stop keys are up; compare without it
    // unless the case is about it.
    EXPECT_EQ(SkipWord & ~0x8u, c.want & ~0x8u) << c.what << std::hex << " got " << SkipWord;
  }
}

TEST_F(InputTest, FirstRuleThatChangesTheWordEndsTheList) {
  Start();
  // Rule 2 (held Ctrl) and rule 4 (released End) both hold; only rule 2 acts,
  // so the stop-at-unread choice is the one of M2.
  in.QueueKey(0, 0xCF, true);
  Frame();
  in.QueueKey(1, 0xCF, false);
  in.QueueKey(1, 0x1D, true);
  SkipWord = 0x100 | 0x20000;
  Frame();
  EXPECT_EQ(SkipWord & 0x4, 0x4u);
  EXPECT_EQ(SkipWord & 0x60000, 0u);
}

TEST_F(InputTest, StartGuardClearsWhenTheStopKeysAreUp) {
  Start();
  SkipWord = 0x8;
  Frame();
  EXPECT_EQ(SkipWord, 0u);
}

TEST_F(InputTest, ResetTriggersClearsTheNamedWords) {
  ActionWords = {1, 1, 1, 1, 1};
  ActionWordsRaw = ActionWordsPrev = ActionWordsPrevRaw = ActionWords;
  MouseWords = {1, 1, 1, 1};
  InputResetTriggers(1, 0, 1, 0);
  EXPECT_EQ(ActionWords.Down, 0u);
  EXPECT_EQ(MouseWords.Down, 0u);
  EXPECT_EQ(ActionWordsRaw.Down, 1u);
  EXPECT_EQ(ActionWordsPrev.Down, 0u);
  EXPECT_EQ(ActionWordsPrevRaw.Down, 1u);
}

}  // namespace
