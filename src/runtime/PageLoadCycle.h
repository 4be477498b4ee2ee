// Where a page window is in loading a page, the page a change goes to, and
// the entry transition's progress. Every change of state is checked against
// a table of allowed changes: a change not in it stops a debug build with a
// message that names both states (a release build goes on).
#pragma once

class CPlate;

// NoPage: none shown (none asked for, or the load stopped). Shown: the page
// is shown. Leaving: the old page's exit work (stored answers' feedback, hide
// actions, out transitions) runs before the change. Left: that work is done
// and the change goes on. Transition: the new page's entry transition runs
// over the old page. Building: the new page's windows are made (the page
// picture is not composed meanwhile).
enum class PageLoadState { NoPage, Shown, Leaving, Left, Transition, Building };

class PageLoadCycle {
 public:
  PageLoadState State() const { return state_; }
  // Moves to `next`; a change the table does not allow stops a debug build.
  void MoveTo(PageLoadState next);
  static bool IsAllowed(PageLoadState from, PageLoadState to);
  static const char* Name(PageLoadState state);

  // The page a change goes to while leaving or in its entry transition.
  CPlate* Target() const { return target_; }
  void SetTarget(CPlate* page) { target_ = page; }
  // A request while leaving ends the wait when it asks for the target or is
  // forced; any other only changes the target.
  bool EndsWaiting(CPlate* page, bool force) const { return page == target_ || force; }

  // The entry transition: its kind (0 outside one), step and step count.
  void BeginTransition(CPlate* page, int type, int steps);
  int TransitionType() const { return state_ == PageLoadState::Transition ? transType_ : 0; }
  int TransitionStep() const { return transStep_; }
  int TransitionSteps() const { return transSteps_; }
  // Counts one step; true while the reveal has steps left to draw.
  bool AdvanceTransition();
  // The transition of `page` still has steps to show.
  bool IsRevealing(CPlate* page) const {
    return state_ == PageLoadState::Transition && page == target_ && transStep_ <= transSteps_;
  }

 private:
  PageLoadState state_ = PageLoadState::NoPage;
  CPlate* target_ = nullptr;
  int transType_ = 0;
  int transStep_ = 0;
  int transSteps_ = 0;
};
