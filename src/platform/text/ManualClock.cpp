/*
 * Keeps ticks apart from the time of day; Advance moves both, while SetNow changes only the time.
 */
#include "platform/text/ManualClock.h"

#include <ctime>

void ManualClock::Advance(uint32_t ms) {
  ticks_ += ms;
  // From ms_ 900, advancing by 250 makes 1150: one second is carried and 150 remain.
  int64_t total = int64_t(ms_) + ms;
  now_ += total / 1000;
  ms_ = int(total % 1000);
}

void ManualClock::SetNow(int64_t seconds, int milliseconds) {
  now_ = seconds;
  ms_ = milliseconds;
}

LocalTime ManualClock::LocalNow() {
  LocalTime t = ToLocal(now_);
  t.milliseconds = ms_;
  return t;
}

LocalTime ManualClock::ToLocal(int64_t seconds) {
  std::tm tm{};
  time_t secs = time_t(seconds + offset_);
  if (!gmtime_r(&secs, &tm)) return LocalTime{};
  return LocalTimeFromTm(tm, 0);
}
