#include "runtime/PageLoadCycle.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

using S = PageLoadState;

struct Change {
  S from;
  S to;
};

// Every change a page load makes.
constexpr Change kAllowed[] = {
    // A load starts from nothing shown: reset (again), built, or entered by
    // a transition over what the window still shows.
    {S::NoPage, S::NoPage},
    {S::NoPage, S::Building},
    {S::NoPage, S::Transition},
    // A page shown is left, covered by the next page's entry transition, or
    // reset for the next load.
    {S::Shown, S::Leaving},
    {S::Shown, S::Transition},
    {S::Shown, S::NoPage},
    // The exit work ends when the waiting change goes on.
    {S::Leaving, S::Left},
    // A page left is left again (another forced change), or the change goes
    // on as from a page shown.
    {S::Left, S::Leaving},
    {S::Left, S::Transition},
    {S::Left, S::NoPage},
    // The transition ends in the load of its page (or of a later one).
    {S::Transition, S::NoPage},
    // Built, or memory ran out while building.
    {S::Building, S::Shown},
    {S::Building, S::NoPage},
};

}  // namespace

bool PageLoadCycle::IsAllowed(PageLoadState from, PageLoadState to) {
  for (const Change& c : kAllowed)
    if (c.from == from && c.to == to) return true;
  return false;
}

const char* PageLoadCycle::Name(PageLoadState state) {
  static constexpr const char* kNames[] = {"no page", "shown", "leaving", "left", "transition", "building"};
  const auto i = static_cast<size_t>(state);
  return i < std::size(kNames) ? kNames[i] : "unknown";
}

void PageLoadCycle::MoveTo(PageLoadState next) {
#ifndef NDEBUG
  if (!IsAllowed(state_, next)) {
    std::fprintf(stderr, "page load: no change from %s to %s\n", Name(state_), Name(next));
    std::abort();
  }
#endif
  state_ = next;
}

void PageLoadCycle::Request(CPlate* page, PageChange change, PageLoadSteps& steps) {
  if (state_ == PageLoadState::Leaving) {
    // A change waiting for the old page's exit work: its end (or a forced
    // load) goes on, any other request only changes the target.
    if (page != target_ && !change.force) {
      target_ = page;
      return;
    }
    MoveTo(PageLoadState::Left);
  }
  if (!change.force && steps.IsShowing(page)) {
    steps.ScrollViewToTop();
    return;
  }
  // Refused before the page shown is left: the learner stays on it.
  if (steps.IsCrowded(page)) {
    steps.RefuseCrowdedPage();
    return;
  }
  if (!change.skipChecks && steps.MustSubmitTestFirst(page)) {
    steps.PostTestSubmit();
    return;
  }
  if (!change.skipChecks && steps.MissesRequiredAnswers(page)) {
    steps.ShowMissingAnswersMessage();
    return;
  }
  steps.CancelDrag();
  // A page in its successor's entry transition was left already.
  if (state_ != PageLoadState::Transition && steps.LeavePage(page, !change.skipChecks)) return;
  if (state_ == PageLoadState::Transition) {
    // Another page ends the transition under way at once.
    if (IsRevealing(page)) return;
    steps.EndPageTransition();
  } else if (steps.StartPageTransition(page)) {
    return;
  }
  steps.LoadPage(page);
}

void PageLoadCycle::BeginTransition(CPlate* page, int type, int steps) {
  MoveTo(PageLoadState::Transition);
  target_ = page;
  transType_ = type;
  transStep_ = 0;
  transSteps_ = steps;
}

bool PageLoadCycle::AdvanceTransition() {
  if (transStep_ <= transSteps_) ++transStep_;
  return transStep_ <= transSteps_;
}
