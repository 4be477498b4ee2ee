// An array of unsigned 32-bit values that can be sorted in ascending order.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

class CSortDWordArray : public std::vector<uint32_t> {
 public:
  // Bubble sort: passes until one makes no swap.
  void Sort() {
    bool swapped = true;
    while (swapped) {
      swapped = false;
      for (size_t i = 1; i < size(); ++i) {
        if ((*this)[i - 1] > (*this)[i]) {
          std::swap((*this)[i - 1], (*this)[i]);
          swapped = true;
        }
      }
    }
  }
};
