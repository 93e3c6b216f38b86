#include "script/registers.h"

#include <cstring>

int32_t Reg[kRegCount];

void RegReset() { std::memset(Reg, 0, sizeof Reg); }
