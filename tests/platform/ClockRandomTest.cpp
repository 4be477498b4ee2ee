/*
 * Checks that the random generator repeats its sequence for a given seed, and that the
 * process-wide clock can be swapped. A manual clock is installed through SetClock, moved by hand
 * and read back through GetClock. The system clock is checked only by loose bounds.
 */
#include <gtest/gtest.h>

#include "platform/text/Clock.h"
#include "platform/text/ManualClock.h"
#include "platform/text/Random15.h"

namespace {

TEST(Random15, ClassicSequenceAndIndependentInstances) {
  Random15 a;  // seed 1, as the C run time starts
  const int want[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int w : want) EXPECT_EQ(a.Next(), w);
  Random15 b(12345), c(12345);
  for (int i = 0; i < 1000; ++i) {
    int v = b.Next();
    ASSERT_EQ(v, c.Next());
    ASSERT_GE(v, 0);
    ASSERT_LE(v, Random15::kMax);
  }
  a.Seed(1);
  EXPECT_EQ(a.Next(), 41);
}

TEST(Clock, ManualClockCanReplaceTheSystemClock) {
  ManualClock manual(951827696, 0xFFFFFF00u);  // 2000-02-29 12:34:56 UTC
  SetClock(&manual);
  EXPECT_EQ(&GetClock(), &manual);
  manual.Advance(1500);
  // The start is 0x100 below the wrap, so 1500 ms leaves 1244.
  EXPECT_EQ(GetClock().TickCount(), 0x5DCu - 0x100u);  // ticks wrap at 32 bits
  EXPECT_EQ(GetClock().Now(), 951827697);
  LocalTime want{2000, 2, 2, 29, 12, 34, 57, 500};
  EXPECT_EQ(GetClock().LocalNow(), want);
  manual.SetUtcOffset(12 * 3600);
  // Twelve hours more crosses midnight into 1 March, a Wednesday (3). Now holds whole seconds, so
  // the 500 ms are gone.
  LocalTime shifted{2000, 3, 3, 1, 0, 34, 57, 0};
  EXPECT_EQ(GetClock().ToLocal(GetClock().Now()), shifted);
  // The manual clock lives on this stack frame, so it must be uninstalled before the test returns.
  SetClock(nullptr);
  EXPECT_NE(&GetClock(), &manual);
}

TEST(Clock, SystemClockAgreesWithItself) {
  Clock& c = GetClock();
  uint32_t t1 = c.TickCount();
  LocalTime now = c.LocalNow();
  LocalTime fromNow = c.ToLocal(c.Now());
  EXPECT_GE(now.year, 2020);
  EXPECT_EQ(now.year, fromNow.year);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_LT(now.milliseconds, 1000);
  EXPECT_LE(uint32_t(c.TickCount() - t1), 10000u);
}

}  // namespace
