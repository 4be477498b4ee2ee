// How an object window comes and goes: reveal, fly, float and fade
// transitions of its show and hide, and the stepped "moveto" and "sizeto"
// animations. The page window steps every running window once per 10 ms
// tick; each step here draws or moves the window once.
#include <algorithm>
#include <climits>

#include "model/Plate.h"
#include "objects/CWObject.h"
#include "objects/GroupObject.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/text/Clock.h"
#include "platform/text/Random15.h"
#include "runtime/Easing.h"
#include "runtime/TransitionDraw.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "runtime/WndText.h"

namespace {

// Gap in pixels between the page edge and a window that has flown out, so that no part of it is
// left on the page.
constexpr int kFlyMargin = 20;
constexpr int kFloatDistance = 150;

// Reveals paint the object in place, while flies and floats move its window. Type 0 falls in none
// of the three groups, and neither do the random types 32 and 33, which ChooseTransitionType
// replaces before a type is run.
bool IsReveal(int type) { return (type >= 1 && type <= 23) || type == 34 || type == 35; }
bool IsFly(int type) { return type >= 24 && type <= 31; }
bool IsFloat(int type) { return type >= 36 && type <= 39; }

// The clamp keeps the factor between 1 and 10, so the count is at least 1 and can be divided by.
// Types 34, 3, 4 and 35 are tested ahead of the last line because they are reveals with shorter
// runs of their own. At speed 7 a fly takes (11 - 7) * 20 = 80 steps and an ordinary reveal 200.
int StepsFor(int type, int speed) {
  const int s = std::clamp(speed, 1, 10);
  if (type == 34) return 1;
  if (type == 3 || type == 4) return (11 - s) * 30;
  if (IsFly(type) || type == 35 || IsFloat(type)) return (11 - s) * 20;
  return (11 - s) * 50;
}

bool IsGroup(const CBaseObject* o) {
  const ObjectTypeTag t = o->GetType();
  return t == TAG_TRQG || t == TAG_FORM || t == TAG_OGRP || t == TAG_RGRP || t == TAG_OQST;
}

// One generator shared by all object windows. ChooseTransitionType seeds it again before it draws
// a number.
Random15& TransitionRandom() {
  static Random15 random(1);
  return random;
}

// Lends a CBmp to DrawTransitionFrame. It holds only a reference, so the bitmap must outlive it,
// and its DC is null while the bitmap has none.
class BmpPicture : public ITransitionPicture {
 public:
  explicit BmpPicture(const CBmp& bmp) : bmp_(bmp) {}
  int GetWidth() const override { return bmp_.m_cx; }
  int GetHeight() const override { return bmp_.m_cy; }
  const DC* GetPictureDC() const override { return bmp_.m_pDC.get(); }

 private:
  const CBmp& bmp_;
};

// Half the int range is the limit so that the sum or difference of two clamped values still fits
// an int: 1073741823 + 1073741824 is exactly INT_MAX.
int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); }

RECT Offset(const RECT& r, int64_t dx, int64_t dy) {
  return RECT{ClampInt(r.left + dx), ClampInt(r.top + dy), ClampInt(r.right + dx), ClampInt(r.bottom + dy)};
}

}  // namespace

// A side below 0 marks a move or resize, which shares type 31 with one of the flies. The answer
// then is whether the object has a show transition set at all, not whether one is running.
bool CWndObject::IsShowTransitionActive() const {
  if (runningType_ == 31 && runningSide_ < 0) return object_ && object_->GetTransitionType(true) != 0;
  return runningType_ != 0 && runningSide_ == 1;
}

bool CWndObject::IsHideTransitionActive() const {
  if (runningType_ == 31 && runningSide_ < 0) return object_ && object_->GetTransitionType(false) != 0;
  return runningType_ != 0 && runningSide_ == 0;
}

int CWndObject::ChooseTransitionType(bool show) {
  if (!object_) return 0;
  const int type = object_->GetTransitionType(show);
  const bool plugin = object_->IsPluginWindow();
  // The object's id is added to the clock so that objects starting in the same tick do not all
  // draw the same numbers.
  if (type == 13 || type == 22 || type == 23 || type == 32 || type == 33)
    TransitionRandom().Seed(uint32_t(GetClock().TickCount()) + uint32_t(object_->GetId()));
  // A type already being run is returned as it is, so asking again in mid-transition does not draw
  // a different one. Otherwise a plugin window gets one of the types 24 to 31, which move the
  // window, and other objects get 1 to 31.
  if (type == 32) {
    if (runningType_ != 0 && runningType_ != 31) return runningType_;
    return plugin ? 24 + TransitionRandom().Next() % 8 : 1 + TransitionRandom().Next() % 31;
  }
  if (type == 33) {
    if (runningType_ != 0 && runningType_ != 31) return runningType_;
    // Type 33 picks among the reveals 1 to 23. A plugin window gets 0 instead and is shown or
    // hidden at once.
    return plugin ? 0 : 1 + TransitionRandom().Next() % 23;
  }
  return type;
}

// The background is taken first so that the object is drawn over a current one. Children follow in
// list order, a later one covering an earlier one, each at its place inside this window.
void CWndObject::DrawWithChildren(DC* dc) {
  UpdateBackground();
  Draw(dc, 0, 0, 1);
  for (CWndObject* child : children_) {
    const RECT r = child->GetRectInParent();
    child->Draw(dc, r.left, r.top, 1);
  }
}

// Must run before the first StepTransition, which relies on the type, step count, start and
// distances set here. The resting place is one end of the path and `moved` the other: a show runs
// from `moved` to rest, a hide from rest to `moved`.
void CWndObject::PrepareTransition(bool show) {
  if (!object_ || !page_) return;
  CPlate* plate = page_->GetPage();
  const RECT r = ObjectRect();
  transCurrent_ = transTarget_ = r;
  // Chosen before runningType_ is overwritten below, because a random type looks at the one still
  // running.
  const int type = ChooseTransitionType(show);
  const int w = r.right - r.left, h = r.bottom - r.top;
  RECT p{};
  page_->GetClientRect(&p);
  // A group that carries the transition moves as one.
  CGroupObject* outer = nullptr;
  // The walk goes on past a match, so the outermost group with a transition wins. It ends at the
  // first parent that is not a group.
  for (CBaseObject* g = object_->GetParent(); g && IsGroup(g); g = g->GetParent())
    if (auto* group = dynamic_cast<CGroupObject*>(g); group && group->GetTransitionType(show) != 0) outer = group;
  // The page edges are shifted by the object's distance from the group's far side, so that each
  // member travels far enough for the whole group to leave. With the page's left edge at 0, the
  // object's right at 200 and the group's at 300, p.left becomes -100. The object's right edge
  // then goes to -120, a shift of 320, which puts the group's right edge at -20.
  if (outer) {
    RECT bounds = r;
    outer->UnionBounds(&bounds, plate);
    if (type >= 29 && type <= 31) p.left = ClampInt(int64_t(p.left) + r.right - bounds.right);
    if (type == 24 || type == 25 || type == 31) p.top = ClampInt(int64_t(p.top) + r.bottom - bounds.bottom);
    if (type >= 25 && type <= 27) p.right = ClampInt(int64_t(p.right) + r.left - bounds.left);
    if (type >= 27 && type <= 29) p.bottom = ClampInt(int64_t(p.bottom) + r.top - bounds.top);
  }
  RECT moved = r;
  // The horizontal and vertical cases overlap to give the diagonals: 25, 27, 29 and 31 match one
  // of each. Type 27 on an 800 by 600 page puts a 100 by 50 object at (820, 620).
  if (type >= 25 && type <= 27) {
    moved.left = ClampInt(int64_t(p.right) + kFlyMargin);
    moved.right = ClampInt(int64_t(moved.left) + w);
  } else if (type >= 29 && type <= 31) {
    moved.right = ClampInt(int64_t(p.left) - kFlyMargin);
    moved.left = ClampInt(int64_t(moved.right) - w);
  }
  if (type == 24 || type == 25 || type == 31) {
    moved.bottom = ClampInt(int64_t(p.top) - kFlyMargin);
    moved.top = ClampInt(int64_t(moved.bottom) - h);
  } else if (type >= 27 && type <= 29) {
    moved.top = ClampInt(int64_t(p.bottom) + kFlyMargin);
    moved.bottom = ClampInt(int64_t(moved.top) + h);
  }
  // The sign flips between show and hide so that a float keeps one direction. Type 36 rises into
  // place from 150 below and, on hide, rises on to 150 above.
  const int sign = show ? 1 : -1;
  if (type == 36) moved = Offset(moved, 0, sign * kFloatDistance);
  if (type == 37) moved = Offset(moved, 0, -sign * kFloatDistance);
  if (type == 38) moved = Offset(moved, sign * kFloatDistance, 0);
  if (type == 39) moved = Offset(moved, -sign * kFloatDistance, 0);

  runningType_ = type;
  runningSide_ = show ? 1 : 0;
  transStep_ = 0;
  transSteps_ = StepsFor(type, object_->GetTransitionSpeed(show));
  if (type != 0) HoldTextControl(true);
  if (show) {
    transCurrent_ = moved;
    // The window goes to its starting place without a redraw, so the first step finds it there.
    if ((IsFly(type) || IsFloat(type)) && IsWindow())
      SetWindowPos(static_cast<const ui::Window*>(nullptr), moved.left, moved.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    transStart_ = transCurrent_;
    distX_ = ClampInt(int64_t(r.left) - transStart_.left);
    distY_ = ClampInt(int64_t(r.top) - transStart_.top);
  } else {
    transTarget_ = moved;
    RECT authored{};
    object_->GetRect(&authored, plate);
    // A hide leaves from the run-time place if the object was moved, otherwise from its authored
    // rectangle.
    transStart_ = object_->m_bMoved ? r : authored;
    distX_ = ClampInt(int64_t(transTarget_.left) - transStart_.left);
    distY_ = ClampInt(int64_t(transTarget_.top) - transStart_.top);
  }
  // Only the pictures are skipped here. Type, steps and path are already set, so the transition
  // can still be stepped to its end.
  if (!IsWindow() || w <= 0 || h <= 0 || w > kMaxWindowSide || h > kMaxWindowSide) return;
  transPicture_.Free(0);
  fadePicture_.reset();
  if (IsReveal(type)) {
    if (!transPicture_.Create(w, h) || !transPicture_.m_pDC) return;
    // What the reveal uncovers lies over the page without this object.
    excluded_ = true;
    page_->RedrawPage(&r);
    excluded_ = false;
    CBmp* pagePicture = page_->GetPageBitmap();
    if (pagePicture->m_pDC) transPicture_.m_pDC->BitBlt(0, 0, w, h, pagePicture->m_pDC.get(), r.left, r.top, SRCCOPY);
    // A fade needs both end states. For a show, fadePicture_ holds the bare page and transPicture_
    // the object over it; for a hide it is the other way round.
    if (type == 35) {
      fadePicture_ = std::make_unique<CBmp>();
      if (fadePicture_->Create(w, h) && fadePicture_->m_pDC && pagePicture->m_pDC)
        fadePicture_->m_pDC->BitBlt(0, 0, w, h, pagePicture->m_pDC.get(), r.left, r.top, SRCCOPY);
    }
    if (show) DrawWithChildren(transPicture_.m_pDC.get());
    else if (type == 35 && fadePicture_ && fadePicture_->m_pDC) DrawWithChildren(fadePicture_->m_pDC.get());
    page_->InvalidateRect(&r, true);
  } else if (IsFloat(type)) {
    // Only a buffer for now; each float step fills it again for the window's new place.
    transPicture_.Create(w, h);
  }
}

// The step that reaches transSteps_ is drawn and then ends the transition in the same call, so 80
// steps take 80 calls. With `finish` the count jumps straight to the last step.
int CWndObject::StepTransition(bool show, bool finish) {
  if (!object_ || !page_ || runningType_ == 31) return 0;
  const int type = runningType_;
  const RECT was = GetRectInParent();
  if (type == 0) {
    // No transition: shown or hidden at once.
    EndTransition(show, was);
    return 0;
  }
  RECT dirty = was;
  if (finish) {
    transCurrent_ = show ? ObjectRect() : transTarget_;
    transStep_ = transSteps_;
  } else {
    ++transStep_;
  }
  const int w = was.right - was.left, h = was.bottom - was.top;
  if (IsReveal(type)) {
    const BmpPicture fresh(transPicture_);
    std::unique_ptr<BmpPicture> old = fadePicture_ ? std::make_unique<BmpPicture>(*fadePicture_) : nullptr;
    // A show is painted on the page's DC at the object's place, since EndTransition makes a
    // reveal's window visible only afterwards. A hide is painted inside the window, which is still
    // there.
    if (show) {
      if (auto dc = page_->GetDC()) {
        DrawTransitionFrame(transState_, *dc, transCurrent_.left, transCurrent_.top, fresh, old.get(), type, transStep_,
                            transSteps_);
        page_->ReleaseDC(std::move(dc));
      }
    } else if (auto dc = GetDC()) {
      DrawTransitionFrame(transState_, *dc, 0, 0, fresh, old.get(), type, transStep_, transSteps_);
      ReleaseDC(std::move(dc));
    }
  } else if (IsFly(type) || IsFloat(type)) {
    int effect = object_->GetTransitionEffect(show);
    if (effect < 0) effect = 1;
    // Each position is worked out from the fixed start and distance, not from the previous
    // position, so rounding does not add up over the steps.
    const int left = EaseValue(effect, !show, transStep_, transStart_.left, distX_, transSteps_);
    const int top = EaseValue(effect, !show, transStep_, transStart_.top, distY_, transSteps_);
    transCurrent_ = RECT{left, top, ClampInt(int64_t(left) + w), ClampInt(int64_t(top) + h)};
    // Needs the new transCurrent_ and the old rectangle, and comes before the window moves, so
    // that backgrounds taken afterwards do not contain the object itself.
    dirty = ExcludeForStep(was);
    SetWindowPos(static_cast<const ui::Window*>(nullptr), left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsFly(type)) {
      if (!dirty.IsEmpty()) RefreshTransparentStep();
    } else if (transPicture_.m_pDC && w > 0 && h > 0) {
      // Float: the object over its background at the step's opacity.
      const RECT home = ObjectRect();
      // The page is composed again without the object, because its picture serves as the float's
      // background.
      excluded_ = true;
      page_->RedrawPage(&home);
      CBmp under;
      CBmp* pagePicture = page_->GetPageBitmap();
      if (under.Create(w, h) && under.m_pDC && pagePicture->m_pDC) {
        // Both pictures start from the same background and only transPicture_ gets the object.
        // Blending them leaves the pixels the object does not cover unchanged, so just the object
        // fades.
        under.m_pDC->BitBlt(0, 0, w, h, pagePicture->m_pDC.get(), left, top, SRCCOPY);
        transPicture_.m_pDC->BitBlt(0, 0, w, h, pagePicture->m_pDC.get(), left, top, SRCCOPY);
        DrawWithChildren(transPicture_.m_pDC.get());
        const int steps = std::max(transSteps_, 1);
        int alpha;
        // Effects 5 to 7 ease the opacity as well; the others change it evenly. At step 20 of 80 a
        // show has 20 * 255 / 80 = 63 and a hide 255 - 63 = 192.
        if (effect >= 5 && effect <= 7)
          alpha = show ? EaseValue(effect, false, transStep_, 0, 255, steps)
                       : EaseValue(effect, false, transStep_, 255, -255, steps);
        else alpha = show ? transStep_ * 255 / steps : 255 - transStep_ * 255 / steps;
        // The clamp keeps an eased value outside 0 to 255 from wrapping round in the BYTE.
        under.m_pDC->AlphaBlend(0, 0, w, h, transPicture_.m_pDC.get(), 0, 0, w, h,
                                BLENDFUNCTION{AC_SRC_OVER, 0, BYTE(std::clamp(alpha, 0, 255)), 0});
        if (auto dc = GetDC()) {
          dc->BitBlt(0, 0, w, h, under.m_pDC.get(), 0, 0, SRCCOPY);
          ReleaseDC(std::move(dc));
        }
      }
    }
    if (!dirty.IsEmpty()) page_->InvalidateRect(&dirty, false);
  }
  if (transStep_ < transSteps_) return 1;
  EndTransition(show, dirty);
  return 0;
}

// Does nothing for a window that is not a CWndText, so callers need not check the kind.
void CWndObject::HoldTextControl(bool held) {
  if (auto* text = dynamic_cast<CWndText*>(this)) text->ShowTextControl(held ? 0 : 1);
}

void CWndObject::EndTransition(bool show, const RECT& dirty) {
  // Kept because runningType_ is cleared at once, so that the calls below find no transition
  // running.
  const int type = runningType_;
  runningType_ = 0;
  HoldTextControl(false);
  fadePicture_.reset();
  transPicture_.Free(0);
  if (show) {
    if (IsReveal(type) || type == 0) ShowWindow(SW_SHOW);
    // Cleared before RedrawPage so that the object goes back into the page picture. The area joins
    // the last step's rectangle with the window's present one.
    excluded_ = false;
    RECT area = dirty;
    const RECT now = GetRectInParent();
    UnionRect(&area, area, now);
    page_->RedrawPage(&area);
    // The loop runs over a copy, so it stays valid if showing a child changes children_.
    for (CWndObject* child : std::vector<CWndObject*>(children_)) child->Show();
    OnShowWindow(true, kShowStatusShown);
  } else {
    // The reverse order of the show: the page is redrawn while the object is still excluded, so
    // the picture is left without it.
    if (excluded_) {
      page_->RedrawPage(&dirty);
      excluded_ = false;
    }
    ShowWindow(SW_HIDE);
    for (CWndObject* child : std::vector<CWndObject*>(children_)) child->Hide();
    OnShowWindow(false, kShowStatusHidden);
  }
}

// ---- Moves and resizes ----

int CWndObject::StartMove(int x, int y, int speed, int effect) {
  if (!object_) return 0;
  const RECT r = ObjectRect();
  transStart_ = transCurrent_ = r;
  transTarget_ = Offset(r, int64_t(x) - r.left, int64_t(y) - r.top);
  // No animation starts when the object is already at the target, and the 0 tells the caller there
  // is nothing to step.
  if (transTarget_ == r) return 0;
  StartAnimation(speed, effect, ClampInt(int64_t(x) - r.left), ClampInt(int64_t(y) - r.top));
  object_->m_nRuntimeX = r.left;
  object_->m_nRuntimeY = r.top;
  return 1;
}

int CWndObject::StartResize(int width, int height, int speed, int effect) {
  if (!object_) return 0;
  const RECT r = ObjectRect();
  transStart_ = transCurrent_ = r;
  // The object grows or shrinks about its centre. From 100 by 50 at (10, 10) to 200 by 100, left
  // is 10 + 50 - 100 = -40 and top is 10 + 25 - 50 = -15.
  const int64_t left = int64_t(r.left) + (int64_t(r.right) - r.left) / 2 - width / 2;
  const int64_t top = int64_t(r.top) + (int64_t(r.bottom) - r.top) / 2 - height / 2;
  transTarget_ = RECT{ClampInt(left), ClampInt(top), ClampInt(left + width), ClampInt(top + height)};
  if (r.right - r.left == width && r.bottom - r.top == height) return 0;
  // For a resize the distances are changes of width and height, not of position.
  StartAnimation(speed, effect, ClampInt(int64_t(width) - (int64_t(r.right) - r.left)),
                 ClampInt(int64_t(height) - (int64_t(r.bottom) - r.top)));
  return 1;
}

void CWndObject::StartAnimation(int speed, int effect, int distX, int distY) {
  moveEffect_ = effect;
  moveSpeed_ = std::clamp(speed, 1, 10);
  distX_ = distX;
  distY_ = distY;
  transStep_ = 0;
  transSteps_ = (11 - moveSpeed_) * 10;
  // Moves and resizes share this type, and distX_ and distY_ mean different things in each. A
  // StartMove must therefore be followed by StepMove and a StartResize by StepResize.
  runningType_ = 31;
  runningSide_ = -1;
}

// transCurrent_ must already hold the new rectangle. The page is redrawn only when the object is
// first excluded; the flag then stays set until EndTransition or EndAnimation clears it. The
// result is empty while the window moves wholly outside the page.
RECT CWndObject::ExcludeForStep(const RECT& was) {
  RECT dirty{}, client{};
  page_->GetClientRect(&client);
  UnionRect(&dirty, transCurrent_, was);
  IntersectRect(&dirty, dirty, client);
  if (!excluded_ && !dirty.IsEmpty()) {
    excluded_ = true;
    page_->RedrawPage(&dirty);
  }
  return dirty;
}

// Call it after SetWindowPos, since the background is taken for the place where the window is by
// then.
void CWndObject::RefreshTransparentStep() {
  if (!IsTransparent()) return;
  UpdateBackground();
  if (!IsPlaying()) Invalidate(false);
}

// Callers must have checked object_ and page_. runningSide_ stays at -1, which does no harm
// because the active checks also look at the type.
void CWndObject::EndAnimation(const RECT& dirty, int x, int y, int width, int height) {
  object_->m_nRuntimeX = x;
  object_->m_nRuntimeY = y;
  object_->m_nRuntimeWidth = width;
  object_->m_nRuntimeHeight = height;
  runningType_ = 0;
  // Back in the page picture at its new place, so that windows that take
  // their backgrounds from it see it.
  excluded_ = false;
  page_->RedrawPage(&dirty);
}

int CWndObject::StepMove(bool finish) {
  if (!object_ || !page_ || runningType_ != 31) return 0;
  const RECT was = GetRectInParent();
  const int w = was.right - was.left, h = was.bottom - was.top;
  transStep_ = finish ? transSteps_ : transStep_ + 1;
  const int left = EaseValue(moveEffect_, false, transStep_, transStart_.left, distX_, transSteps_);
  const int top = EaseValue(moveEffect_, false, transStep_, transStart_.top, distY_, transSteps_);
  transCurrent_ = RECT{left, top, ClampInt(int64_t(left) + w), ClampInt(int64_t(top) + h)};
  const RECT dirty = ExcludeForStep(was);
  SetWindowPos(static_cast<const ui::Window*>(nullptr), left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The run-time place follows every step, so that whatever asks where the
  // object is meanwhile finds where it is shown.
  object_->m_nRuntimeX = left;
  object_->m_nRuntimeY = top;
  // From now on a hide transition starts from the run-time place, not the authored one.
  object_->m_bMoved = 1;
  RefreshTransparentStep();
  if (!dirty.IsEmpty()) page_->InvalidateRect(&dirty, false);
  if (transStep_ < transSteps_) return 1;
  EndAnimation(dirty, transCurrent_.left, transCurrent_.top, w, h);
  return 0;
}

int CWndObject::StepResize(bool finish) {
  if (!object_ || !page_ || runningType_ != 31) return 0;
  const RECT was = GetRectInParent();
  transStep_ = finish ? transSteps_ : transStep_ + 1;
  const int sw = transStart_.right - transStart_.left, sh = transStart_.bottom - transStart_.top;
  // Held at 0 so that an easing that runs past its end cannot give a negative size.
  const int width = std::max(EaseValue(moveEffect_, false, transStep_, sw, distX_, transSteps_), 0);
  const int height = std::max(EaseValue(moveEffect_, false, transStep_, sh, distY_, transSteps_), 0);
  // The centre comes from transStart_ at each step, so it stays put apart from the rounding of the
  // halves. For a start 100 wide at 10, a width of 150 gives 10 + 50 - 75 = -15.
  const int left = ClampInt(int64_t(transStart_.left) + sw / 2 - width / 2);
  const int top = ClampInt(int64_t(transStart_.top) + sh / 2 - height / 2);
  transCurrent_ = RECT{left, top, ClampInt(int64_t(left) + width), ClampInt(int64_t(top) + height)};
  const RECT dirty = ExcludeForStep(was);
  SetWindowPos(static_cast<const ui::Window*>(nullptr), left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  object_->m_bMoved = 1;
  object_->m_bResized = 1;
  RefreshTransparentStep();
  if (!dirty.IsEmpty()) page_->InvalidateRect(&dirty, false);
  if (transStep_ < transSteps_) return 1;
  // Done once, at the final size, and before EndAnimation redraws the page, so that the page
  // picture takes in the resized contents.
  ResizeContents();
  EndAnimation(dirty, left, top, width, height);
  return 0;
}
