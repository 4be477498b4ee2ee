// Time as the program sees it: a millisecond tick count, the current time and
// local calendar time. Everything reads it through GetClock(), so tests can
// install a clock of their own (see ManualClock).
#pragma once
#include <cstdint>
#include <ctime>

// Local calendar time, field for field as the system's time record.
struct LocalTime {
  int year = 1970;
  int month = 1;      // 1 .. 12
  int dayOfWeek = 4;  // 0 = Sunday
  int day = 1;        // 1 .. 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int milliseconds = 0;
  bool operator==(const LocalTime&) const = default;
};

// The calendar fields of a broken-down time, with `ms` milliseconds.
LocalTime LocalTimeFromTm(const std::tm& tm, int ms);

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, wrapping at 32 bits.
  virtual uint32_t TickCount() = 0;
  // Seconds since 1970-01-01 00:00 UTC.
  virtual int64_t Now() = 0;
  // The current local time, to the millisecond.
  virtual LocalTime LocalNow() = 0;
  // Local time of a moment given in seconds since 1970 (milliseconds 0).
  virtual LocalTime ToLocal(int64_t seconds) = 0;
};

// The clock of the machine (monotonic ticks, the time zone of the process).
class SystemClock : public Clock {
 public:
  uint32_t TickCount() override;
  int64_t Now() override;
  LocalTime LocalNow() override;
  LocalTime ToLocal(int64_t seconds) override;
};

// The clock in use: the system clock unless another was installed.
Clock& GetClock();
// Installs `clock` (not owned; it must outlive its use); nullptr restores the
// system clock.
void SetClock(Clock* clock);
