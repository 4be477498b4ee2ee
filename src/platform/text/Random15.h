// A seedable 15-bit pseudo-random generator (values 0 .. 32767), the linear
// congruential generator of the classic C run time. Each purpose keeps its own
// instance, so reseeding one sequence never disturbs another.
#pragma once
#include <cstdint>

class Random15 {
 public:
  static constexpr int kMax = 32767;

  explicit Random15(uint32_t seed = 1) : state_(seed) {}
  void Seed(uint32_t seed) { state_ = seed; }
  // Next value in 0 .. kMax.
  int Next();

 private:
  uint32_t state_;
};
