// The page load cycle: its table of allowed state changes (every allowed
// change can be made from a state the cycle reaches, a change outside the
// table stops a debug build with a message that names both states), and the
// order in which a page change runs the page window's phases.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "runtime/PageLoadCycle.h"

namespace {

// The states both table tests walk, listed by hand. A state added to the enum but not here is
// neither checked for reachability nor tried as the start or end of a change.
constexpr PageLoadState kStates[] = {PageLoadState::NoPage, PageLoadState::Shown,      PageLoadState::Leaving,
                                     PageLoadState::Left,   PageLoadState::Transition, PageLoadState::Building};

// The allowed changes that lead from a new cycle (no page) to each state.
std::map<PageLoadState, std::vector<PageLoadState>> PathsFromNoPage() {
  // The map also serves as the visited set. The start state goes in with an empty path, so a
  // change back to it is never queued and the search ends.
  std::map<PageLoadState, std::vector<PageLoadState>> paths{{PageLoadState::NoPage, {}}};
  // First in, first out makes this a breadth-first search, so each state gets a path with the
  // fewest changes.
  std::deque<PageLoadState> open{PageLoadState::NoPage};
  while (!open.empty()) {
    const PageLoadState from = open.front();
    open.pop_front();
    for (PageLoadState to : kStates)
      if (PageLoadCycle::IsAllowed(from, to) && !paths.count(to)) {
        // The path to a new state is the path to its predecessor plus one change: if Building was
        // reached by {Building}, a Shown found from it gets {Building, Shown}.
        paths[to] = paths[from];
        paths[to].push_back(to);
        open.push_back(to);
      }
  }
  return paths;
}

// Replays the path through MoveTo, so the state is reached only by real changes and never set
// directly. An empty path leaves the cycle as constructed. A path through Transition made this way
// has not gone through BeginTransition.
PageLoadCycle CycleIn(const std::vector<PageLoadState>& path) {
  PageLoadCycle cycle;
  for (PageLoadState s : path) cycle.MoveTo(s);
  return cycle;
}

TEST(PageLoadCycle, EveryStateIsReachedAndEveryAllowedChangeIsMade) {
  const auto paths = PathsFromNoPage();
  // Fatal on purpose: the loop below uses paths.at(), which would throw for a state without a
  // path.
  for (PageLoadState s : kStates) ASSERT_TRUE(paths.count(s)) << PageLoadCycle::Name(s) << " is never reached";
  for (PageLoadState from : kStates)
    for (PageLoadState to : kStates) {
      if (!PageLoadCycle::IsAllowed(from, to)) continue;
      // Each pair needs its own cycle, because the MoveTo under test leaves the cycle in another
      // state.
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
  // In the death test this is a pattern searched for in the dying process's error output. It holds
  // plain words only, so it matches literally, and it must follow the wording of the state names.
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

// Only asks the table and moves nothing, so the refusals are checked in release builds too, where
// the death test is skipped.
TEST(PageLoadCycle, AChangeOutsideTheTableIsRefused) {
  for (const Forbidden& f : kForbidden) EXPECT_FALSE(PageLoadCycle::IsAllowed(f.from, f.to)) << f.message;
}

TEST(PageLoadCycleDeathTest, AChangeOutsideTheTableStopsADebugBuildNamingBothStates) {
#ifdef NDEBUG
  GTEST_SKIP() << "release builds go on";
#else
  // In this style the child process starts the test binary afresh instead of going on from a fork,
  // so it has to be set before the first EXPECT_DEATH.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto paths = PathsFromNoPage();
  for (const Forbidden& f : kForbidden) {
    PageLoadCycle cycle = CycleIn(paths.at(f.from));
    // The move runs in the child process only; the parent's cycle stays in its state.
    EXPECT_DEATH(cycle.MoveTo(f.to), f.message);
  }
#endif
}

// The entry transition counts its steps to one past the last and then
// reveals no more; only its own target is revealing.
TEST(PageLoadCycle, TheEntryTransitionCountsItsSteps) {
  PageLoadCycle cycle;
  // These addresses hold no object. They serve as identities to compare, so nothing they are
  // passed to may dereference them.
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
  // With three steps, three of the five calls report more to come. The fifth call no longer
  // counts: the step stays at 4, one past the three, instead of going to 5.
  EXPECT_EQ(more, (std::array<bool, 5>{true, true, true, false, false}));
  EXPECT_EQ(cycle.TransitionStep(), 4);
  EXPECT_FALSE(cycle.IsRevealing(target));
  cycle.MoveTo(PageLoadState::NoPage);
  EXPECT_EQ(cycle.TransitionType(), 0) << "a kind only while in the transition";
}

// A page window that answers as a case says and records the phases run.
struct RecordingSteps : PageLoadSteps {
  explicit RecordingSteps(PageLoadCycle& c) : cycle(c) {}
  // The same cycle that runs the request, so a phase here can change its state in the middle of
  // the request. It must outlive this object.
  PageLoadCycle& cycle;
  // With all flags off nothing stands in the way of a change; a case turns on only what it is
  // about.
  bool showing = false, crowded = false, submitFirst = false, missing = false, waits = false, transition = false;
  std::vector<std::string> ran;

  // The questions ignore the page asked about and leave no record, so the list of phases holds
  // actions only.
  bool IsShowing(const CPlate*) const override { return showing; }
  bool IsCrowded(CPlate*) const override { return crowded; }
  bool MustSubmitTestFirst(CPlate*) const override { return submitFirst; }
  bool MissesRequiredAnswers(CPlate*) const override { return missing; }
  void ScrollViewToTop() override { ran.emplace_back("scroll to top"); }
  void RefuseCrowdedPage() override { ran.emplace_back("refuse"); }
  void PostTestSubmit() override { ran.emplace_back("submit"); }
  void ShowMissingAnswersMessage() override { ran.emplace_back("missing answers"); }
  void CancelDrag() override { ran.emplace_back("cancel drag"); }
  // The answer true means the exit work is still going on. The state moves to Leaving before the
  // return, so the request finds the cycle already waiting.
  bool LeavePage(CPlate*, bool storeAnswers) override {
    ran.emplace_back(storeAnswers ? "leave, storing answers" : "leave");
    if (waits) cycle.MoveTo(PageLoadState::Leaving);
    return waits;
  }
  bool StartPageTransition(CPlate* page) override {
    ran.emplace_back("start transition");
    // Takes the requested page as target, with kind 1 and two steps; returning true then holds
    // back the load.
    if (transition) cycle.BeginTransition(page, 1, 2);
    return transition;
  }
  void EndPageTransition() override { ran.emplace_back("end transition"); }
  // Only records and moves no state. That is why a case that loads ends in the state held before
  // the load, such as Shown or Left.
  void LoadPage(CPlate*) override { ran.emplace_back("load"); }
};

// Every request asks for page A, so a target of A means the same page again and a target of B
// means another one.
CPlate* const kPageA = reinterpret_cast<CPlate*>(uintptr_t(0x1000));
CPlate* const kPageB = reinterpret_cast<CPlate*>(uintptr_t(0x2000));

struct RequestCase {
  const char* what;
  std::vector<PageLoadState> path;  // from no page
  CPlate* target;                   // the change's target before the request
  // A plain function pointer, so the lambdas in the table cannot capture; all they need comes
  // through the argument.
  void (*answers)(RecordingSteps&);
  PageChange change;
  std::vector<std::string> ran;
  PageLoadState after;
  CPlate* targetAfter;
};

TEST(PageLoadCycle, ARequestRunsThePhasesInOrderAndStopsWhereOneSaysSo) {
  using S = PageLoadState;
  // The cases also fix which check wins. A crowded page is refused even with skipChecks, while the
  // test submission and the missing answers are passed over by it. With both of those set, only
  // the submission runs. Skipping the checks also means leaving without storing answers. In the
  // last case the end of the transition is only recorded, so the state stays Transition and the
  // target stays B.
  const RequestCase cases[] = {
      {"a page loads after leaving the one shown",
       {S::Building, S::Shown},
       nullptr,
       [](RecordingSteps&) {},
       {},
       {"cancel drag", "leave, storing answers", "start transition", "load"},
       S::Shown,
       nullptr},
      {"the page shown, not forced, only scrolls back",
       {S::Building, S::Shown},
       nullptr,
       [](RecordingSteps& s) { s.showing = true; },
       {},
       {"scroll to top"},
       S::Shown,
       nullptr},
      {"the page shown, forced, loads again",
       {S::Building, S::Shown},
       nullptr,
       [](RecordingSteps& s) { s.showing = true; },
       {.force = true},
       {"cancel drag", "leave, storing answers", "start transition", "load"},
       S::Shown,
       nullptr},
      {"a crowded page is refused before anything is left",
       {S::Building, S::Shown},
       nullptr,
       [](RecordingSteps& s) { s.crowded = true; },
       {.skipChecks = true},
       {"refuse"},
       S::Shown,
       nullptr},
      {"a test drawing questions is submitted first",
       {S::Building, S::Shown},
       nullptr,
       [](RecordingSteps& s) { s.submitFirst = s.missing = true; },
       {},
       {"submit"},
       S::Shown,
       nullptr},
      {"required answers missing keep the page",
       {S::Building, S::Shown},
       nullptr,
       [](RecordingSteps& s) { s.missing = true; },
       {},
       {"missing answers"},
       S::Shown,
       nullptr},
      {"a change the run makes skips the checks and stores no answers",
       {S::Building, S::Shown},
       nullptr,
       [](RecordingSteps& s) { s.submitFirst = s.missing = true; },
       {.skipChecks = true},
       {"cancel drag", "leave", "start transition", "load"},
       S::Shown,
       nullptr},
      {"exit work that takes time makes the change wait",
       {S::Building, S::Shown},
       nullptr,
       [](RecordingSteps& s) { s.waits = true; },
       {},
       {"cancel drag", "leave, storing answers"},
       S::Leaving,
       nullptr},
      {"an entry transition holds the load",
       {S::Building, S::Shown},
       nullptr,
       [](RecordingSteps& s) { s.transition = true; },
       {},
       {"cancel drag", "leave, storing answers", "start transition"},
       S::Transition,
       kPageA},
      {"while leaving, another page only changes the target",
       {S::Building, S::Shown, S::Leaving},
       kPageB,
       [](RecordingSteps&) {},
       {},
       {},
       S::Leaving,
       kPageA},
      {"while leaving, the target ends the wait",
       {S::Building, S::Shown, S::Leaving},
       kPageA,
       [](RecordingSteps&) {},
       {.skipChecks = true},
       {"cancel drag", "leave", "start transition", "load"},
       S::Left,
       kPageA},
      {"while leaving, a forced change to another page goes on",
       {S::Building, S::Shown, S::Leaving},
       kPageB,
       [](RecordingSteps&) {},
       {.force = true},
       {"cancel drag", "leave, storing answers", "start transition", "load"},
       S::Left,
       kPageB},
      {"the transition's own page again waits for it",
       {S::Building, S::Shown, S::Transition},
       kPageA,
       [](RecordingSteps&) {},
       {.force = true, .skipChecks = true},
       {"cancel drag"},
       S::Transition,
       kPageA},
      {"another page ends the transition and loads at once",
       {S::Building, S::Shown, S::Transition},
       kPageB,
       [](RecordingSteps&) {},
       {},
       {"cancel drag", "end transition", "load"},
       S::Transition,
       kPageB},
  };
  for (const RequestCase& c : cases) {
    PageLoadCycle cycle;
    for (S s : c.path) {
      // A transition needs its target and steps, which MoveTo does not take.
      if (s == S::Transition) cycle.BeginTransition(c.target, 1, 2);
      else cycle.MoveTo(s);
    }
    // Set after the path is replayed, so the request meets the case's target whatever the changes
    // before it did.
    cycle.SetTarget(c.target);
    RecordingSteps steps(cycle);
    c.answers(steps);
    cycle.Request(kPageA, c.change, steps);
    // Compares the whole list, so an extra phase or a wrong order fails as well as a missing one.
    EXPECT_EQ(steps.ran, c.ran) << c.what;
    EXPECT_EQ(cycle.State(), c.after) << c.what;
    EXPECT_EQ(cycle.Target(), c.targetAfter) << c.what;
  }
}

}  // namespace
