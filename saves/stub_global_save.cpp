// Stands in for the global save module until it lands: flags and values in memory only.
#include "saves/global_save.h"

namespace {
bool flags[3200];
int values[400];
bool InRange(int flag) { return flag >= 0 && flag < 3200; }
}  // namespace

int IGblFlgTest(int flag) { return InRange(flag) && flags[flag] ? 1 : 0; }
void IGblFlgOn(int flag) {
  if (InRange(flag)) flags[flag] = true;
}
void IGblFlgOff(int flag) {
  if (InRange(flag)) flags[flag] = false;
}
int IGblRead() { return 0; }
int IGblValRead(int n) { return n >= 0 && n < 400 ? values[n] : 0; }
void IGblValWrite(int n, int value) {
  if (n >= 0 && n < 400) values[n] = value;
}
void IGblReset() {
  for (bool& f : flags) f = false;
  for (int& v : values) v = 0;
}
