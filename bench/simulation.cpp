// The schedule and the simulation records: a year of plan days evaluated
// (against the same recurrence rules over std::chrono's calendar), a year of
// day-by-day calendar steps with the rokuyo, and a full pass over 1024
// parameter records (their evaluation against the same conditions in Lua).
#include <benchmark/benchmark.h>

#include "bench/bench_ratio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "script/random.h"
#include "script/registers.h"
#include "sim/plan.h"
#include "sim/slg_params.h"

#if QEX_HAVE_LUA
#include <lua5.4/lua.hpp>
#endif

namespace {

// ---------------------------------------------------------------------------
// Plan days

// 64 entries of the calendar's recurrence codes and the neighbour rules.
std::string PlanText() {
  // The low byte picks the recurrence rule, and the bits under 0xf00000 are attributes the day
  // takes on. An entry's code is one of these 18 in turn, with further bits mixed in below.
  static const unsigned codes[] = {0x00, 0x10, 0x12, 0x20, 0x21, 0x22, 0x30, 0x33, 0x40, 0x41, 0x46, 0x4f,
                                   0x3a, 0x00, 0x10, 0xc00050, 0x800030, 0x200053};
  std::string text;
  char line[160];
  for (int i = 0; i < 64; ++i) {
    // The shift binds tighter than the mask, so i % 7 lands in bits 20 to 22. Entry 15 takes
    // 0xc00050, gains 0x100 because 15 % 5 is 0, and gains 0x100000 because 15 % 7 is 1, which
    // makes 0xd00150.
    unsigned code = codes[i % (sizeof codes / sizeof codes[0])] | ((i % 5) == 0 ? 0x100 : 0) | ((i % 7) << 20 & 0x700000);
    // Days stay within 1 to 28, so the date exists in every month. The weekday is simply i % 7 and
    // need not agree with the date.
    int month = 1 + i % 12, day = 1 + (i * 7) % 28, weekday = i % 7;
    std::snprintf(line, sizeof line, "0x%x, 2005, %d, %d, %d, %d, %d, 0, 0, %d, 0, 0, \"entry%d\", \"\"\n", code, month,
                  day, weekday, (i * 5) % 24, (i * 13) % 60, i, i);
    text += line;
  }
  return text;
}

// Starts from a reset plan, so both plan-day benchmarks and the stepping one work on the same 64
// entries whichever of them ran before.
void LoadPlan() {
  PlanReset();
  std::string text = PlanText();
  PlanParse(&Plan, text.c_str(), kPlanFromFile, "bench");
}

// Evaluates 367 days: the 365 of 2005 plus one on each side, so that each day of the year has both
// neighbours. Only the 365 are counted as items.
void BM_PlanDaysYear(benchmark::State& state) {
  LoadPlan();
  std::vector<PlanDay> days(367);
  for (auto _ : state) {
    for (int i = 0; i < 367; ++i) {
      // Index 0 is 31 December 2004, index 1 is 1 January 2005 and index 366 is 1 January 2006.
      // The dates are rebuilt inside the timed loop because the reference also works out its dates
      // there.
      days[i].date = CalDate{2005, 1, 0, 1, 0, 0, 0, 0};
      CalAddDays(&days[i].date, i - 1);
      CalNormalize(&days[i].date);
    }
    // The days go in date order because a rule may look at the day before, which must already be
    // evaluated. The two ends pass null for the neighbour they lack.
    PlanEvalDay(&days[0], &Plan, nullptr, nullptr);
    for (int i = 1; i < 367; ++i) PlanEvalDay(&days[i], &Plan, &days[i - 1], i + 1 < 367 ? &days[i + 1] : nullptr);
    benchmark::DoNotOptimize(days[200].count);
  }
  // Freed once after the loop, so the timed passes keep reusing the same PlanDay objects.
  for (PlanDay& d : days) PlanDayFree(&d);
  state.SetItemsProcessed(state.iterations() * 365);
  PlanReset();
}

// The same year and rules over std::chrono's calendar types.
void BM_PlanDaysYear_Chrono(benchmark::State& state) {
  using namespace std::chrono;
  LoadPlan();
  // An entry reduced to what the rules and the sort need, taken from the parsed plan outside the
  // timed loop so that both sides work from the same data.
  struct Ref {
    unsigned code;
    year_month_day date;
    unsigned weekday;
    int64_t key;
    uint32_t attributes;
  };
  std::vector<Ref> refs;
  for (int32_t i = 0; i < Plan.entryCount; ++i) {
    const PlanEntry& e = Plan.entries[i];
    // The key is the time of day in milliseconds: 10:26 gives (10 * 60 + 26) * 60 * 1000 =
    // 37,560,000. Bit 0x400 takes off a whole day, which makes the key negative and sorts the
    // entry ahead of those without the bit.
    refs.push_back({e.code & 0xff, year{e.date.year} / e.date.month / e.date.day, static_cast<unsigned>(e.date.weekday),
                    ((int64_t{e.date.hour} * 60 + e.date.minute) * 60 + e.date.second) * 1000 - ((e.code & 0x400) ? 86400000 : 0),
                    e.code & 0xf00000});
  }
  // The result for one day: the attributes of all entries that fall on it, and their indexes into
  // refs. Clearing the list on each pass keeps its memory, so later passes seldom allocate.
  struct Day {
    uint32_t attributes;
    std::vector<int32_t> list;
  };
  std::vector<Day> days(367);
  const sys_days start = sys_days{year{2005} / 1 / 1} - std::chrono::days{1};
  for (auto _ : state) {
    for (int i = 0; i < 367; ++i) {
      sys_days sd = start + std::chrono::days{i};
      year_month_day t{sd};
      unsigned wd = weekday{sd}.c_encoding();
      unsigned last = static_cast<unsigned>((t.year() / t.month() / std::chrono::last).day());
      Day& d = days[i];
      d.attributes = 0;
      d.list.clear();
      const Day* prev = i > 0 ? &days[i - 1] : nullptr;
      for (size_t k = 0; k < refs.size(); ++k) {
        const Ref& e = refs[k];
        unsigned td = static_cast<unsigned>(t.day()), ed = static_cast<unsigned>(e.date.day());
        unsigned elast = static_cast<unsigned>((e.date.year() / e.date.month() / std::chrono::last).day());
        // The distance is absolute, so the interval rules repeat backwards from the entry's date
        // as well as forwards.
        long dist = std::labs((sd - sys_days{e.date}).count());
        bool falls = false;
        switch (e.code) {
          case 0x00: falls = t == e.date; break;
          case 0x10: falls = t.month() == e.date.month() && td == ed; break;
          // (day - 1) / 7 numbers the weeks from the first of the month: days 8 to 14 all give 1,
          // so with the weekday this means the second such weekday.
          case 0x12: falls = t.month() == e.date.month() && (td - 1) / 7 == (ed - 1) / 7 && wd == e.weekday; break;
          case 0x20: falls = td == ed; break;
          // Counts back from the month's end: an entry on 28 February 2005 has distance 0 and so
          // falls on 31 January and 30 April too.
          case 0x21: falls = last - td == elast - ed; break;
          case 0x22: falls = (td - 1) / 7 == (ed - 1) / 7 && wd == e.weekday; break;
          case 0x30: falls = wd == e.weekday; break;
          case 0x40: falls = true; break;
          // Needs both 0xc00000 bits on the day before and none of the 0xe00000 bits on this day
          // so far. Attributes build up as the entries are walked, so the result depends on the
          // order of the entries in the plan.
          case 0x50: falls = prev && (prev->attributes & 0xc00000) == 0xc00000 && !(d.attributes & 0xe00000); break;
          case 0x53: falls = false; break;  // the next day is still empty here, as in the calendar's work days
          default:
            // Code 0x33 means the entry's weekday every 7 * (0x33 - 0x2f) = 28 days; in the next
            // branch 0x41 means every 0x41 - 0x3f = 2 days.
            if (e.code > 0x30 && e.code <= 0x3f) falls = wd == e.weekday && dist % (7 * (e.code - 0x2f)) == 0;
            else if (e.code > 0x40 && e.code <= 0x4f) falls = dist % (e.code - 0x3f) == 0;
        }
        if (!falls) continue;
        d.attributes |= e.attributes;
        d.list.push_back(static_cast<int32_t>(k));
      }
      // A stable sort keeps entries with the same time in plan order.
      std::stable_sort(d.list.begin(), d.list.end(), [&](int32_t a, int32_t b) { return refs[a].key < refs[b].key; });
    }
    benchmark::DoNotOptimize(days[200].list.size());
  }
  state.SetItemsProcessed(state.iterations() * 365);
  PlanReset();
}

// The calendar stepped a day at a time for a year, as a schedule screen does,
// each step rebuilding the days around the shown day and today with their rokuyo.
void BM_PlanBuildYear(benchmark::State& state) {
  LoadPlan();
  // PlanBuildDays is given only the plan and a step, so the shown day, its count and the open flag
  // are set up in the plan itself first.
  Plan.shown = static_cast<PlanDay*>(std::calloc(1, sizeof(PlanDay)));
  Plan.shownCount = 1;
  Plan.open = 1;
  for (auto _ : state) {
    // Each pass goes back to Saturday 1 January 2005, so that every pass steps through the same
    // year.
    Plan.shown[0].date = CalDate{2005, 1, 6, 1, 0, 0, 0, 0};
    Plan.today.date = Plan.shown[0].date;
    for (int i = 0; i < 365; ++i) PlanBuildDays(&Plan, 1);
    benchmark::DoNotOptimize(Plan.shown[0].rokuyo);
  }
  state.SetItemsProcessed(state.iterations() * 365);
  PlanReset();
}

// ---------------------------------------------------------------------------
// Parameter records

constexpr int kState = 1001, kMode = 1002, kUsed = 1010, kDate = 1200, kMoney = 1203, kChoice = 1300,
              kStats = 1420, kList = 2000;

// One record's conditions, kept apart from the engine's own record so that the engine and the Lua
// tables are filled from the same numbers. A zero in statMin or statMax means no bound in the Lua
// test, which takes range[0] and range[2] as the limits of the weighted sum.
struct RecordSpec {
  uint32_t mask, needBits, banBits;
  int32_t dateFrom, dateTo;
  int32_t statMin[8], statMax[8], weights[8], range[4];
};

// With the registers set in DefineRecords, the Lua test finds the masks, dates and sums of all
// records satisfied, and only the stat bounds turn records away. Record 32 asks for at least 42 in
// stat 0, which holds 40; record 44 allows at most 156 in stat 7, which holds 159.
std::vector<RecordSpec> Specs() {
  std::vector<RecordSpec> specs(kSLGPrmMax);
  for (int i = 0; i < kSLGPrmMax; ++i) {
    RecordSpec& s = specs[i];
    s = RecordSpec{};
    s.mask = 1u << (i % 3);
    s.needBits = (i % 4 == 0) ? 0x2 : 0;
    s.banBits = (i % 9 == 0) ? 0x8 : 0;
    // Dates are numbered as (year * 12 + month) * 30 + day. The windows open at 721830 to 721869
    // and close before 722190, and 15 June 2005 is 721995.
    s.dateFrom = (2005 * 12 + 1) * 30 + (i % 40);
    s.dateTo = (2006 * 12 + 1) * 30;
    s.statMin[i % 8] = 10 + i % 50;
    s.statMax[(i + 3) % 8] = 200 - i % 70;
    for (int j = 0; j < 8; ++j) s.weights[j] = 1000 + 500 * ((i + j) % 5);
    s.range[0] = 10;
    s.range[1] = 2000;
    s.range[2] = 400 + i % 100;
    s.range[3] = 9000;
  }
  return specs;
}

void DefineRecords(const std::vector<RecordSpec>& specs) {
  SLGPrmReset();
  RegReset();
  RandomReset();
  // These are register numbers, not values: the records read their inputs through them, and the
  // values are stored at the end of this function, after RegReset.
  const int32_t sets[8] = {0, kState, kUsed, 0, kMode, 0, 0, 0};
  SLGPrmRun(1, sets, 8, nullptr);
  const int32_t world[8] = {kDate, kMoney, 0, 0, 0, 0, 0, 0};
  SLGPrmRun(2, world, 8, nullptr);
  const int32_t row1[9] = {1, kChoice, kStats};
  SLGPrmRun(3, row1, 3, nullptr);
  const int32_t row2[9] = {2, kChoice + 10, kStats};
  SLGPrmRun(3, row2, 3, nullptr);
  for (int i = 0; i < kSLGPrmMax; ++i) {
    const RecordSpec& s = specs[i];
    // The first two numbers form a pair that differs for each record: record 130 gets 3 and 2.
    int32_t base[9] = {1 + i / 64, i % 64, static_cast<int32_t>(s.mask), 0, static_cast<int32_t>(s.needBits),
                       static_cast<int32_t>(s.banBits), 0, 2, 0};
    SLGPrmRun(0x13, base, 9, nullptr);
    // The command has just added its record at the end, so count - 1 finds it. The limits, weights
    // and deltas are then written straight into it.
    SLGPrmRec& r = SLGPrm.records[SLGPrm.count - 1];
    r.dateFrom = s.dateFrom;
    r.dateTo = s.dateTo;
    std::memcpy(r.statMin, s.statMin, sizeof s.statMin);
    std::memcpy(r.statMax, s.statMax, sizeof s.statMax);
    std::memcpy(r.weights, s.weights, sizeof s.weights);
    std::memcpy(r.range, s.range, sizeof s.range);
    for (int j = 0; j < 8; ++j) r.deltaA[j] = (i + j) % 7 - 3;
    r.deltaB[7] = -(i % 5);
  }
  Reg[kState] = 0x3;
  Reg[kMode] = 0x7;
  Reg[kDate] = 2005;
  Reg[kDate + 1] = 6;
  Reg[kDate + 2] = 15;
  Reg[kMoney] = 5000;
  for (int j = 0; j < 10; ++j) Reg[kStats + j] = 40 + 17 * j;
}

// Every record evaluated: the listing of all available records.
void BM_RecordsEvaluate(benchmark::State& state) {
  DefineRecords(Specs());
  int32_t available = 0;
  for (auto _ : state) {
    available = SLGPrmList(kList, kSLGPrmMax, 1, 0, 0xffffffffu);
    benchmark::DoNotOptimize(available);
  }
  state.counters["available"] = available;
  state.SetItemsProcessed(state.iterations() * kSLGPrmMax);
}

// The full pass: every record evaluated, each available one applied to a row
// with its roll and its changes made to the registers.
void BM_RecordsFullPass(benchmark::State& state) {
  DefineRecords(Specs());
  // Applying records changes registers, so all of them are saved here and put back before each
  // pass; otherwise each pass would start from other stats. The copy is part of the measured time.
  std::vector<int32_t> saved(Reg, Reg + kRegCount);
  for (auto _ : state) {
    std::copy(saved.begin(), saved.end(), Reg);
    int32_t n = SLGPrmList(kList, kSLGPrmMax, 1, 0, 0xffffffffu);
    for (int32_t k = 0; k < n; ++k) {
      int32_t index = Reg[kList + k], kind = 0;
      // The list holds only indexes, and records applied earlier in the pass may have changed the
      // registers, so each record is evaluated again just before it is applied.
      uint32_t result = SLGPrmEval(index, 1, &kind);
      SLGPrmApply(1, index, kind, result, 1);
      SLGPrmChanges(1, 0x800080ffu);
    }
    benchmark::DoNotOptimize(Reg[kStats]);
  }
  state.SetItemsProcessed(state.iterations() * kSLGPrmMax);
}

#if QEX_HAVE_LUA
// The conditions the records above use (mode mask, state bits, dates, stat
// bounds, weighted sum), over Lua tables of the same records and registers.
const char* kLuaEval = R"(
local recs, regs = ...
return function()
  local S, mode = regs.state, regs.mode
  local D = (regs.year * 12 + regs.month) * 30 + regs.day
  local stats = regs.stats
  local n = 0
  for i = 1, #recs do
    local r = recs[i]
    local m = 0
    if r.mask & mode == 0 then m = m | 1 end
    if r.need & S ~= r.need then m = m | 2 end
    if r.ban & S ~= 0 then m = m | 4 end
    if D < r.from or D >= r.to then m = m | 0x100 end
    for s = 1, 8 do
      local v, lo, hi = stats[s], r.min[s], r.max[s]
      if (lo ~= 0 and v < lo) or (hi ~= 0 and v > hi) then m = m | (0x8000 << (s - 1)) end
    end
    local sum = 0
    for j = 1, 8 do sum = sum + (stats[j] * r.w[j]) // 10000 end
    if sum < r.lo or sum > r.hi then m = m | 0x200 end
    if m == 0 then n = n + 1 end
  end
  return n
end
)";

// Builds the Lua tables outside the timed loop. The stack holds the compiled chunk, then the
// record table, then the register table; calling the chunk with those two leaves the evaluation
// function on top.
void BM_RecordsEvaluate_Lua(benchmark::State& state) {
  std::vector<RecordSpec> specs = Specs();
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_loadstring(L, kLuaEval);
  lua_createtable(L, kSLGPrmMax, 0);
  // Leaves the new array on top of the stack for the lua_setfield that follows, which pops it. Lua
  // arrays start at 1, hence j + 1.
  auto intArray = [L](const int32_t* v, int n) {
    lua_createtable(L, n, 0);
    for (int j = 0; j < n; ++j) {
      lua_pushinteger(L, v[j]);
      lua_rawseti(L, -2, j + 1);
    }
  };
  for (int i = 0; i < kSLGPrmMax; ++i) {
    const RecordSpec& s = specs[i];
    lua_createtable(L, 0, 10);
    lua_pushinteger(L, s.mask), lua_setfield(L, -2, "mask");
    lua_pushinteger(L, s.needBits), lua_setfield(L, -2, "need");
    lua_pushinteger(L, s.banBits), lua_setfield(L, -2, "ban");
    lua_pushinteger(L, s.dateFrom), lua_setfield(L, -2, "from");
    lua_pushinteger(L, s.dateTo), lua_setfield(L, -2, "to");
    lua_pushinteger(L, s.range[0]), lua_setfield(L, -2, "lo");
    lua_pushinteger(L, s.range[2]), lua_setfield(L, -2, "hi");
    intArray(s.statMin, 8), lua_setfield(L, -2, "min");
    intArray(s.statMax, 8), lua_setfield(L, -2, "max");
    intArray(s.weights, 8), lua_setfield(L, -2, "w");
    lua_rawseti(L, -2, i + 1);
  }
  lua_createtable(L, 0, 6);
  lua_pushinteger(L, 0x3), lua_setfield(L, -2, "state");
  lua_pushinteger(L, 0x7), lua_setfield(L, -2, "mode");
  lua_pushinteger(L, 2005), lua_setfield(L, -2, "year");
  lua_pushinteger(L, 6), lua_setfield(L, -2, "month");
  lua_pushinteger(L, 15), lua_setfield(L, -2, "day");
  int32_t stats[8];
  // These must stay equal to the values DefineRecords puts in the registers, or the two
  // "available" counters no longer compare the same test.
  for (int j = 0; j < 8; ++j) stats[j] = 40 + 17 * j;
  intArray(stats, 8), lua_setfield(L, -2, "stats");
  lua_call(L, 2, 1);  // the evaluation function
  int64_t available = 0;
  for (auto _ : state) {
    // lua_call consumes the function it calls, so a copy is pushed; popping the result then leaves
    // the original on top for the next pass.
    lua_pushvalue(L, -1);
    lua_call(L, 0, 1);
    available = lua_tointeger(L, -1);
    lua_pop(L, 1);
  }
  state.counters["available"] = static_cast<double>(available);
  state.SetItemsProcessed(state.iterations() * kSLGPrmMax);
  lua_close(L);
}
BENCHMARK(BM_RecordsEvaluate_Lua);
#endif

}  // namespace

BENCHMARK(BM_PlanDaysYear);
BENCHMARK(BM_PlanDaysYear_Chrono);
BENCHMARK(BM_PlanBuildYear);
BENCHMARK(BM_RecordsEvaluate);
BENCHMARK(BM_RecordsFullPass);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(RatioTime::kCpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times;
  std::printf("\nprocessor time, ours / reference (below 1.0: ours is faster)\n");
  // A ratio is printed only when both of its runs took place: a filter can leave one out, and the
  // Lua run exists only in builds with Lua.
  if (t.count("BM_PlanDaysYear") && t.count("BM_PlanDaysYear_Chrono"))
    std::printf("  a year of plan days / the same over std::chrono   %6.2f\n",
                t.at("BM_PlanDaysYear") / t.at("BM_PlanDaysYear_Chrono"));
  if (t.count("BM_RecordsEvaluate") && t.count("BM_RecordsEvaluate_Lua"))
    std::printf("  1024 records evaluated / the same in Lua          %6.2f\n",
                t.at("BM_RecordsEvaluate") / t.at("BM_RecordsEvaluate_Lua"));
  benchmark::Shutdown();
  return 0;
}
