// Where a page window is in loading a page, the page a change goes to, and
// the entry transition's progress. Every change of state is checked against
// a table of allowed changes: a change not in it stops a debug build with a
// message that names both states (a release build goes on).
#pragma once

#include "actions/PageChange.h"

class CPlate;

// NoPage: none shown (none asked for, or the load stopped). Shown: the page
// is shown. Leaving: the old page's exit work (stored answers' feedback, hide
// actions, out transitions) runs before the change. Left: that work is done
// and the change goes on. Transition: the new page's entry transition runs
// over the old page. Building: the new page's windows are made (the page
// picture is not composed meanwhile).
enum class PageLoadState { NoPage, Shown, Leaving, Left, Transition, Building };

// The page window's side of a page change: what the cycle asks, and the
// phases it has the window run.
class PageLoadSteps {
 public:
  virtual ~PageLoadSteps() = default;
  // `page` is shown already, with its picture (made or at rest).
  virtual bool IsShowing(const CPlate* page) const = 0;
  // `page` is another page than the one shown, with more objects than a
  // page may have.
  virtual bool IsCrowded(CPlate* page) const = 0;
  // Going to `page` leaves a test that draws questions and was not
  // submitted yet.
  virtual bool MustSubmitTestFirst(CPlate* page) const = 0;
  // Going to `page` leaves a test that wants every question answered while
  // one is not.
  virtual bool MissesRequiredAnswers(CPlate* page) const = 0;

  virtual void ScrollViewToTop() = 0;
  virtual void RefuseCrowdedPage() = 0;
  virtual void PostTestSubmit() = 0;
  virtual void ShowMissingAnswersMessage() = 0;
  virtual void CancelDrag() = 0;
  // Leaves the page shown for `page`; true when the change waits for its
  // exit work (the window moves the cycle to Leaving).
  virtual bool LeavePage(CPlate* page, bool storeAnswers) = 0;
  // Starts the entry transition of `page` (another page than the one
  // shown); false when the page loads at once.
  virtual bool StartPageTransition(CPlate* page) = 0;
  virtual void EndPageTransition() = 0;
  virtual void LoadPage(CPlate* page) = 0;
};

class PageLoadCycle {
 public:
  // A page change asked for `page`: the phases run in their order, each
  // able to stop the change or make it wait.
  void Request(CPlate* page, PageChange change, PageLoadSteps& steps);

  PageLoadState State() const { return state_; }
  // Moves to `next`; a change the table does not allow stops a debug build.
  void MoveTo(PageLoadState next);
  static bool IsAllowed(PageLoadState from, PageLoadState to);
  static const char* Name(PageLoadState state);

  // The page a change goes to while leaving or in its entry transition.
  CPlate* Target() const { return target_; }
  void SetTarget(CPlate* page) { target_ = page; }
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
