// The register file shared by every script and the engine.
#pragma once

#include <cstdint>

constexpr int kRegCount = 5000;

// 5,000 32-bit registers: integers, floats in the same slots, and string
// registers whose bytes run on from register n.
extern int32_t Reg[kRegCount];

void RegReset();  // every register to 0 (tests)
