// The console reporter the benchmarks end with: it prints as usual and keeps
// each benchmark's time per iteration (the median when repetitions were
// asked for), so that main can print ours / reference ratios afterwards.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

enum class RatioTime { kReal, kCpu };

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // kCpu keeps processor time (other work on the machine does not count);
  // inNanoseconds converts every time out of its benchmark's unit.
  explicit RatioReporter(RatioTime kind = RatioTime::kReal, bool inNanoseconds = false)
      : kind_(kind), inNanoseconds_(inNanoseconds) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      std::string name = r.benchmark_name();
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name != "median") continue;
        name = name.substr(0, name.size() - std::string("_median").size());
        medians[name] = true;
      } else if (medians.count(name)) {
        continue;
      }
      double t = kind_ == RatioTime::kCpu ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
      if (inNanoseconds_) t *= Nanoseconds(r.time_unit);
      times[name] = t;
    }
  }
  std::map<std::string, double> times;
  std::map<std::string, bool> medians;

 private:
  static double Nanoseconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }
  RatioTime kind_;
  bool inNanoseconds_;
};
