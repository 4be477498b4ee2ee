// The page window's timed side: the entry transition of a page, and the
// stepping of the object windows' show and hide transitions and of their
// move and size animations, every window one step per 10 ms tick.
#include <algorithm>

#include "model/Plate.h"
#include "objects/CWObject.h"
#include "runtime/PageRenderer.h"
#include "runtime/RuntimeTimers.h"
#include "runtime/TransitionDraw.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"

namespace {

class SnapshotPicture : public ITransitionPicture {
 public:
  explicit SnapshotPicture(const CBmp& bmp) : bmp_(bmp) {}
  int GetWidth() const override { return bmp_.m_cx; }
  int GetHeight() const override { return bmp_.m_cy; }
  const DC* GetPictureDC() const override { return bmp_.m_pDC.get(); }

 private:
  const CBmp& bmp_;
};

constexpr int kTransitionRandom = 32;

}  // namespace

bool CWndPage::StartPageTransition(CPlate* page) {
  if (!page || page == page_) return false;
  const int type = page->GetTransitionInType();
  if (type == 0 || !IsWindow()) return false;
  // The transition starts from the old page's picture: one given back at
  // rest is composed again first.
  WakePicture();
  if (picture_.m_cx <= 0) return false;
  int32_t w = 0, h = 0;
  page->GetPageSize(&w, &h);
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
  snapshot_.Free(0);
  if (!snapshot_.Create(w, h) || !snapshot_.m_pDC) {
    // Without a picture for it the page loads without a transition.
    snapshot_.Free(0);
    return false;
  }
  const int kind = type == kTransitionRandom ? random_.Next() % 23 + 1 : type;
  const int speed = std::clamp(page->GetTransitionInSpeed(), 1, 10);
  cycle_.BeginTransition(page, kind, (11 - speed) * 50);
  transState_ = CTransition();
  // The old page stays on screen as the window shows it, without its
  // windows and timed actions; the new one is drawn at rest into the
  // snapshot.
  DeleteObjectWindows();
  for (UINT id : timerIds_) KillTimer(id);
  timerIds_.clear();
  actions_.clear();
  triggerMask_ = 0;
  RenderPageToDC(snapshot_.m_pDC.get(), this, page, w, h, 0, 0, true, false);
  if (w != width_ || h != height_) {
    // A page of another size is placed, and the view's scroll sizes set,
    // before it is revealed over what the old page leaves of its size.
    CBmp old;
    if (picture_.m_pDC) old.Copy(picture_);
    pictureState_ = 0;
    if (picture_.Create(w, h) && picture_.m_pDC) {
      picture_.m_pDC->PatBlt(0, 0, w, h, WHITENESS);
      if (old.m_pDC) old.DrawPart(picture_.m_pDC.get(), 0, 0, std::min(w, old.m_cx), std::min(h, old.m_cy), 0, 0);
    }
    width_ = w;
    height_ = h;
    PlaceInView();
    Invalidate(false);
  }
  SetTimer(kTimerPageStep, kStepMs);
  return true;
}

void CWndPage::StepPageTransition() {
  if (cycle_.State() != PageLoadState::Transition || snapshot_.m_cx <= 0) return;
  if (cycle_.AdvanceTransition()) {
    // Each step goes into the page picture, which the window shows, so that
    // a repaint mid-way shows the reveal so far.
    if (picture_.m_pDC && picture_.m_cx == snapshot_.m_cx && picture_.m_cy == snapshot_.m_cy) {
      DrawTransitionFrame(transState_, *picture_.m_pDC, 0, 0, SnapshotPicture(snapshot_), nullptr,
                          cycle_.TransitionType(), cycle_.TransitionStep(), cycle_.TransitionSteps());
      Invalidate(false);
    } else if (auto dc = GetDC()) {
      DrawTransitionFrame(transState_, *dc, 0, 0, SnapshotPicture(snapshot_), nullptr, cycle_.TransitionType(),
                          cycle_.TransitionStep(), cycle_.TransitionSteps());
      ReleaseDC(std::move(dc));
    }
    return;
  }
  CPlate* target = cycle_.Target();
  EndPageTransition();
  LoadPage(target);
}

void CWndPage::EndPageTransition() {
  KillTimer(kTimerPageStep);
  snapshot_.Free(0);
}

// ---- Object show and hide transitions ----

void CWndPage::StartShowHideTransition(bool show, CWndObject* window) {
  if (!window || std::find(windows_.begin(), windows_.end(), window) == windows_.end()) return;
  const bool wasIdle = showing_.empty() && hiding_.empty();
  // A running move or resize ends at its target first.
  if (auto it = std::find(moving_.begin(), moving_.end(), window); it != moving_.end()) {
    window->StepMove(true);
    moving_.erase(it);
  }
  if (auto it = std::find(sizing_.begin(), sizing_.end(), window); it != sizing_.end()) {
    window->StepResize(true);
    sizing_.erase(it);
  }
  std::vector<CWndObject*>& mine = show ? showing_ : hiding_;
  std::vector<CWndObject*>& other = show ? hiding_ : showing_;
  if (auto it = std::find(other.begin(), other.end(), window); it != other.end()) {
    other.erase(it);
    window->StepTransition(!show, true);
  }
  if (std::find(mine.begin(), mine.end(), window) == mine.end()) {
    window->PrepareTransition(show);
    // Without a transition the window is shown or hidden at once.
    if (window->GetRunningTransition() == 0) {
      window->StepTransition(show, true);
      return;
    }
    mine.push_back(window);
  }
  // A running page transition has the step timer going already.
  if (wasIdle && cycle_.State() != PageLoadState::Transition) SetTimer(kTimerPageStep, kStepMs);
}

void CWndPage::StepShowHide(bool show) {
  std::vector<CWndObject*>& list = show ? showing_ : hiding_;
  for (CWndObject* w : std::vector<CWndObject*>(list)) {
    auto it = std::find(list.begin(), list.end(), w);
    if (it == list.end()) continue;  // left the list during this tick
    if (!w->StepTransition(show, false)) {
      it = std::find(list.begin(), list.end(), w);
      if (it != list.end()) list.erase(it);
    }
  }
}

void CWndPage::ForgetAnimation(CWndObject* window) {
  for (auto* list : {&showing_, &hiding_, &moving_, &sizing_})
    list->erase(std::remove(list->begin(), list->end(), window), list->end());
}

void CWndPage::OnStepTimer() {
  const bool wasHiding = !hiding_.empty();
  if (!showing_.empty()) StepShowHide(true);
  if (!hiding_.empty()) StepShowHide(false);
  if (wasHiding && hiding_.empty()) ExitWorkDone();
  if (cycle_.State() == PageLoadState::Transition) StepPageTransition();
  if (showing_.empty() && hiding_.empty() && cycle_.State() != PageLoadState::Transition) KillTimer(kTimerPageStep);
}

// ---- Move and size animations ----

int CWndPage::StartMoveObject(CBaseObject* object, int x, int y, int speed, int effect) {
  CWndObject* w = FindObjectWindow(object);
  if (!w) return 0;
  if (std::find(moving_.begin(), moving_.end(), w) != moving_.end()) {
    w->StepMove(true);
    ForgetAnimation(w);
  }
  if (!w->StartMove(x, y, speed, effect)) return 0;
  const bool wasIdle = moving_.empty() && sizing_.empty();
  moving_.push_back(w);
  if (wasIdle) SetTimer(kTimerPageMoveSize, kStepMs);
  return 1;
}

int CWndPage::StartSizeObject(CBaseObject* object, int width, int height, int speed, int effect) {
  CWndObject* w = FindObjectWindow(object);
  if (!w) return 0;
  if (std::find(sizing_.begin(), sizing_.end(), w) != sizing_.end()) {
    w->StepResize(true);
    ForgetAnimation(w);
  }
  if (!w->StartResize(width, height, speed, effect)) return 0;
  const bool wasIdle = moving_.empty() && sizing_.empty();
  sizing_.push_back(w);
  if (wasIdle) SetTimer(kTimerPageMoveSize, kStepMs);
  return 1;
}

void CWndPage::StepMoves() {
  for (CWndObject* w : std::vector<CWndObject*>(moving_))
    if (!w->StepMove(false)) moving_.erase(std::remove(moving_.begin(), moving_.end(), w), moving_.end());
}

void CWndPage::StepSizes() {
  for (CWndObject* w : std::vector<CWndObject*>(sizing_))
    if (!w->StepResize(false)) sizing_.erase(std::remove(sizing_.begin(), sizing_.end(), w), sizing_.end());
}

// ---- Exit work before a page change ----

void CWndPage::ExitWorkDone() {
  if (cycle_.State() == PageLoadState::Leaving && pendingExitTimers_ == 0 && hiding_.empty() && showing_.empty())
    PostPageChange();
}

bool CWndPage::StartPageExitTransitions(CBaseObject* container, int depth) {
  if (!container || depth > kMaxObjectDepth) return false;
  bool any = false;
  auto* plate = dynamic_cast<CPlate*>(container);
  if (plate && plate->m_nInherit != INHERIT_NONE && container->GetParent())
    any = StartPageExitTransitions(container->GetParent(), depth + 1);
  for (CBaseObject* child : container->GetChildren()) any = StartExitTransitions(child, depth + 1) || any;
  return any;
}

bool CWndPage::StartExitTransitions(CBaseObject* object, int depth) {
  if (!object || depth > kMaxObjectDepth) return false;
  const ObjectTypeTag tag = object->GetType();
  if (tag == TAG_CWOB) {
    auto* cw = dynamic_cast<CCWObject*>(object);
    return cw && cw->GetTransitionType(false) != 0 && StartObjectExit(cw);
  }
  if (tag != TAG_FORM && tag != TAG_RGRP && tag != TAG_OGRP && tag != TAG_OQST) return false;
  bool any = false;
  for (CBaseObject* child : object->GetChildren()) any = StartExitTransitions(child, depth + 1) || any;
  return any;
}

bool CWndPage::StartObjectExit(CCWObject* object) {
  CWndObject* w = FindObjectWindow(object);
  if (!w || !(w->GetState() & OBJSTATE_SHOWN)) return false;
  w->ClearShownState();
  const int delay = object->GetTransitionDelay(false);
  if (delay > 0 && IsTitleTimerId(object->GetId())) {
    ArmTimer(UINT(object->GetId()), UINT(std::min(delay, 1000000)) * 100);
    ++pendingExitTimers_;
  } else {
    StartShowHideTransition(false, w);
  }
  return true;
}
