// The plan-file scanner on any bytes: the entries it keeps, then the days
// around them evaluated with every recurrence code and day rule.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/plan.h"
#include "tests/files/fuzz/fuzz_support.h"

// The seeds are the committed corpus: none to write.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string dir;
  if (FuzzSeedsAsked(argc, argv, &dir)) std::exit(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<char> text(data, data + size);
  text.push_back(0);
  PlanCtx calendar{};
  PlanParse(&calendar, text.data(), kPlanFromFile, "fuzz");
  for (int32_t i = 0; i < calendar.entryCount && i < 4; ++i) {
    PlanDay days[3] = {};
    for (int k = 0; k < 3; ++k) {
      days[k].date = calendar.entries[i].date;
      CalAddDays(&days[k].date, k - 1);
    }
    PlanEvalDay(&days[0], &calendar, nullptr, nullptr);
    PlanEvalDay(&days[2], &calendar, nullptr, nullptr);
    PlanEvalDay(&days[1], &calendar, &days[0], &days[2]);
    for (PlanDay& d : days) PlanDayFree(&d);
  }
  char token[40];
  PlanCopyTokenN(text.data(), token, sizeof token);
  PlanListFree(&calendar);
  return 0;
}
