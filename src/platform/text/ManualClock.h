// A clock that moves only when told to, for tests. Local time is taken as UTC
// shifted by a fixed offset, so results do not depend on the machine's zone.
#pragma once
#include "platform/text/Clock.h"

class ManualClock : public Clock {
 public:
  explicit ManualClock(int64_t now = 0, uint32_t ticks = 0) : now_(now), ticks_(ticks) {}

  // Moves ticks and time forward by `ms` milliseconds.
  void Advance(uint32_t ms);
  void SetNow(int64_t seconds, int milliseconds = 0);
  void SetTicks(uint32_t ticks) { ticks_ = ticks; }
  // Offset of local time from UTC, in seconds.
  void SetUtcOffset(int seconds) { offset_ = seconds; }

  uint32_t TickCount() override { return ticks_; }
  int64_t Now() override { return now_; }
  LocalTime LocalNow() override;
  LocalTime ToLocal(int64_t seconds) override;

 private:
  int64_t now_;
  int ms_ = 0;
  uint32_t ticks_;
  int offset_ = 0;
};
