// The goals the title load benchmarks check after the run, gathered from
// both of the program's files: each benchmark's time ratio, and where it has
// them its peak heap ratio and memory in use against their limits (0: none).
#pragma once
#include <string>
#include <vector>

struct LoadVerdict {
  std::string name;
  const char* clock;  // what the time ratio measures
  double cpuRatio, cpuGoal, memRatio, memGoal, inUseRatio, inUseGoal;
};

inline std::vector<LoadVerdict>& LoadVerdicts() {
  static std::vector<LoadVerdict> verdicts;
  return verdicts;
}
