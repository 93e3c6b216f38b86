// Stands in for the global save module until it lands.
#include "saves/global_save.h"

namespace {
bool flags[3200];
bool InRange(int flag) { return flag >= 0 && flag < 3200; }
}  // namespace

int IGblFlgTest(int flag) { return InRange(flag) && flags[flag] ? 1 : 0; }
void IGblFlgOn(int flag) {
  if (InRange(flag)) flags[flag] = true;
}
void IGblFlgOff(int flag) {
  if (InRange(flag)) flags[flag] = false;
}
