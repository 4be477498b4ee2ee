// Old titles store an action's delay in seconds; one too large for
// milliseconds in 32 bits saturates instead of overflowing.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "ActionsFixture.h"

namespace {

TEST_F(ActionsTest, OldDelayTooLargeForMillisecondsSaturates) {
  struct Case {
    int32_t stored;
    int32_t delay;
  };
  const Case cases[] = {
      {std::numeric_limits<int32_t>::max() / 1000 + 1, std::numeric_limits<int32_t>::max()},
      {-889192388, std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) {
    Bytes record = BasePart(63, 2);
    record.I32(TRIGGER_TIMER).U32(4).I32(c.stored).I32(0).U32(0).U32(1000).U32(4).U32(0);
    auto* action = new CAction(&title_, nullptr, WString());
    ReadRecord(*action, record, 6);
    EXPECT_EQ(action->m_nDelay, c.delay) << c.stored;
  }
}

}  // namespace
