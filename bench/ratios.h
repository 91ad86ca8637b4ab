// The main of a benchmark program whose steps come in pairs: after the usual table it prints,
// for each pair, the step's CPU time over its baseline's (the bare work of the same step on the
// same data), one line a pair and argument set. A pair names the step and the baseline without
// arguments; "BM_Step/1000/0" pairs with "BM_Baseline/1000/0". A pair marked `wall` compares
// wall-clock times (a step that waits on another process, such as a server on the network).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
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
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
        double toNs = benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                      benchmark::GetTimeUnitMultiplier(r.time_unit);
        cpu_[r.benchmark_name()] = r.GetAdjustedCPUTime() * toNs;
        wall_[r.benchmark_name()] = r.GetAdjustedRealTime() * toNs;
      }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-58s %12s %12s %8s\n", "step over its bare work (CPU time; wall: wall-clock)", "step", "bare",
                "ratio");
    for (const auto& [step, bare, wall] : pairs_) {
      const auto& times = wall ? wall_ : cpu_;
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
        std::printf("%-58s %10.1fus %10.1fus %7.2fx\n", (name + (wall ? " over " + bare + " (wall)" : "")).c_str(), ns / 1000,
                    b->second / 1000, ns / b->second);
      }
    }
    std::fflush(stdout);
  }

 private:
  Pairs pairs_;
  std::map<std::string, double> cpu_;   // benchmark name -> CPU nanoseconds per iteration
  std::map<std::string, double> wall_;  // benchmark name -> wall-clock nanoseconds per iteration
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
