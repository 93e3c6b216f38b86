// The shared random generator and the MT19937 generator of %Random2(.
#pragma once

#include <cstdint>

// State of the shared generator. Callers that keep a sequence of their own
// save it, put their state in, draw, keep the new state and restore it.
extern uint32_t RndState;

constexpr int kMtWords = 624;

struct MtStateRec {
  uint32_t words[kMtWords];   // the generator state
  int32_t index;              // next output word; 625 = never seeded
  uint32_t output[kMtWords];  // the tempered block, one word per state word
};
extern MtStateRec MtState;

uint32_t RndClockSeed(int year, int month, int dayOfWeek, int day, int hour, int minute,
                      int second, uint32_t tickMs);  // the clock seed formula, wrapping
uint32_t RndNext(uint32_t n);  // next number of the shared generator, 0..n-1; 0 when n is 0
void RndSeedTime();            // RndState from the clock

void MtSeed(uint32_t seed);     // standard MT19937 initialisation
void MtSeedSet(uint32_t seed);  // seed the MT19937 generator
void MtSeedTime();              // seed it from the clock
uint32_t MtGenerate();          // next tempered word (seeds with 5489 when never seeded)
uint32_t MtRand(uint32_t n);    // next word mod n; 0 when n is 0 (a word is drawn all the same)

void RandomReset();  // RndState 0, MT never seeded (tests)
