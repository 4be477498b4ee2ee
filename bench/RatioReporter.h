// Console reporter that keeps every repetition's time by benchmark name, for
// the ratios printed after the run, and notes whether any run failed.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  enum class Clock { Real, Cpu };
  explicit RatioReporter(Clock clock = Clock::Real) : clock_(clock) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) failed = true;
      else if (r.run_type == Run::RT_Iteration)
        times[r.benchmark_name()].push_back(clock_ == Clock::Cpu ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::vector<double>> times;
  bool failed = false;

  // The times of benchmark `name`, its options ("/repeats:5" and the like)
  // left out; null when it did not run.
  const std::vector<double>* Find(const std::string& name) const {
    for (auto it = times.lower_bound(name); it != times.end() && it->first.compare(0, name.size(), name) == 0; ++it)
      if (it->first.size() == name.size() || it->first[name.size()] == '/') return &it->second;
    return nullptr;
  }
  // Their median, or -1.
  double MedianOf(const std::string& name) const;

 private:
  Clock clock_;
};

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double RatioReporter::MedianOf(const std::string& name) const {
  const std::vector<double>* t = Find(name);
  return t && !t->empty() ? Median(*t) : -1;
}
