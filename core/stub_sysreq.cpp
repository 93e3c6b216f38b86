// Stands in for the system requests until they land. No script can prepare
// a hook window yet, so a request to open group 1 (the scripts' quit
// question, posted by the close box) is answered as a player confirming it
// would: the program ends. The quit kinds end it too.
#include "core/sysreq.h"

#include <deque>

#include "script/registers.h"

namespace {
std::deque<int32_t> requests;
}  // namespace

int32_t SysReqRun() {
  while (!requests.empty()) {
    int32_t word = requests.front();
    requests.pop_front();
    int32_t kind = word & 0xFF, group = (word >> 8) & 0xFF;
    if ((kind == 1 && group == 1) || kind == 241 || kind == 255) Reg[10] = 1;
  }
  return 0;
}

int32_t SysHookCtrl(int32_t op, int32_t, int32_t n, int32_t* data) {
  switch (op) {
    case 0: requests.clear(); return 0;
    case 17: return static_cast<int32_t>(requests.size());
    case 19:
      if (!data) return 0;
      if (n < 0) requests.push_front(data[0]); else requests.push_back(data[0]);
      return 0;
    default: return 0;  // no hook window exists: every word reads 0
  }
}
