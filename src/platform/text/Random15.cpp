/*
 * Advances the 32-bit state with wrapping unsigned arithmetic, then returns bits 16 to 30.
 */
#include "platform/text/Random15.h"

int Random15::Next() {
  state_ = state_ * 214013u + 2531011u;
  return int((state_ >> 16) & 0x7FFF);
}
