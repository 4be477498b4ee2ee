/*
 * Gives an object on a page its window and handles that window's life: creation, placing, showing
 * and hiding, mouse, keys, timers and clean-up. CreateObjectWnd comes first, as it sets the page,
 * the parent window, the visibility and the mask of triggers that the handlers test. An event
 * passes from its handler through FireEvent to PostAction, which posts a record to the main view;
 * a delay goes through a window timer first. Show and Hide take the same path, but a transition is
 * posted as a request and its actions wait. The model object supplies the geometry and gets its
 * saved size and position back in OnDestroy.
 */
#include "runtime/WndObject.h"

#include <algorithm>

#include "actions/RunActionRecord.h"
#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "objects/Action.h"
#include "objects/CWObject.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Pen.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Host.h"
#include "platform/ui/Input.h"
#include "runtime/RuntimeTimers.h"
#include "runtime/WndPage.h"

namespace {

constexpr int kClickCursor = 3;  // resource 145 in the settings' cursor table

// Null counts as visible too, because the cast fails for it.
bool ObjectVisible(CBaseObject* o) {
  auto* cw = dynamic_cast<CCWObject*>(o);
  if (cw) return cw->m_bVisible != 0;
  // Groups and questions carry their visibility as content objects do when
  // they derive from one; anything else counts as visible.
  return true;
}

}  // namespace

// Touching an edge is not enough: with width 100, a rectangle that starts at 100 or ends at 0 does
// not meet the area. An empty or inverted one never does.
bool RectMeets(const RECT& rect, int width, int height) {
  return int64_t(rect.left) < width && int64_t(rect.top) < height && int64_t(rect.right) > 0 &&
         int64_t(rect.bottom) > 0 && rect.right > rect.left && rect.bottom > rect.top;
}

CWndObject::CWndObject() = default;

CWndObject::~CWndObject() {
  // In a base destructor the overrides of derived classes no longer run. A class that needs its
  // own handlers during the tear-down has to destroy the window in its own destructor.
  DestroyWindow();
  // The object may already point to another window, and that link must stay.
  if (object_ && object_->m_pWnd == this) object_->m_pWnd = nullptr;
}

int CWndObject::GetObjectKind() const { return object_ ? object_->m_nContentKind : -1; }
int32_t CWndObject::GetObjectId() const { return object_ ? object_->GetId() : 0; }

// True only when the direct parent in the model is a content object; a group or a question does
// not count.
bool CWndObject::IsNested() const {
  return object_ && object_->GetParent() && object_->GetParent()->GetType() == TAG_CWOB;
}

RECT CWndObject::ObjectRect() const {
  RECT r{};
  if (!object_) return r;
  CPlate* page = page_ ? page_->GetPage() : nullptr;
  object_->GetRect(&r, page);
  // A moved object keeps its size but takes its runtime corner: 10,10 to 60,40 moved to 200,5
  // gives 200,5 to 250,35.
  if (object_->m_bMoved) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    r.left = object_->m_nRuntimeX;
    r.top = object_->m_nRuntimeY;
    r.right = WrapAdd(r.left, w);
    r.bottom = WrapAdd(r.top, h);
  }
  return r;
}

// Returns 1 on success and 0 when the window can't be created. Size and position are saved before
// anything else, so what the model holds at this moment is what OnDestroy restores.
int CWndObject::CreateObjectWnd(CWndPage* page, CCWObject* object, DWORD exStyle) {
  // The model object; its authored size and place, put back when the
  // window goes.
  object_ = object;
  SIZE size{};
  object->GetSize(&size);
  savedSize_ = size;
  POINT pos{};
  object->GetPosition(&pos, page ? page->GetPage() : nullptr);
  savedPosition_ = pos;

  // The page, and the window of the object it is nested in, if any.
  page_ = page;
  parentWindow_ = page;
  // The parent object's window must already exist to be found; otherwise the page becomes the
  // parent.
  if (IsNested()) {
    if (auto* parentObject = dynamic_cast<CCWObject*>(object->GetParent()))
      if (CWndObject* w = page ? page->FindObjectWindow(parentObject) : nullptr) parentWindow_ = w;
  }

  // Which triggers the object's actions and transitions answer.
  triggerMask_ = 0;
  for (CBaseObject* child : object->GetChildren()) {
    auto* action = dynamic_cast<CAction*>(child);
    // Only triggers 0 to 9 get a bit, so the handlers that test the mask pass over the others.
    if (action && child->GetType() == TAG_ACTN && action->m_nTrigger >= 0 && action->m_nTrigger <= 9)
      triggerMask_ |= TriggerBit(action->m_nTrigger);
  }
  // A transition sets the bit even without any action: OnShowWindow calls FireEvent only if the
  // bit is set, and FireEvent is what starts the transition.
  if (object->GetTransitionType(true) != 0) triggerMask_ |= TriggerBit(TRIGGER_SHOW);
  if (object->GetTransitionType(false) != 0) triggerMask_ |= TriggerBit(TRIGGER_HIDE);

  // Visible when the object and the groups around it are.
  CBaseObject* p = object->GetParent();
  if (p && p->GetType() == TAG_OQST) {
    CBaseObject* g = p->GetParent();
    // Inside a question, the object, the question and a group directly around the question must
    // all be visible.
    visible_ = ObjectVisible(p) && object->m_bVisible && (!(g && g->GetType() == TAG_OGRP) || ObjectVisible(g));
  } else if (p && (p->GetType() == TAG_OGRP || p->GetType() == TAG_RGRP)) {
    visible_ = ObjectVisible(p) && object->m_bVisible;
  } else {
    visible_ = object->m_bVisible != 0;
  }

  // The window, hidden, at the top of its siblings.
  const RECT rect = ObjectRect();
  const WString className = CAppCommon::Instance() ? CAppCommon::Instance()->m_strObjectWndClass : WString();
  if (!parentWindow_ || !CreateEx(exStyle, className, WString(), WS_CHILD | WS_CLIPSIBLINGS, rect, parentWindow_, 0)) {
    host::MessageBox(nullptr, LoadResString(IDS_WINDOW_ERROR), LoadResString(IDS_APP_TITLE), MB_OK);
    return 0;
  }
  // Each new window goes above its siblings, so the order of creation is the stacking order.
  SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Linked only after the window exists; a failed creation leaves the object's pointer as it was.
  object->m_pWnd = this;

  // A nested object registers with its parent window.
  if (parentWindow_ != page)
    if (auto* parent = dynamic_cast<CWndObject*>(parentWindow_)) parent->AddChildWindow(this, object);
  return 1;
}

// Finds a rectangle within the page for an object of the given size. Each axis is handled alone:
// it stays where it is if it fits, shrinks to the page if it is too large and may be resized, and
// is otherwise pushed back. With a page 800 wide, a width of 200 at 700 moves to 600.
void CWndObject::PlaceDefaultRect(int width, int height, RECT* out, bool centred, int x, int y) {
  const int pageW = page_ ? page_->GetPageWidth() : 0;
  const int pageH = page_ ? page_->GetPageHeight() : 0;
  int left = x, top = y;
  if (centred && page_) {
    const POINT pt = page_->GetPlacementPoint();
    // The point is used up by one placement; resetting it keeps the next object from landing on
    // the same spot.
    page_->SetPlacementPoint(-1, -1);
    left = pt.x - width / 2;
    top = pt.y - height / 2;
  }
  left = std::max(left, 0);
  top = std::max(top, 0);
  int right, bottom;
  const bool canResize = object_ && object_->CanResize();
  const bool proportional = object_ && object_->m_bProportional;
  // Added in 64 bits, so a huge width can't wrap round and seem to fit.
  if (int64_t(left) + width < pageW) {
    right = left + width;
  } else if (width > pageW && canResize) {
    left = 0;
    right = pageW;
    // The height follows the width: 1600 by 600 on a page 800 wide becomes 800 by 300, and the
    // vertical step below works with 300.
    if (proportional && width > 0) height = int(double(pageW) / width * height);
  } else {
    left = std::max(pageW - width, 0);
    right = pageW;
  }
  if (int64_t(top) + height < pageH) {
    bottom = top + height;
  } else if (height > pageH && canResize) {
    top = 0;
    bottom = pageH;
    // Scales the width found above, which may already be reduced: 300 by 1200 on a page 600 high
    // becomes 150 wide.
    if (proportional && height > 0) right = left + int(double(pageH) / height * (right - left));
  } else {
    top = std::max(pageH - height, 0);
    bottom = pageH;
  }
  *out = RECT{left, top, right, bottom};
}

// ---- Firing ----

void CWndObject::PostAction(CAction* action) {
  // Without a page or a main view there is nobody to run the action, and it is dropped.
  if (!page_ || !page_->GetMainView()) return;
  auto record = std::make_unique<RunActionRecord>();
  // The record owns copies of the items, while its source still points to the action in the model.
  record->thenItem = std::make_unique<CActionItem>(action->m_thenItem);
  if (action->HasElseItem()) record->elseItem = std::make_unique<CActionItem>(action->m_elseItem);
  record->source = action;
  PostRunAction(page_->GetMainView(), std::move(record), page_);
}

// With `source` given, the actions of that container are fired and transitions are left out;
// without it, the window's own object is meant.
void CWndObject::FireEvent(int trigger, UINT status, CBaseObject* source) {
  CBaseObject* owner = source ? source : object_;
  if (!owner) return;
  // A show or hide with a transition asks the page window to run it, at
  // once or after the side's delay; the trigger's actions run at its end.
  if (!source && object_ && page_) {
    const bool show = trigger == TRIGGER_SHOW && object_->GetTransitionType(true) != 0 && IsShowTransitionActive();
    // The status for a finished hide is excluded, so that it runs the hide actions below and does
    // not start the transition again.
    const bool hide = trigger == TRIGGER_HIDE && status != kShowStatusHidden &&
                      object_->GetTransitionType(false) != 0 && !IsHideTransitionActive();
    if (show || hide) {
      // A true result means the opposite change was still waiting for its delay. The two cancel
      // out: a Show during a delayed hide stops the timer, marks the object as shown again and
      // runs neither a transition nor actions.
      if (show ? KillTimer(kTimerDelayedHide) : KillTimer(kTimerDelayedShow)) {
        if (show) state_ |= OBJSTATE_SHOWN;
        else state_ &= ~OBJSTATE_SHOWN;
        return;
      }
      const int delay = object_->GetTransitionDelay(show);
      // The delay counts tenths of a second: 25 becomes 2500 ms. The cap keeps the product at
      // 100,000,000, which fits a UINT.
      if (delay > 0) SetTimer(show ? kTimerDelayedShow : kTimerDelayedHide, UINT(std::min(delay, 1000000)) * 100);
      else PostTransitionRequest(show);
      return;
    }
  }
  for (CBaseObject* child : owner->GetChildren()) {
    auto* action = dynamic_cast<CAction*>(child);
    if (!action || child->GetType() != TAG_ACTN || action->m_nTrigger != trigger) continue;
    // The action's id doubles as the timer id, by which OnTimer finds the action again. If the id
    // is not usable as a timer id, the action is posted at once in spite of its delay.
    if (action->m_nDelay != 0 && IsTitleTimerId(action->GetId()))
      SetTimer(UINT(action->GetId()), UINT(std::max(action->m_nDelay, 0)));
    else PostAction(action);
  }
}

// A change in a form control is reported outwards as well: first the control's own actions, then
// those of its radio group or form, and last those of a form around the radio group.
void CWndObject::FireSelectChange() {
  if (!object_ || object_->m_nContentKind != CONTENT_FORMBASE) return;
  FireEvent(TRIGGER_SELECTCHANGE);
  CBaseObject* p = object_->GetParent();
  if (p && (p->GetType() == TAG_RGRP || p->GetType() == TAG_FORM)) {
    FireEvent(TRIGGER_SELECTCHANGE, 0, p);
    CBaseObject* form = p->GetParent();
    if (p->GetType() == TAG_RGRP && form && form->GetType() == TAG_FORM) FireEvent(TRIGGER_SELECTCHANGE, 0, form);
  }
}

// ---- Show and hide ----

int CWndObject::Show() {
  // A second call does nothing, so the show actions fire once per change.
  if (state_ & OBJSTATE_SHOWN) return 1;
  // Runs over a copy, since showing a child may change the list.
  for (CWndObject* child : std::vector<CWndObject*>(children_))
    if (child->GetVisibleFlag()) child->Show();
  // Set before any event is fired, because the delayed-show timer goes by this bit to tell whether
  // its request still holds.
  state_ |= OBJSTATE_SHOWN;
  const bool transition = object_ && object_->GetTransitionType(true) != 0;
  if (page_ && object_) {
    const RECT r = ObjectRect();
    CBaseObject* p = object_->GetParent();
    // The window is put back in its place, as the object may have moved while hidden. With a
    // transition the start place rules, and parts of a question or another object are left where
    // they are.
    if (!transition && !(p && p->GetType() == TAG_OQST) && !IsNested())
      SetWindowPos(HWND_TOP, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // An in transition starts from its start place; a reveal draws the object
  // first and shows the window at its end.
  if (transition && page_ && runningType_ == 0) PrepareTransition(true);
  const bool reveal = (runningType_ >= 1 && runningType_ <= 23) || runningType_ == 34 || runningType_ == 35;
  if (!(transition && reveal && runningSide_ == 1)) ShowWindow(SW_SHOW);
  // Passes the status that lets the show actions, or the transition, start.
  OnShowWindow(true, kShowStatusShown);
  if (page_ && IsWindow()) {
    RECT r = GetRectInParent();
    // Until its first paint is done, the page is not redrawn for a single object.
    if (page_->IsFirstPaintDone()) page_->RedrawPage(&r);
  }
  return 1;
}

int CWndObject::Hide() {
  if (state_ & OBJSTATE_SHOWN) {
    // Cleared first, so that a delayed hide finds it clear when its timer fires.
    state_ &= ~OBJSTATE_SHOWN;
    // An out transition hides the window at its end.
    if (object_ && object_->GetTransitionType(false) != 0 && page_) {
      // The window stays visible for now, and the children are not hidden separately.
      OnShowWindow(false, kShowStatusHideWithTransition);
      return 1;
    }
    // Side 1 is the show side: the object is being hidden while its in transition is still
    // running.
    const bool showing = runningType_ != 0 && runningSide_ == 1;
    // A delayed show still waiting would bring the hidden object back.
    KillTimer(kTimerDelayedShow);
    // Again a copy of the list, in case hiding a child changes it.
    for (CWndObject* child : std::vector<CWndObject*>(children_)) child->Hide();
    ShowWindow(SW_HIDE);
    OnShowWindow(false, kShowStatusHidden);
    if (showing) {
      // The show ends here, and the page steps it no more (its show actions
      // do not run for a hidden window).
      transCurrent_ = ObjectRect();
      // With the step count at its end and the rectangle at the final place, nothing of the
      // transition is left to do.
      transStep_ = transSteps_;
      runningType_ = 0;
      HoldTextControl(false);
      transPicture_.Free(0);
      fadePicture_.reset();
      excluded_ = 0;
      if (page_) page_->ForgetAnimation(this);
    }
    if (page_ && IsWindow()) {
      RECT r = GetRectInParent();
      page_->RedrawPage(&r);
    }
  } else {
    // Not shown yet: stays hidden, also when a pending delayed show fires.
    visible_ = 0;
    KillTimer(kTimerDelayedShow);
    // Before the first paint MayDraw lets a hidden window draw if `visible_` is set. Clearing the
    // flag therefore changes the page's picture, which is drawn again here.
    if (page_ && !page_->IsFirstPaintDone() && IsWindow()) {
      RECT r = GetRectInParent();
      page_->RedrawPage(&r);
    }
  }
  return 1;
}

// Sets only the visible flag and the window: `state_` stays as it is, and no transition is started
// here.
int CWndObject::ShowNow() {
  visible_ = 1;
  ShowWindow(SW_SHOW);
  if (page_ && IsWindow()) {
    RECT r = GetRectInParent();
    page_->RedrawPage(&r);
  }
  return 1;
}

// The counterpart of ShowNow, again without touching `state_`.
int CWndObject::HideNow() {
  visible_ = 0;
  ShowWindow(SW_HIDE);
  if (page_ && IsWindow()) {
    RECT r = GetRectInParent();
    page_->RedrawPage(&r);
  }
  return 1;
}

// Answers 1 only under author control; the argument has no effect.
int CWndObject::Select(bool) {
  CTitleData* title = CAppCommon::Instance() ? &CAppCommon::Instance()->g_TitleData : nullptr;
  return object_ && object_->IsUnderAuthorControl(title) ? 1 : 0;
}

void CWndObject::GetRect(RECT* rect) {
  // Before the window exists, the model's place is the answer; afterwards the window's real place
  // is.
  if (!IsWindow()) {
    *rect = ObjectRect();
    return;
  }
  *rect = GetRectInParent();
}

// Only takes the child off the list and does not delete it; 0 means it was not registered.
int CWndObject::RemoveChildWindow(CWndObject* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return 0;
  children_.erase(it);
  return 1;
}

// The new place goes to Moved(). The drawing into the page's picture then uses the model's left
// and top, not `x` and `y`, and is skipped for nested objects.
int CWndObject::MoveTo(int x, int y, int flag) {
  Moved(x, y);
  if (page_ && object_ && !IsNested() && page_->GetPageBitmap()->m_cx > 0) {
    CPlate* page = page_->GetPage();
    Draw(page_->GetPageBitmap()->m_pDC.get(), object_->GetLeft(page), object_->GetTop(page), 0);
    // This object was drawn on top whatever its place in the stacking order, and the page has to
    // know that.
    page_->PictureDrawnOutOfOrder();
  }
  if (object_) object_->SetLastUpdated(0);
  return 1;
}

// A non-zero `flag` skips the visibility tests. With 0, an object without a window may still draw.
bool CWndObject::MayDraw(int flag) const {
  if (!object_) return false;
  if ((object_->m_nFlags & OBJFLAG_NOTEMBEDDED) || !(state_ & OBJSTATE_DRAWABLE)) return false;
  if (flag == 0 && IsWindow()) {
    // A hidden window draws only when it is to be shown at the first paint.
    if (!IsWindowVisible() && !(visible_ && page_ && !page_->IsFirstPaintDone())) return false;
    // A nested object also needs a parent that is on the screen or is meant to be.
    if (IsNested()) {
      auto* parent = dynamic_cast<CWndObject*>(parentWindow_);
      if (parent && !parent->IsWindowVisible() && !parent->GetVisibleFlag()) return false;
    }
  }
  return true;
}

// Copies the page under `rect` twice, side by side, so the picture is double the width: 100 by 40
// needs 200 by 40. False means the size is out of range, or there is no page picture or no memory
// for the copy.
bool CWndObject::CaptureBackground(CBmp& picture, const RECT& rect) {
  // The sides are taken in 64 bits, so extreme coordinates can't wrap round to a size that looks
  // valid.
  const int64_t w64 = int64_t(rect.right) - rect.left, h64 = int64_t(rect.bottom) - rect.top;
  if (w64 <= 0 || h64 <= 0 || w64 > kMaxWindowSide || h64 > kMaxWindowSide || !page_) return false;
  const int w = int(w64), h = int(h64);
  CBmp* source = page_->GetPageBitmap();
  if (!source || !source->m_pDC || source->m_cx <= 0) return false;
  if (!RectMeets(rect, source->m_cx, source->m_cy)) {
    // Nothing of the page lies under it: the background stays blank.
    if (picture.m_cx < 2 * w || picture.m_cy < h) picture.Free(0);
    return picture.m_cx != 0 || picture.Create(2 * w, h);
  }
  // A picture that is large enough is used again, and only a smaller one is replaced. It may thus
  // be larger than needed.
  if (picture.m_cx < 2 * w || picture.m_cy < h) picture.Free(0);
  // Not cleared when the page covers all of it.
  const bool inside = rect.left >= 0 && rect.top >= 0 && rect.right <= source->m_cx && rect.bottom <= source->m_cy;
  if (picture.m_cx == 0 && !picture.Create(2 * w, h, !inside)) return false;
  if (!picture.m_pDC) return false;
  picture.m_pDC->BitBlt(0, 0, w, h, source->m_pDC.get(), rect.left, rect.top, SRCCOPY);
  // The second copy starts at `w`, just right of the first.
  picture.m_pDC->BitBlt(w, 0, w, h, source->m_pDC.get(), rect.left, rect.top, SRCCOPY);
  return true;
}

// ---- Messages ----


void CWndObject::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  if (dc) {
    RECT r;
    GetClientRect(&r);
    // What a window shows if its class does not paint itself: plain black.
    dc->PatBlt(0, 0, r.right, r.bottom, BLACKNESS);
  }
  EndPaint(&ps);
}

void CWndObject::BaseLButtonDown(UINT flags, POINT point) {
  if (!page_ || !object_) return;
  // Ordinary buttons neither fire here nor pass the click on; status indicators act like other
  // objects.
  const bool clickable = object_->m_nContentKind != CONTENT_BUTTON || CAction::IsStatusIndicator(object_);
  if (clickable) {
    // With the right button held down, a left press counts as a right click.
    if (flags & MK_RBUTTON) {
      if (triggerMask_ & TriggerBit(TRIGGER_RIGHTMOUSECLICK)) {
        FireEvent(TRIGGER_RIGHTMOUSECLICK);
        return;
      }
    } else if (triggerMask_ & TriggerBit(TRIGGER_MOUSECLICK)) {
      FireEvent(TRIGGER_MOUSECLICK);
      return;
    }
  }
  // A click that found no trigger goes to the parent window, and on outwards until one has it or
  // the nesting ends.
  if (IsNested() && clickable)
    if (auto* parent = dynamic_cast<CWndObject*>(parentWindow_)) parent->BaseLButtonDown(flags, point);
}

void CWndObject::BaseRButtonDown(UINT flags, POINT point) {
  if (!page_) return;
  // Passed outwards like a left click, but without the exception for buttons.
  if (triggerMask_ & TriggerBit(TRIGGER_RIGHTMOUSECLICK)) FireEvent(TRIGGER_RIGHTMOUSECLICK);
  else if (IsNested())
    if (auto* parent = dynamic_cast<CWndObject*>(parentWindow_)) parent->BaseRButtonDown(flags, point);
}

void CWndObject::OnLButtonDown(UINT flags, POINT point) { BaseLButtonDown(flags, point); }

// A double click is not passed on to the parent.
void CWndObject::OnLButtonDblClk(UINT, POINT) {
  if (page_ && (triggerMask_ & TriggerBit(TRIGGER_MOUSEDOUBLECLICK))) FireEvent(TRIGGER_MOUSEDOUBLECLICK);
}

void CWndObject::OnRButtonDown(UINT flags, POINT point) { BaseRButtonDown(flags, point); }

void CWndObject::OnMouseMove(UINT, POINT point) {
  POINT screen = point;
  ClientToScreen(&screen);
  ui::Window* under = ui::WindowFromPoint(screen);
  if (!object_) return;
  const int kind = object_->m_nContentKind;
  // Text and ordinary buttons take no part in the enter and exit tracking.
  if ((kind == CONTENT_TEXT || kind == CONTENT_BUTTON) && !CAction::IsStatusIndicator(object_)) return;
  if (!mouseInside_) {
    if (under != this) return;
    if (triggerMask_ & TriggerBit(TRIGGER_MOUSEENTER)) FireEvent(TRIGGER_MOUSEENTER);
    // With the capture held, moves outside the window still arrive here, and that is how the exit
    // is noticed.
    SetCapture();
    mouseInside_ = 1;
  } else if (under != this && !(under && IsChild(under))) {
    // Reached only when the pointer is over neither this window nor one of its children, so moving
    // onto a nested object is no exit.
    if (triggerMask_ & TriggerBit(TRIGGER_MOUSEEXIT)) FireEvent(TRIGGER_MOUSEEXIT);
    mouseInside_ = 0;
    if (ui::GetCapture() == this) ui::ReleaseCapture();
  }
}

bool CWndObject::OnSetCursor(ui::Window*, UINT hitTest, UINT) {
  HCURSOR cursor = ui::Cursor::Standard(IDC_ARROW);
  // The click cursor needs the client area, a click action and a loaded cursor; in all other cases
  // the arrow is set.
  if (hitTest == HTCLIENT && object_ && object_->HasClickAction() && CAppCommon::Instance() &&
      CAppCommon::Instance()->m_cursors[kClickCursor])
    cursor = CAppCommon::Instance()->m_cursors[kClickCursor];
  ui::SetCursor(cursor);
  // Tells the system that the cursor is set, so that the default handling does not replace it.
  return TRUE;
}

void CWndObject::TabFromFormControl(bool backwards) {
  if (page_) page_->TabToNextFormElement(object_, backwards);
}

void CWndObject::OnSetFocus(ui::Window*) {
  if (page_) page_->OnPaneFocus();
}

// Losing the capture counts as being outside, but no exit actions fire; the next move over the
// window enters again.
void CWndObject::OnCaptureChanged(ui::Window*) { mouseInside_ = 0; }

void CWndObject::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (page_ && page_->IsWindow()) page_->OnKeyDown(key, repeat, flags);
}

void CWndObject::OnSysKeyDown(UINT key, UINT repeat, UINT flags) {
  // The codes from VK_LEFT to VK_DOWN are the four arrow keys. They act the same with Alt held;
  // other system keys stop here.
  if (key >= VK_LEFT && key <= VK_DOWN) OnKeyDown(key, repeat, flags);
}

void CWndObject::OnShowWindow(bool show, UINT status) {
  // A disabled window fires no show or hide actions.
  if (!IsWindowEnabled()) return;
  // An object hidden under the pointer lets the mouse go without firing its exit actions.
  if (!show && (status == kShowStatusHidden || status == kShowStatusHideWithTransition) && mouseInside_) {
    if (ui::GetCapture() == this) ui::ReleaseCapture();
    mouseInside_ = 0;
  }
  if (!show) {
    // Both hide statuses reach FireEvent, which tells them apart: one may start the out
    // transition, the other runs the actions.
    if ((triggerMask_ & TriggerBit(TRIGGER_HIDE)) &&
        (status == kShowStatusHidden || status == kShowStatusHideWithTransition))
      FireEvent(TRIGGER_HIDE, status);
  } else if ((triggerMask_ & TriggerBit(TRIGGER_SHOW)) && status == kShowStatusShown) {
    FireEvent(TRIGGER_SHOW);
  }
  // Hidden at the end of anything: an in transition starts again from its
  // start place at the next show.
  if (!show && status == kShowStatusHidden && object_ && page_ && object_->GetTransitionType(true) != 0 &&
      runningType_ == 0) {
    // PrepareTransition also sets up a running transition and its pictures. Only the start place
    // is wanted now, so the lines after it undo the rest.
    if (object_->GetTransitionType(false) != 0) {
      PrepareTransition(true);
      runningType_ = 0;
      HoldTextControl(false);
      transPicture_.Free(0);
      fadePicture_.reset();
    }
  }
}

// Builds an action that the model does not contain, to show or hide this object now. It takes the
// same way through the main view as the object's real actions.
void CWndObject::PostTransitionRequest(bool show) {
  if (!page_ || !page_->GetMainView() || !object_) return;
  auto record = std::make_unique<RunActionRecord>();
  record->thenItem = std::make_unique<CActionItem>();
  record->thenItem->m_nKind = show ? ACTION_SHOWNOW : ACTION_HIDENOW;
  record->thenItem->m_nTarget = TARGET_OBJECT;
  record->thenItem->m_nTargetObjectId = object_->GetId();
  record->thenItem->m_pTargetObject = object_;
  record->source = object_;
  PostRunAction(page_->GetMainView(), std::move(record), page_);
}

void CWndObject::OnTimer(UINT id) {
  if (id == kTimerDelayedShow || id == kTimerDelayedHide) {
    // Window timers repeat, and this one is meant to fire once.
    KillTimer(id);
    // Only while the object still is to be shown (or hidden).
    const bool show = id == kTimerDelayedShow;
    // The bit must still agree with the request: a delayed show finds it clear if the object was
    // hidden meanwhile, and is dropped.
    if (show == ((state_ & OBJSTATE_SHOWN) != 0)) PostTransitionRequest(show);
    return;
  }
  if (!object_) return;
  for (CBaseObject* child : object_->GetChildren()) {
    auto* action = dynamic_cast<CAction*>(child);
    // FireEvent started the timer under the action's own id.
    if (action && child->GetType() == TAG_ACTN && UINT(action->GetId()) == id) {
      KillTimer(id);
      PostAction(action);
    }
  }
  // A timer that belongs to no action of the object ends too, so that it
  // cannot fire for ever.
  KillTimer(id);
}

void CWndObject::OnGetMinMaxInfo(MINMAXINFO* info) {
  // Replaces the system's default limits, which would stop a window from becoming very small or
  // larger than the screen.
  info->ptMinTrackSize = POINT{0, 0};
  info->ptMaxTrackSize = POINT{1500, 8000};
}

void CWndObject::OnDestroy() {
  if (object_) {
    // A size saved as -1 by -1 is not written back. If only one side is -1, both are.
    if (savedSize_.cx != -1 || savedSize_.cy != -1) {
      object_->SetWidth(savedSize_.cx);
      object_->SetHeight(savedSize_.cy);
    }
    if (savedPosition_.x != -1 || savedPosition_.y != -1) {
      CPlate* page = page_ ? page_->GetPage() : nullptr;
      object_->SetLeft(savedPosition_.x, page);
      object_->SetTop(savedPosition_.y, page);
    }
    // Without this, ObjectRect would go on using the runtime position.
    object_->m_bMoved = 0;
    object_->m_bResized = 0;
  }
  // The list does not own the child windows, so none is deleted here.
  children_.clear();
  background_.Free(0);
}

void DrawObjectPlaceholder(DC* dc, CCWObject* object, CPlate* page, int x, int y) {
  if (!dc || !object) return;
  // `x` and `y` are an offset that is added to the object's own place on the page.
  const int left = WrapAdd(object->GetLeft(page), x), top = WrapAdd(object->GetTop(page), y);
  DrawObjectFrame(dc, RECT{left, top, WrapAdd(left, object->GetWidth()), WrapAdd(top, object->GetHeight())});
}

void DrawObjectFrame(DC* dc, const RECT& r) {
  if (!dc) return;
  auto pen = Pen::Stock(BLACK_PEN);
  auto brush = Brush::Stock(WHITE_BRUSH);
  // The caller's pen and brush are put back below, so later drawing is not affected.
  auto oldPen = dc->SelectPen(pen);
  auto oldBrush = dc->SelectBrush(brush);
  dc->Rectangle(r.left, r.top, r.right, r.bottom);
  dc->SelectPen(oldPen);
  dc->SelectBrush(oldBrush);
}
