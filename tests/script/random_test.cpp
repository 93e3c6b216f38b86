#include "script/random.h"

#include <gtest/gtest.h>

#include <random>

TEST(RndNext, FollowsItsConstantsFromStateZero) {
  RandomReset();
  EXPECT_EQ(RndNext(65536), 846u);
  EXPECT_EQ(RndNext(65536), 57292u);
  EXPECT_EQ(RndNext(65536), 443u);
}

TEST(RndNext, SmallAndZeroAndTwoDrawRanges) {
  // Replay the sequence by hand from a fixed state.
  auto next = [](uint32_t s) {
    s = s * 1103515245u + 12345u;
    s ^= s >> 11;
    s ^= (s << 7) & 0x9D2C5680u;
    s ^= (s << 15) & 0xEFC60000u;
    s ^= s >> 18;
    return s;
  };
  RndState = 12345;
  uint32_t s1 = next(12345);
  EXPECT_EQ(RndNext(10), (s1 >> 16) % 10);
  EXPECT_EQ(RndState, s1);

  // n = 0 still draws.
  uint32_t s2 = next(s1);
  EXPECT_EQ(RndNext(0), 0u);
  EXPECT_EQ(RndState, s2);

  // Above 65536 (a negative n from a script among them): two draws.
  uint32_t s3 = next(s2), s4 = next(s3);
  EXPECT_EQ(RndNext(0xFFFFFFFFu), ((s3 & 0xFFFF0000u) + (s4 >> 16)) % 0xFFFFFFFFu);
  EXPECT_EQ(RndState, s4);
  uint32_t s5 = next(s4), s6 = next(s5);
  EXPECT_EQ(RndNext(100000), ((s5 & 0xFFFF0000u) + (s6 >> 16)) % 100000u);
}

TEST(MtRand, EqualsTheReferenceGenerator) {
  RandomReset();
  std::mt19937 reference;  // default seed 5489, as a never-seeded generator draws
  EXPECT_EQ(MtGenerate(), 3499211612u);
  reference();
  for (int i = 1; i < 2000; i++) ASSERT_EQ(MtGenerate(), reference()) << i;

  for (uint32_t seed : {0u, 1u, 19650218u, 0xFFFFFFFFu}) {
    MtSeedSet(seed);
    std::mt19937 ref(seed);
    for (int i = 0; i < 1300; i++) ASSERT_EQ(MtGenerate(), ref()) << seed << " " << i;
  }
  MtSeed(5489);
  uint32_t last = 0;
  for (int i = 0; i < 10000; i++) last = MtGenerate();
  EXPECT_EQ(last, 4123659995u);
}

TEST(MtRand, ModuloAndZero) {
  MtSeed(42);
  std::mt19937 ref(42);
  EXPECT_EQ(MtRand(1000), ref() % 1000);
  EXPECT_EQ(MtRand(0), 0u);  // draws a word all the same
  ref();
  EXPECT_EQ(MtRand(0x80000001u), ref() % 0x80000001u);
}

TEST(RndClockSeed, WrapsInThirtyTwoBits) {
  // year + month x day + ms + hour x day of week - minute x second
  EXPECT_EQ(RndClockSeed(2026, 12, 6, 19, 3, 7, 30, 1000), 2026u + 228 + 1000 + 18 - 210);
  EXPECT_EQ(RndClockSeed(2000, 1, 0, 1, 0, 59, 59, 0), 2001u - 3481u);
  EXPECT_EQ(RndClockSeed(2000, 1, 0, 1, 0, 0, 0, 0xFFFFFFFFu), 2000u);
}
