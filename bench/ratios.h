// The main of a benchmark program whose steps come in pairs: after the usual table it prints,
// for each pair, the step's CPU time over its baseline's (the bare work of the same step on the
// same data), one line a pair and argument set. A pair names the step and the baseline without
// arguments; "BM_Step/1000/0" pairs with "BM_Baseline/1000/0". A pair marked `wall` compares
// wall-clock times (a step that waits on another process, such as a server on the network).
// With --benchmark_repetitions=N each side's time is the median of its N runs, which a shared
// machine's bursts of other work move less than a single run.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace yz::bench {

struct Pair {
  std::string step, bare;
  bool wall = false;
};
using Pairs = std::vector<Pair>;

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(Pairs pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      double toNs = benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                    benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (r.run_type == Run::RT_Iteration) {
        cpuRuns_[r.benchmark_name()].push_back(r.GetAdjustedCPUTime() * toNs);
        wallRuns_[r.benchmark_name()].push_back(r.GetAdjustedRealTime() * toNs);
      } else if (r.aggregate_name == "median") {
        // only the aggregates are reported (--benchmark_report_aggregates_only)
        cpuRuns_[r.run_name.str()] = {r.GetAdjustedCPUTime() * toNs};
        wallRuns_[r.run_name.str()] = {r.GetAdjustedRealTime() * toNs};
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    auto medians = [](std::map<std::string, std::vector<double>>& runs) {
      std::map<std::string, double> out;
      for (auto& [name, v] : runs) {
        std::sort(v.begin(), v.end());
        out[name] = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
      }
      return out;
    };
    const std::map<std::string, double> cpu = medians(cpuRuns_), wall = medians(wallRuns_);
    std::printf("\n%-58s %12s %12s %8s\n", "step over its bare work (CPU time; wall: wall-clock)", "step", "bare",
                "ratio");
    for (const auto& [step, bare, isWall] : pairs_) {
      const auto& times = isWall ? wall : cpu;
      for (const auto& [name, ns] : times) {
        if (name.compare(0, step.size(), step) != 0 || (name.size() > step.size() && name[step.size()] != '/'))
          continue;
        std::string args = name.substr(step.size());
        const std::string realTime = "/real_time";  // the name's mark of a wall-clock benchmark
        if (args.size() >= realTime.size() && args.compare(args.size() - realTime.size(), realTime.size(), realTime) == 0)
          args.resize(args.size() - realTime.size());
        auto b = times.find(bare + args);
        if (b == times.end()) b = times.find(bare + args + realTime);
        if (b == times.end() || b->second <= 0) continue;
        std::printf("%-58s %10.1fus %10.1fus %7.2fx\n", (name + (isWall ? " over " + bare + " (wall)" : "")).c_str(), ns / 1000,
                    b->second / 1000, ns / b->second);
      }
    }
    std::fflush(stdout);
  }

 private:
  Pairs pairs_;
  // benchmark name -> CPU and wall-clock nanoseconds per iteration, one entry per repetition
  std::map<std::string, std::vector<double>> cpuRuns_, wallRuns_;
};

inline int RunWithRatios(int argc, char** argv, Pairs pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace yz::bench

// Defines main for a benchmark program with its pairs: YZ_BENCH_MAIN({"BM_Step", "BM_Bare"}, ...)
#define YZ_BENCH_MAIN(...) \
  int main(int argc, char** argv) { return yz::bench::RunWithRatios(argc, argv, {__VA_ARGS__}); }
