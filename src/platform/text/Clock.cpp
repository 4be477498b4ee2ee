/*
 * Supplies the system's time and the process-wide choice of clock. GetClock reads an atomic
 * pointer on each call, so SetClock takes effect from the next call on, but a reference obtained
 * earlier still leads to the old clock.
 */
#include "platform/text/Clock.h"

#include <atomic>
#include <ctime>

LocalTime LocalTimeFromTm(const std::tm& tm, int ms) {
  LocalTime t;
  // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.dayOfWeek = tm.tm_wday;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.milliseconds = ms;
  return t;
}

namespace {

std::atomic<Clock*> g_clock{nullptr};

}  // namespace

uint32_t SystemClock::TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The cast keeps the low 32 bits, which wrap after about 49.7 days.
  return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

int64_t SystemClock::Now() { return int64_t(std::time(nullptr)); }

LocalTime SystemClock::LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &tm);
  return LocalTimeFromTm(tm, int(ts.tv_nsec / 1000000));
}

LocalTime SystemClock::ToLocal(int64_t seconds) {
  std::tm tm{};
  time_t secs = time_t(seconds);
  if (!localtime_r(&secs, &tm)) return LocalTime{};
  return LocalTimeFromTm(tm, 0);
}

Clock& GetClock() {
  static SystemClock system;
  Clock* c = g_clock.load();
  return c ? *c : system;
}

void SetClock(Clock* clock) { g_clock.store(clock); }
