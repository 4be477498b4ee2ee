// The goals a benchmark checks after its run. Each goal is printed with what
// was measured; a missed goal, a measure that is missing and a failed run
// print "GOAL MISSED" at the end, and the program exits non-zero.
#pragma once
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class Goals {
 public:
  // `value` at most `limit` (`unit` after both: "x" for ratios, " ms").
  bool AtMost(const std::string& label, double value, double limit, const char* unit = "x") {
    const bool met = std::isfinite(value) && value <= limit;
    std::printf("%-60s %9.2f%s (goal <= %.2f%s)%s\n", label.c_str(), value, unit, limit, unit, met ? "" : "  MISSED");
    missed_ |= !met;
    return met;
  }
  // `ours` / `peer` at most `limit`; a side that was not measured (not
  // positive) misses.
  bool RatioAtMost(const std::string& label, double ours, double peer, double limit) {
    if (!(ours > 0) || !(peer > 0)) {
      Missing(label);
      return false;
    }
    return AtMost(label, ours / peer, limit);
  }
  // A measure the goals needed was not taken.
  void Missing(const std::string& label) {
    std::printf("%-60s not measured  MISSED\n", label.c_str());
    missed_ = true;
  }
  void Failed(const std::string& why) {
    std::printf("failed: %s\n", why.c_str());
    missed_ = true;
  }
  bool Missed() const { return missed_; }
  // Prints the verdict; the program's exit status.
  int Finish() const {
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
      std::printf("load average %.2f %.2f %.2f on %ld processors\n", load[0], load[1], load[2],
                  sysconf(_SC_NPROCESSORS_ONLN));
    std::printf(missed_ ? "GOAL MISSED\n" : "every goal met\n");
    return missed_ ? 1 : 0;
  }

 private:
  bool missed_ = false;
};

// Google Benchmark's arguments with the repetitions of all benchmarks run in
// an interleaved order (so that both sides of a comparison see the same
// load), unless the command line chooses otherwise. Keeps the strings.
class InterleavedArgs {
 public:
  InterleavedArgs(int argc, char** argv) {
    bool chosen = false;
    for (int i = 0; i < argc; ++i) {
      strings_.emplace_back(argv[i]);
      chosen |= std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    }
    if (!chosen) strings_.insert(strings_.begin() + (argc > 0 ? 1 : 0), "--benchmark_enable_random_interleaving=true");
    for (std::string& s : strings_) pointers_.push_back(s.data());
    count_ = int(pointers_.size());
    pointers_.push_back(nullptr);
  }
  int* argc() { return &count_; }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
  int count_ = 0;
};
