// The data scrambler's fixed constants and the start-up key word.
//
// Chosen once and never to be changed: archives and save files made with
// these values can only be read with the same values.
#pragma once

#include <cstdint>

constexpr int kScrambleShift = 11;                    // R: shift count of the running state, 1-31
constexpr uint32_t kScrambleStep = 0x9E3779B9u;       // D: counter step per word
constexpr uint32_t kScrambleSeed = 0x2F6B1A35u;       // start value of the string form of a key
constexpr uint32_t kScrambleMultiplier = 0x41C64E6Du; // multiplier of the string and clock forms
constexpr uint32_t kScrambleAddend = 0x00003039u;     // addend of the string and clock forms

// The key word start-up hands to ScrambleSetKey unless the setting
// QEX_SCRAMBLE_KEY (an environment variable, a 32-bit number in C notation) names another.
constexpr uint32_t kScrambleDefaultKey = 0x5A41D6C3u;
