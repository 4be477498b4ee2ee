// The page load cycle's table of allowed state changes: every allowed change
// can be made from a state the cycle reaches, and a change outside the table
// stops a debug build with a message that names both states.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "runtime/PageLoadCycle.h"

namespace {

constexpr PageLoadState kStates[] = {PageLoadState::NoPage, PageLoadState::Shown,      PageLoadState::Leaving,
                                     PageLoadState::Left,   PageLoadState::Transition, PageLoadState::Building};

// The allowed changes that lead from a new cycle (no page) to each state.
std::map<PageLoadState, std::vector<PageLoadState>> PathsFromNoPage() {
  std::map<PageLoadState, std::vector<PageLoadState>> paths{{PageLoadState::NoPage, {}}};
  std::deque<PageLoadState> open{PageLoadState::NoPage};
  while (!open.empty()) {
    const PageLoadState from = open.front();
    open.pop_front();
    for (PageLoadState to : kStates)
      if (PageLoadCycle::IsAllowed(from, to) && !paths.count(to)) {
        paths[to] = paths[from];
        paths[to].push_back(to);
        open.push_back(to);
      }
  }
  return paths;
}

PageLoadCycle CycleIn(const std::vector<PageLoadState>& path) {
  PageLoadCycle cycle;
  for (PageLoadState s : path) cycle.MoveTo(s);
  return cycle;
}

TEST(PageLoadCycle, EveryStateIsReachedAndEveryAllowedChangeIsMade) {
  const auto paths = PathsFromNoPage();
  for (PageLoadState s : kStates) ASSERT_TRUE(paths.count(s)) << PageLoadCycle::Name(s) << " is never reached";
  for (PageLoadState from : kStates)
    for (PageLoadState to : kStates) {
      if (!PageLoadCycle::IsAllowed(from, to)) continue;
      PageLoadCycle cycle = CycleIn(paths.at(from));
      ASSERT_EQ(cycle.State(), from);
      cycle.MoveTo(to);
      EXPECT_EQ(cycle.State(), to) << PageLoadCycle::Name(from) << " to " << PageLoadCycle::Name(to);
    }
}

// Changes a page load never makes: a page shown built again without a reset,
// the exit work's end taken for a page shown, a transition left as for exit
// work, a page shown while still building skipped, a wait ended that never
// began.
struct Forbidden {
  PageLoadState from;
  PageLoadState to;
  const char* message;
};

const Forbidden kForbidden[] = {
    {PageLoadState::Shown, PageLoadState::Building, "no change from shown to building"},
    {PageLoadState::Leaving, PageLoadState::Shown, "no change from leaving to shown"},
    {PageLoadState::Transition, PageLoadState::Leaving, "no change from transition to leaving"},
    {PageLoadState::Building, PageLoadState::Leaving, "no change from building to leaving"},
    {PageLoadState::NoPage, PageLoadState::Left, "no change from no page to left"},
    {PageLoadState::Shown, PageLoadState::Left, "no change from shown to left"},
};

TEST(PageLoadCycle, AChangeOutsideTheTableIsRefused) {
  for (const Forbidden& f : kForbidden) EXPECT_FALSE(PageLoadCycle::IsAllowed(f.from, f.to)) << f.message;
}

TEST(PageLoadCycleDeathTest, AChangeOutsideTheTableStopsADebugBuildNamingBothStates) {
#ifdef NDEBUG
  GTEST_SKIP() << "release builds go on";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto paths = PathsFromNoPage();
  for (const Forbidden& f : kForbidden) {
    PageLoadCycle cycle = CycleIn(paths.at(f.from));
    EXPECT_DEATH(cycle.MoveTo(f.to), f.message);
  }
#endif
}

// The entry transition counts its steps to one past the last and then
// reveals no more; only its own target is revealing.
TEST(PageLoadCycle, TheEntryTransitionCountsItsSteps) {
  PageLoadCycle cycle;
  auto* target = reinterpret_cast<CPlate*>(uintptr_t(0x1000));
  auto* other = reinterpret_cast<CPlate*>(uintptr_t(0x2000));
  cycle.BeginTransition(target, 7, 3);
  EXPECT_EQ(cycle.State(), PageLoadState::Transition);
  EXPECT_EQ(cycle.TransitionType(), 7);
  EXPECT_EQ(cycle.Target(), target);
  EXPECT_TRUE(cycle.IsRevealing(target));
  EXPECT_FALSE(cycle.IsRevealing(other));
  // A braced list is evaluated in order.
  const std::array<bool, 5> more{cycle.AdvanceTransition(), cycle.AdvanceTransition(), cycle.AdvanceTransition(),
                                 cycle.AdvanceTransition(), cycle.AdvanceTransition()};
  EXPECT_EQ(more, (std::array<bool, 5>{true, true, true, false, false}));
  EXPECT_EQ(cycle.TransitionStep(), 4);
  EXPECT_FALSE(cycle.IsRevealing(target));
  cycle.MoveTo(PageLoadState::NoPage);
  EXPECT_EQ(cycle.TransitionType(), 0) << "a kind only while in the transition";
}

}  // namespace
