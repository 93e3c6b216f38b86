/*
 * Provides two separate random sequences held in global state: a small linear congruential
 * generator with tempered output, and MT19937. Each can be seeded from the clock. MT19937 makes
 * its words in blocks of 624 and hands them out by index, making the next block when the index
 * reaches the end.
 */
#include "script/random.h"

#include <ctime>

#include "platform/clock.h"

uint32_t RndState;
MtStateRec MtState = {{}, kMtWords + 1, {}};

namespace {

// MT19937's output tempering; the shared generator tempers the same way.
uint32_t Temper(uint32_t s) {
  s ^= s >> 11;
  s ^= (s << 7) & 0x9D2C5680u;
  s ^= (s << 15) & 0xEFC60000u;
  s ^= s >> 18;
  return s;
}

uint32_t ClockSeedNow() {
  const int64_t wall = platform::GetClock().WallMs();
  const std::time_t now = static_cast<std::time_t>(wall / 1000);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return RndClockSeed(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_wday, utc.tm_mday, utc.tm_hour,
                      utc.tm_min, utc.tm_sec, platform::GetClock().NowMs());
}

void MtRegenerate() {
  uint32_t* w = MtState.words;
  for (int i = 0; i < kMtWords; i++) {
    uint32_t y = (w[i] & 0x80000000u) | (w[(i + 1) % kMtWords] & 0x7FFFFFFFu);
    // Updating in place is part of the algorithm: from i = 227 on, the word 397 places ahead wraps
    // round to one already renewed in this pass.
    w[i] = w[(i + 397) % kMtWords] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
  }
  for (int i = 0; i < kMtWords; i++) MtState.output[i] = Temper(w[i]);
  MtState.index = 0;
}

}  // namespace

uint32_t RndClockSeed(int year, int month, int dayOfWeek, int day, int hour, int minute,
                      int second, uint32_t tickMs) {
  uint32_t seed = static_cast<uint32_t>(year);
  seed += static_cast<uint32_t>(month) * static_cast<uint32_t>(day);
  seed += tickMs;
  seed += static_cast<uint32_t>(hour) * static_cast<uint32_t>(dayOfWeek);
  seed -= static_cast<uint32_t>(minute) * static_cast<uint32_t>(second);
  return seed;
}

uint32_t RndNext(uint32_t n) {
  uint32_t s = Temper(RndState * 1103515245u + 12345u);
  // The tempered value itself becomes the next state, and it is stored even when n is 0.
  RndState = s;
  if (n > 65536) {
    uint32_t high = s & 0xFFFF0000u;
    // One draw yields 16 usable bits, so a larger range takes its low half from a second draw; the
    // nested call, with n = 65536, does not recurse again.
    return (high + RndNext(65536)) % n;
  }
  if (n == 0) return 0;
  return (s >> 16) % n;
}

void RndSeedTime() { RndState = ClockSeedNow(); }

void MtSeed(uint32_t seed) {
  MtState.words[0] = seed;
  for (int i = 1; i < kMtWords; i++) {
    uint32_t prev = MtState.words[i - 1];
    MtState.words[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
  }
  MtState.index = kMtWords;
}

void MtSeedSet(uint32_t seed) { MtSeed(seed); }

void MtSeedTime() { MtSeedSet(ClockSeedNow()); }

uint32_t MtGenerate() {
  // Seeding leaves the index at kMtWords, so the next test then builds the first block.
  if (MtState.index > kMtWords) MtSeed(5489);
  if (MtState.index >= kMtWords) MtRegenerate();
  return MtState.output[MtState.index++];
}

uint32_t MtRand(uint32_t n) {
  uint32_t word = MtGenerate();
  return n == 0 ? 0 : word % n;
}

void RandomReset() {
  RndState = 0;
  MtState.index = kMtWords + 1;
}
