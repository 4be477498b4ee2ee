/*
 * Runs the window that shows one page: it makes child windows for the page's objects, composes
 * them into one picture that painting copies to the screen, and runs the page's actions, timers
 * and transitions. A load goes through reset, background, object windows and start, while cycle_
 * tracks its state. Message boxes and prompts run the queue, so a newer load can begin inside an
 * older one; loads_ and the state tell the older one to stop. Leaving waits until delayed hide
 * actions and out transitions have ended. Title actions are posted to the view as records. The
 * picture may be freed at rest and composed again on demand.
 */
#include "runtime/WndPage.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "actions/PageFrame.h"
#include "actions/RunActionRecord.h"
#include "actions/Test.h"
#include "actions/TestSection.h"
#include "common/StringIds.h"
#include "media/BmpScale.h"
#include "media/MediaFace.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/ResourceData.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/Action.h"
#include "objects/CWObject.h"
#include "objects/GroupObject.h"
#include "objects/MediaFileRules.h"
#include "objects/ObjButton.h"
#include "objects/ObjFormBase.h"
#include "objects/ObjText.h"
#include "objects/QuestionObject.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/PictureLimits.h"
#include "platform/richtext/TerKit.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Host.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Splitter.h"
#include "runtime/FlashSupport.h"
#include "runtime/FormWindows.h"
#include "runtime/NavigationWindows.h"
#include "runtime/PageHost.h"
#include "runtime/PageRenderer.h"
#include "runtime/ResourcePicture.h"
#include "runtime/RuntimeTimers.h"
#include "runtime/TransitionDraw.h"
#include "runtime/WndAnimImage.h"
#include "runtime/WndAudio.h"
#include "runtime/WndButton.h"
#include "runtime/WndDocument.h"
#include "runtime/WndEquation.h"
#include "runtime/WndImage.h"
#include "runtime/WndMenu.h"
#include "runtime/WndObject.h"
#include "runtime/WndTOC.h"
#include "runtime/WndText.h"
#include "runtime/WndVideo.h"

namespace {

// The page that first leaves pictures as frames says so; later ones do not.
std::atomic<bool> g_picturesFramedSaid{false};

// One page window at a time recomposes its picture.
bool g_recomposing = false;

// The object's own flag decides first, then the flag of the direct parent when that is a content
// object or a group. Ancestors further up are not asked. The answer picks the creation pass, so
// PicturesShown and CreateObjectWindows must both use this test to agree on the order.
bool IsOnTop(CCWObject* object) {
  if (object->m_bOnTop) return true;
  CBaseObject* p = object->GetParent();
  if (!p) return false;
  if (p->GetType() == TAG_CWOB)
    if (auto* cw = dynamic_cast<CCWObject*>(p)) return cw->m_bOnTop != 0;
  if (IsGroupTag(p->GetType()))
    if (auto* cw = dynamic_cast<CCWObject*>(p)) return cw->m_bOnTop != 0;
  return false;
}

}  // namespace

namespace {

// Page windows alive, for rest.
std::vector<CWndPage*>& PageWindows() {
  // A function-local static is built at its first use, so a page window can register itself
  // whatever the order in which other static objects are set up.
  static std::vector<CWndPage*> pages;
  return pages;
}

}  // namespace

CWndPage::CWndPage() { PageWindows().push_back(this); }

// The window leaves the list first, so that RestPictures cannot reach a page that is being taken
// down. The object windows are deleted while their parent window still exists, and the page is not
// shown again after that.
CWndPage::~CWndPage() {
  std::erase(PageWindows(), this);
  PageWindowDestroyed(this);
  DeleteObjectWindows(false);
  DestroyWindow();
  if (textControl_) CloseTer(textControl_);
}

// Returns 1 when the window exists and the load was asked for, 0 when it could not be created. The
// view is stored before the size is worked out because the zoom comes from it; page_ is set early
// only for that measurement.
int CWndPage::CreatePageWindow(ui::Window* view, CPlate* page, ui::Window* pane) {
  view_ = view;
  page_ = page;
  ComputePageSize();
  RECT client{};
  // With a pane the client rectangle stays empty, so both offsets below come out as 0 and the pane
  // decides the place.
  if (view && !pane) view->GetClientRect(&client);
  // Centres a page smaller than the view and puts a larger one at the edge: a client 1000 wide and
  // a page 800 wide give an offset of 100, a page 1200 wide gives 0.
  offsetX_ = client.Width() > width_ ? (client.Width() - width_) / 2 : 0;
  offsetY_ = client.Height() > height_ ? (client.Height() - height_) / 2 : 0;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (width_ > 0 && height_ > 0) style |= WS_VISIBLE;
  const WString className = CAppCommon::Instance() ? CAppCommon::Instance()->m_strObjectWndClass : WString();
  if (!view || !CreateEx(0, className, WString(), style,
                         RECT{offsetX_, offsetY_, offsetX_ + width_, offsetY_ + height_}, pane ? pane : view, 0)) {
    host::MessageBox(nullptr, LoadResString(IDS_WINDOW_ERROR), LoadResString(IDS_APP_TITLE), MB_OK);
    return 0;
  }
  page_ = nullptr;  // loaded below
  SetPage(page, {.force = true, .skipChecks = true});
  return 1;
}

// Needs page_ and view_ to be current. The product is formed in 64 bits, so a large page at a high
// zoom does not overflow before the division, which drops the fraction: 333 at 150 percent gives
// 499. Without a page the size is 0 by 0.
void CWndPage::ComputePageSize() {
  width_ = height_ = 0;
  if (!page_) return;
  int32_t w = 0, h = 0;
  page_->GetPageSize(&w, &h);
  width_ = int(int64_t(w) * GetZoomPercent() / 100);
  height_ = int(int64_t(h) * GetZoomPercent() / 100);
}

POINT CWndPage::GetPlacementPoint() const {
  // Only -1 in both coordinates means that no point was set; a point with a single -1 is used as
  // it stands. Otherwise the middle of the part that fits the view is taken: a page of 800 by 600
  // in a client of 500 by 700 gives 250, 300.
  if (placement_.x != -1 || placement_.y != -1) return placement_;
  int w = width_, h = height_;
  if (view_) {
    RECT client;
    view_->GetClientRect(&client);
    w = std::min(w, int(client.Width()));
    h = std::min(h, int(client.Height()));
  }
  return POINT{w / 2, h / 2};
}

// Hands back the former setting, so that a caller can restore it instead of switching redrawing on
// for someone who still holds it off.
bool CWndPage::SetRedrawEnabled(bool enabled) {
  const bool old = redrawEnabled_;
  redrawEnabled_ = enabled;
  return old;
}

// ---- Loading ----

void CWndPage::DeleteObjectWindows(bool showAgain) {
  // These lists point to windows that are about to be deleted, so they are emptied before the
  // first one goes.
  showing_.clear();
  hiding_.clear();
  moving_.clear();
  sizing_.clear();
  std::vector<CWndObject*> windows;
  // The list is taken out of the member first: whatever a window's destructor calls back into
  // finds windows_ empty and not a pointer to a window already gone.
  windows.swap(windows_);
  if (windows.empty()) return;
  // The windows go while the page is hidden: the page is drawn whole again
  // once shown, so no window going marks the area it leaves on the page and
  // on every sibling it meets (a cost that grows with the page's windows, and
  // with their square where they overlap).
  const bool shown = (GetStyle() & WS_VISIBLE) != 0;
  if (shown) ShowWindow(SW_HIDE);
  // Goes backwards through the order of creation, so a window made later goes before the ones it
  // may depend on.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) delete *it;
  if (shown && showAgain) ShowWindow(SW_SHOW);
}

void CWndPage::SetPage(CPlate* page, PageChange change) { cycle_.Request(page, change, *this); }

// A page whose picture was given back at rest still counts as showing. A current page that has
// neither a picture nor one left for later does not.
bool CWndPage::IsShowing(const CPlate* page) const {
  return page && page == page_ && (picture_.m_cx > 0 || pictureAtRest_);
}

bool CWndPage::IsCrowded(CPlate* page) const { return page && page != page_ && HasTooManyObjects(page); }

void CWndPage::RefuseCrowdedPage() {
  host::MessageBox(nullptr, LoadResString(IDS_TOO_MANY_PAGE_OBJECTS), LoadResString(IDS_APP_TITLE),
                   MB_OK | MB_ICONWARNING);
}

void CWndPage::CancelDrag() { drag_.Cancel(); }

void CWndPage::ScrollViewToTop() {
  if (IPageHost* host = GetHost(); host && !frame_ && !host->IsFrameSet()) {
    const POINT at = host->GetScrollPosition();
    if (at.x != 0 || at.y != 0) host->ScrollToPosition(POINT{0, 0});
  }
}

// Leaving: the answers of the page's questions are stored (their feedback
// runs before the page changes), then the hide actions of the page and the
// out transitions of its objects run; the change waits for the work that
// takes time.
bool CWndPage::LeavePage(CPlate* page, bool storeAnswers) {
  if (page_ && page != page_ && storeAnswers && !questions_.empty()) {
    // Storing an answer may post feedback. Comparing the counter before and after the loop shows
    // whether any was posted, and only then does the change have to wait.
    const int before = feedbackPosted_;
    for (CObjQuestion* q : std::vector<CObjQuestion*>(questions_)) StoreQuestionAnswer(q);
    if (page_ && feedbackPosted_ != before) WaitToLeave(page);
  }
  if (page_ && (triggerMask_ & TriggerBit(TRIGGER_HIDE))) {
    // Clearing the mask makes the hide actions run once, even if leaving is asked again. It also
    // stops key and mouse actions from starting while the page goes, as those handlers test the
    // mask first.
    triggerMask_ = 0;
    // The key of -1 tells RunPageActions that the whole page is leaving, so it starts the out
    // transitions of the objects too.
    RunPageActions(TRIGGER_HIDE, -1, 0);
    if (pendingExitTimers_ > 0 || !hiding_.empty()) WaitToLeave(page);
  }
  // False means that nothing holds the change. True, below, means that the change was put off and
  // will come through the record of PostPageChange.
  if (cycle_.State() != PageLoadState::Leaving) return false;
  // Show transitions still running end at once.
  for (CWndObject* w : std::vector<CWndObject*>(showing_)) w->StepTransition(true, true);
  showing_.clear();
  for (CWndObject* w : windows_) w->EnableWindow(FALSE);
  // When only feedback made the page wait, no timer or transition is left whose end could finish
  // the change, so it is posted right here.
  if (pendingExitTimers_ == 0 && hiding_.empty()) PostPageChange();
  return true;
}

// May be called twice for one change, for feedback and again for hide actions. The newest target
// replaces the older one, while the state is moved only once.
void CWndPage::WaitToLeave(CPlate* page) {
  cycle_.SetTarget(page);
  if (cycle_.State() != PageLoadState::Leaving) cycle_.MoveTo(PageLoadState::Leaving);
}

// Memory that runs out while a page is made leaves no page shown: the
// windows made so far go, the learner is told, and the viewer goes on.
void CWndPage::LoadPage(CPlate* page) {
  try {
    BuildPage(page);
  } catch (const std::bad_alloc&) {
    ResetForPage(nullptr);
    ShowNoPage();
    // What the page took goes back to the system, so that the message (and
    // the threads its drawing may start) finds room.
    malloc_trim(0);
    host::MessageBox(nullptr, LoadResString(IDS_PAGE_NO_MEMORY), LoadResString(IDS_APP_TITLE), MB_OK);
  }
}

// Each step may end the load early, either because the page cannot be shown or because a newer
// load took over. In the second case the members already belong to the newer page, so nothing may
// be undone or set here after such a return.
void CWndPage::BuildPage(CPlate* page) {
  ResetForPage(page);
  if (!page) {
    ShowNoPage();
    return;
  }
  if (AsksForName(page)) {
    // The prompt's loop runs what waits in the queue: a page change asked
    // meanwhile wins, and this load stops.
    const int load = loads_;
    if (!AskLearnerName(page) || ChangedMeanwhile(load)) return;
  }
  CTitleData* title = page->m_pIndexTitle;
  if (!title && CAppCommon::Instance()) title = &CAppCommon::Instance()->g_TitleData;
  if (title) title->UpdatePageVariables(page);
  ComputePageSize();
  std::vector<CBaseObject*> objects;
  CPlate::CollectPageObjects(page, objects, CPlate::GetEnclosingTest(page) ? COLLECT_NOINHERITEDQUESTIONS : 0);
  CPlate::RemoveExcludedObjects(page, objects);
  // A page of no objects in a window not on screen (the title, loaded first
  // at start-up and replaced by its first page before the frame shows) has
  // its picture made when first painted or read.
  const bool composeLater = objects.empty() && !IsWindowVisible();
  if (!MakePageBackground(page, composeLater)) return;
  if (!BuildObjectWindows(page, objects)) return;
  StartPage(page);
}

// The page shown goes with its windows, actions and timers.
void CWndPage::ResetForPage(CPlate* page) {
  // Any state other than Building makes CreateObjectWindows and CreateObjectWindow stop, so an
  // outer load interrupted by this one makes no more windows for now. The load number below covers
  // the time after this load has finished.
  cycle_.MoveTo(PageLoadState::NoPage);
  // A load remembers this number before a step that may run the queue and compares it afterwards.
  // OnPageOnScreen uses it in the same way, to ignore a paint that belonged to an earlier load.
  ++loads_;
  onScreen_ = false;
  pendingExitTimers_ = 0;
  actions_.clear();
  questions_.clear();
  // A matching pair waiting for its timer waits no more: the timer goes.
  drag_.Cancel();
  drag_.MatchDone();
  triggerMask_ = 0;
  previous_ = page_;
  page_ = page;
  cycle_.SetTarget(nullptr);
  background_.reset();
  DeleteObjectWindows();
  // A timer left over from the old page would fire into the new one, where OnTimer would look up
  // its id among the wrong actions. ArmTimer records each id it arms, so the list covers the
  // first-delay and the repeating timers alike.
  for (UINT id : timerIds_) KillTimer(id);
  timerIds_.clear();
  // The picture may serve the next page (made again it would only be
  // cleared and painted over); not while a name prompt shows.
  if (!page || AsksForName(page)) picture_.Free(0);
}

void CWndPage::ShowNoPage() {
  ComputePageSize();
  offsetX_ = offsetY_ = 0;
  if (view_) {
    RECT client;
    view_->GetClientRect(&client);
    // The scroll range is set to the client area itself, which leaves nothing to scroll to.
    SetHostScroll(client.Width(), client.Height(), true);
  }
  SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | (frame_ ? SWP_NOMOVE : 0));
  ShowWindow(SW_HIDE);
  sound_.Play(nullptr);
  // No page: the title may be closing, and its pictures go with it.
  ClearPictureCache();
}

// The page picture over the page's background colour and picture (scaled to
// the zoom when it can be), the window placed and shown; false when the page
// shows nothing.
bool CWndPage::MakePageBackground(CPlate* page, bool composeLater) {
  if (height_ < 0 || width_ < 0) {
    picture_.Free(0);
    return false;
  }
  // Only a size within kMaxPicturePixels may be left for later. A larger page is tried at once, so
  // that a failure is reported while loading and not in the middle of a paint. An existing picture
  // is used straight away too.
  if (composeLater && !picture_.m_pDC && width_ > 0 && height_ > 0 &&
      uint64_t(width_) * uint64_t(height_) <= kMaxPicturePixels) {
    // As a picture given back at rest: composed whole when next needed.
    pictureState_ = 0;
    pictureAtRest_ = true;
  } else if (!MakePagePicture()) {
    // A page of no size has no picture and shows nothing; one larger than a
    // picture can be is refused as too large.
    if (width_ > 0 && height_ > 0) {
      // The product is formed in 64 bits: 50000 by 50000 is 2,500,000,000 pixels, more than a
      // signed 32-bit integer holds.
      const bool tooLarge = uint64_t(width_) * uint64_t(height_) > kMaxSurfacePixels;
      const WString text = tooLarge ? WString::Format(LoadResString(IDS_PAGE_TOO_LARGE).view(), width_, height_)
                                    : LoadResString(IDS_PICTURE_ERROR);
      host::MessageBox(nullptr, text, LoadResString(IDS_APP_TITLE), MB_OK);
    }
    picture_.Free(0);
    // Only a page with a real size stops here. One of no size goes on without a picture, so its
    // objects and actions still get their turn.
    if (width_ > 0 && height_ > 0) return false;
  }
  PlaceInView();
  ShowWindow(SW_SHOW);
  // Loaded into a local bitmap, not into background_: if a newer page is loaded while the message
  // box is open, its background must not be replaced by this one.
  auto bg = std::make_unique<CBmp>();
  const int load = loads_;
  const bool loaded = LoadResourcePicture(page->GetBackgroundImage(), *bg, 1);
  // The message box of a bad picture runs the queue: a page change asked
  // meanwhile wins, and this load stops.
  if (ChangedMeanwhile(load)) return false;
  if (loaded) {
    // When the picture could be scaled to the zoom here, ComposeBackground draws it as it is.
    // Otherwise the flag stays false and the picture is stretched each time the page is composed.
    backgroundPrescaled_ = ScaleBitmap(bg.get(), 0, 0) != 0;
    background_ = std::move(bg);
  }
  if (picture_.m_pDC) ComposeBackground(picture_.m_pDC.get());
  return true;
}

// The page's objects and their windows, drawn into the page picture as they
// are made; the questions of the page are registered with their answers
// reset (stored placements put back).
bool CWndPage::BuildObjectWindows(CPlate* page, const std::vector<CBaseObject*>& objects) {
  const int load = loads_;
  firstPaintDone_ = false;
  pictureBudget_ = kPicturePixelBudget;
  picturesFramed_ = false;
  // Uses the list that PicturesShown builds in the order in which the windows are made, under the
  // same pixel budget the page has just been given.
  DecodePicturesAhead(PicturesShown(objects), pictureBudget_);
  testSubmitted_ = false;
  cycle_.MoveTo(PageLoadState::Building);
  composed_.clear();
  // Starts the record of what is drawn into the picture and where. It is kept only when there is a
  // picture to draw into; PictureComposed later compares it with the windows to see whether a
  // second composing can be spared.
  composedInOrder_ = picture_.m_pDC != nullptr;
  // The first pass makes the ordinary windows, the second those on top, so the latter are created
  // and drawn after everything they have to cover. Questions are registered in the first pass
  // only, just before the windows of the same object, so that answers put back are in place when
  // those windows are made.
  for (int pass = 0; pass < 2; ++pass)
    for (CBaseObject* o : objects) {
      if (pass == 0) RegisterQuestions(o, 0);
      CreateObjectWindows(o, pass, 0);
      // A bad picture's message box runs the queue: a page change asked
      // meanwhile wins, and this load stops.
      if (loads_ != load) return false;
    }
  // A field may show a new value once all windows exist. A text that changed no longer matches
  // what was drawn into the picture at its creation, so the picture cannot be taken as finished.
  for (CWndObject* w : windows_)
    if (auto* text = dynamic_cast<CWndText*>(w); text && text->IsWindow() && text->OnRefreshFields(false))
      PictureDrawnOutOfOrder();
  if (questions_.size() == 1) questions_[0]->StartTimer();
  // From here on CreateObjectWindow refuses to add windows, as it accepts them only in the
  // Building state.
  cycle_.MoveTo(PageLoadState::Shown);
  // The windows were drawn over the background as they were made: composed
  // again, the picture would come out the same. A picture left for later is
  // composed by the paint.
  if (pictureAtRest_ || PictureComposed()) Invalidate(FALSE);
  else RedrawPage(nullptr);
  PictureDrawnOutOfOrder();
  return true;
}

// Page actions, the page's notices and its background sound. A page shown
// in one frame leaves the focus where it is in another (a table of contents
// the learner is using).
void CWndPage::StartPage(CPlate* page) {
  ui::Window* focus = ui::GetFocus();
  if (!(frame_ && focus && view_ && view_->IsChild(focus) && !dynamic_cast<CWndPage*>(focus) && !IsChild(focus)))
    SetFocus();
  CollectPageActions(page, 0);
  // The excluded actions go only after collecting, so a trigger bit may stay set with no action
  // behind it. That costs an empty search in RunPageActions and nothing more.
  actions_.erase(std::remove_if(actions_.begin(), actions_.end(),
                                [&](CAction* a) {
                                  return std::find(page->m_excluded.begin(), page->m_excluded.end(), a) !=
                                         page->m_excluded.end();
                                }),
                 actions_.end());
  if (triggerMask_ & TriggerBit(TRIGGER_SHOW)) RunPageActions(TRIGGER_SHOW);
  // Works on a copy, because what an event sets off may change windows_ during the loop.
  for (CWndObject* w : std::vector<CWndObject*>(windows_)) w->FireEvent(TRIGGER_PAGESHOW);
  PostTask([this, page] {
    // By the time this task runs another page may be current; only the page still shown is marked.
    // A visit state set earlier is left alone.
    if (page && page == page_ && page->m_nVisitState == VISIT_NONE) page->SetVisitState(VISIT_DONE);
    UpdateVisitedIndicators();
  });
  if (triggerMask_ & TriggerBit(TRIGGER_TIMER)) ArmTimerActions();

  sound_.Play(page);

  if (view_) {
    if (IPageFrame* frame = PageFrameOf(view_->GetParent())) frame->OnPageLoaded(false, false);
    view_->PostTask([view = view_, page, frame = frame_] {
      if (auto* host = dynamic_cast<IPageHost*>(view)) host->OnPageShown(page, frame);
    });
  }
  // Without a current object this runs no key actions and gives the focus to the first form
  // element, if the page has one.
  TabToNextFormElement(nullptr, false);
  PrepareQuestions();
  Invalidate(FALSE);
}

void CWndPage::PostPageChange() {
  if (!view_) return;
  auto record = std::make_unique<RunActionRecord>();
  // With a target the record carries no item, because the page to go to stays in cycle_. Without
  // one, the exit item is marked as having its exit work done, so that this work is not started
  // again.
  if (!cycle_.Target()) {
    // Leaving to no page ends the run once the exit work is done.
    record->thenItem = std::make_unique<CActionItem>();
    record->thenItem->m_nKind = ACTION_EXIT;
    record->thenItem->m_nItemFlags |= ITEMFLAG_EXITWORKDONE;
  }
  PostRunAction(view_, std::move(record), this);
}

// Looks for the nearest page window at or above the owner. Its media are held until OnPageOnScreen
// has set the flag; an owner outside any page window may start at once.
bool CWndPage::MediaMayStart(HWND owner) {
  for (ui::Window* w = ui::Window::FromHandle(owner); w; w = w->GetParent())
    if (auto* page = dynamic_cast<CWndPage*>(w)) return page->onScreen_;
  return true;
}

IPageHost* CWndPage::GetHost() const { return dynamic_cast<IPageHost*>(view_); }

// The result is above 0 in every case, with 100 standing in for a missing host or a zoom of 0 or
// less, so sizes made from it do not collapse or turn negative.
int CWndPage::GetZoomPercent() const {
  const IPageHost* host = GetHost();
  const int zoom = host ? host->GetZoomPercent() : 100;
  return zoom > 0 ? zoom : 100;
}

void CWndPage::SetHostScroll(int cx, int cy, bool toOrigin) {
  IPageHost* host = GetHost();
  // In a frame or a frame set the view's scrolling does not belong to this page, so the call does
  // nothing there.
  if (!host || frame_ || host->IsFrameSet()) return;
  host->SetScrollSizes(cx, cy);
  if (toOrigin) {
    const POINT at = host->GetScrollPosition();
    if (at.x != 0 || at.y != 0) host->ScrollToPosition(POINT{0, 0});
  }
}

void CWndPage::PlaceInView() {
  if (view_ && !frame_ && !(GetHost() && GetHost()->IsFrameSet())) {
    SetHostScroll(width_, height_, true);
    // Read only after the scroll sizes are set, since scroll bars that come or go change the
    // client area used for centring.
    RECT client;
    view_->GetClientRect(&client);
    offsetX_ = client.Width() > width_ ? (client.Width() - width_) / 2 : 0;
    offsetY_ = client.Height() > height_ ? (client.Height() - height_) / 2 : 0;
  }
  // In a frame the splitter places the window and the frame set scrolls.
  const POINT scroll = GetHost() && !frame_ ? GetHost()->GetScrollPosition() : POINT{0, 0};
  // The window moves against the scroll position: with an offset of 0 and a scroll of 120 it lies
  // at -120. In a frame only the size is applied.
  SetWindowPos(HWND_TOP, offsetX_ - scroll.x, offsetY_ - scroll.y, width_, height_,
               SWP_NOZORDER | SWP_NOACTIVATE | (frame_ ? SWP_NOMOVE : 0));
}

// For a view whose size changed: the page keeps its size and scroll position and only its offset
// is worked out again. Without a page the scroll range follows the client area.
void CWndPage::CenterInView(int clientWidth, int clientHeight) {
  if (frame_ || (GetHost() && GetHost()->IsFrameSet())) return;
  if (!page_) {
    SetHostScroll(clientWidth, clientHeight, false);
    return;
  }
  offsetX_ = clientWidth > width_ ? (clientWidth - width_) / 2 : 0;
  offsetY_ = clientHeight > height_ ? (clientHeight - height_) / 2 : 0;
  const POINT scroll = GetHost() ? GetHost()->GetScrollPosition() : POINT{0, 0};
  if (IsWindow())
    SetWindowPos(HWND_TOP, offsetX_ - scroll.x, offsetY_ - scroll.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Checks before a page change ----

bool CWndPage::MustSubmitTestFirst(CPlate* page) const {
  // True only when the change leads out of the test around the current page and that test, or its
  // section, has a random count other than 0. Going to no page counts as leaving the test.
  if (!page_ || testSubmitted_ || !view_) return false;
  CPlate* test = CPlate::GetEnclosingTest(page_);
  if (!test || test == (page ? CPlate::GetEnclosingTest(page) : nullptr)) return false;
  auto* t = dynamic_cast<CTest*>(test);
  auto* section = dynamic_cast<CTestSection*>(CPlate::GetEnclosingTestSection(page_));
  return (t && t->m_nRandomCount != 0) || (section && section->m_nRandomCount != 0);
}

// The executor submits the test and navigates on.
void CWndPage::PostTestSubmit() {
  auto record = std::make_unique<RunActionRecord>();
  record->thenItem = std::make_unique<CActionItem>();
  record->thenItem->m_nKind = ACTION_SUBMITTEST;
  record->source = CPlate::GetEnclosingTest(page_);
  // Set before the record is posted, so that the navigation which follows the submission is not
  // held up by MustSubmitTestFirst again. BuildObjectWindows clears it for the next page.
  testSubmitted_ = true;
  PostRunAction(view_, std::move(record), this);
}

bool CWndPage::MissesRequiredAnswers(CPlate* page) const {
  // Loading the current page again is not held up, while going to no page counts as leaving.
  // Questions without an answer variable are passed over below, as there is nothing to check.
  if (!page_ || page == page_) return false;
  auto* test = dynamic_cast<CTest*>(CPlate::GetEnclosingTest(page_));
  if (!test || !test->m_bForceAnswerAll) return false;
  return std::any_of(questions_.begin(), questions_.end(),
                     [](const CObjQuestion* q) { return q->m_pAnswerVar && q->m_pAnswerVar->GetValue().IsEmpty(); });
}

void CWndPage::ShowMissingAnswersMessage() {
  WString text = LoadResString(IDS_MUST_ANSWER_ALL), custom;
  if (CAppCommon* app = CAppCommon::Instance();
      app && app->GetTitleMessage(IDS_MUST_ANSWER_ALL, custom, FALSE) && !custom.IsEmpty())
    text = custom;
  const WString caption = CAppCommon::Instance() ? CAppCommon::Instance()->m_strAppTitle : LoadResString(IDS_APP_TITLE);
  host::MessageBox(nullptr, text, caption, MB_OK | MB_TOPMOST | MB_ICONERROR);
}

// Asks only for a test that does something with its result and wants a name, and only while no
// name is stored. ResetForPage and BuildPage both call this in one load and rely on the same
// answer.
bool CWndPage::AsksForName(CPlate* page) const {
  auto* test = dynamic_cast<CTest*>(CPlate::GetEnclosingTest(page));
  CAppCommon* app = CAppCommon::Instance();
  return test && test->m_nResultAction != RESULT_NONE && test->m_bPromptForName && app &&
         app->m_strStudentName.IsEmpty();
}

bool CWndPage::MakePagePicture() {
  pictureAtRest_ = false;
  // The picture of the last page is used again when the size is the same and its drawing state can
  // be put back. This keeps clip areas, fonts or colours selected by the old page's drawing out of
  // the new one.
  if (picture_.m_pDC && width_ > 0 && height_ > 0 && picture_.m_cx == width_ && picture_.m_cy == height_ &&
      pictureState_ > 0 && picture_.m_pDC->RestoreDC(pictureState_)) {
    // Restoring takes the saved state off the stack, so it is saved afresh for the next page.
    pictureState_ = picture_.m_pDC->SaveDC();
    return true;
  }
  pictureState_ = 0;
  // Not cleared: the page's background covers it at once.
  if (!picture_.Create(width_, height_, false) || !picture_.m_pDC) return false;
  pictureState_ = picture_.m_pDC->SaveDC();
  return true;
}

bool CWndPage::AskLearnerName(CPlate* page) {
  auto* test = dynamic_cast<CTest*>(CPlate::GetEnclosingTest(page));
  // A view without a name dialog cannot ask: the test goes on without a name.
  IPageHost* host = GetHost();
  if (!host || host->AskLearnerName(this)) return true;
  // Cancelled: the test's cancel action runs, without the checks of a page
  // change.
  if (view_) {
    auto record = std::make_unique<RunActionRecord>();
    record->thenItem = std::make_unique<CActionItem>(test->m_cancelItem);
    record->thenItem->m_nRunFlags = RUNFLAG_RUNTIME;
    record->source = test;
    PostRunAction(view_, std::move(record), this);
  }
  return false;
}

// Finds questions that stand directly on the page or directly in a group; a group inside a group
// is not searched. The check for a known question matters because a second visit would reset its
// answer again.
void CWndPage::RegisterQuestions(CBaseObject* object, int depth) {
  if (!object || depth > kMaxObjectDepth) return;
  if (object->GetType() == TAG_OQST) {
    auto* q = dynamic_cast<CObjQuestion*>(object);
    if (!q || std::find(questions_.begin(), questions_.end(), q) != questions_.end()) return;
    questions_.push_back(q);
    q->ResetAnswer();
    if (q->m_nQuestionType == QTYPE_MATCHING || q->m_nQuestionType == QTYPE_DRAGDROP) q->ApplyAnswerText();
  } else if (object->GetType() == TAG_OGRP) {
    for (CBaseObject* child : object->GetChildren())
      if (child->GetType() == TAG_OQST) RegisterQuestions(child, depth + 1);
  }
}

void CWndPage::ComposeBackground(DC* dc) {
  if (!page_ || !dc) return;
  const COLORREF colour = page_->GetBackColor();
  const bool stretch = !backgroundPrescaled_ && GetZoomPercent() != 100;
  // Tiles of an opaque picture cover the page whole.
  const int zoom = stretch ? GetZoomPercent() : 100;
  // The colour may be left out only if the tiles cover everything. A scaled side below one pixel,
  // such as 3 pixels at 25 percent (75, less than 100), gives tiles of size 0 that TileBackground
  // does not draw, so the colour is needed then.
  if (!background_ || !background_->IsOpaque() || int64_t(background_->m_cx) * zoom < 100 ||
      int64_t(background_->m_cy) * zoom < 100)
    dc->FillSolidRect(RECT{0, 0, width_, height_}, colour == COLORREF(-1) ? kDefaultBackColor : colour);
  if (background_) TileBackground(*background_, dc, width_, height_, stretch);
}

void CWndPage::TileBackground(CBmp& picture, DC* dc, int width, int height, bool stretch) {
  int tw = picture.m_cx, th = picture.m_cy;
  if (stretch) {
    tw = tw * GetZoomPercent() / 100;
    th = th * GetZoomPercent() / 100;
  }
  // A tile size of 0 would keep the loops below from ever advancing. Tiles at the right and bottom
  // edges may reach past the page.
  if (tw <= 0 || th <= 0 || !dc) return;
  for (int y = 0; y < height; y += th)
    for (int x = 0; x < width; x += tw) {
      if (stretch) picture.StretchDraw(dc, x, y, tw, th, 0, 0, picture.m_cx, picture.m_cy);
      else picture.Draw(dc, x, y);
    }
}

namespace {

template <class W>
std::unique_ptr<CWndObject> MakeWindow(CWndPage* page, CCWObject* object, int& ok) {
  auto w = std::make_unique<W>();
  ok = w->CreateForObject(page, object);
  return w;
}

}  // namespace

// Picks the window class by the kind of content and tries to create it. Until the window is
// accepted the local pointer owns it, so a failure or a newer load deletes it on return. Once
// accepted it belongs to windows_, and DeleteObjectWindows deletes it.
CWndObject* CWndPage::CreateObjectWindow(CCWObject* object) {
  std::unique_ptr<CWndObject> window;
  int ok = 0;
  switch (object->m_nContentKind) {
    case CONTENT_TEXT: {
      auto* text = dynamic_cast<CObjText*>(object);
      // A text published as an image is shown by the image window, provided that its picture
      // resource is there; otherwise it is shown as live text.
      if (text && text->m_bPublishAsImage && IsRealPointer(object->m_pRes)) {
        auto w = std::make_unique<CWndImage>();
        ok = w->CreateForObject(this, object);
        window = std::move(w);
      } else if (text) {
        auto w = std::make_unique<CWndText>();
        ok = w->CreateTextWindow(this, text);
        window = std::move(w);
      }
      break;
    }
    case CONTENT_IMAGE: {
      auto w = std::make_unique<CWndImage>();
      ok = w->CreateForObject(this, object);
      window = std::move(w);
      break;
    }
    case CONTENT_BUTTON: {
      auto* button = dynamic_cast<CObjButton*>(object);
      if (!button) break;
      auto w = std::make_unique<CWndButton>();
      ok = w->CreateForObject(this, button);
      window = std::move(w);
      break;
    }
    case CONTENT_DOCUMENT:
      window = MakeWindow<CWndDocument>(this, object, ok);
      break;
    case CONTENT_REFERENCELIST:
      window = MakeWindow<CWndReferenceList>(this, object, ok);
      break;
    case CONTENT_EQUATION:
      window = MakeWindow<CWndEquation>(this, object, ok);
      break;
    case CONTENT_OTHER:
      window = MakeWindow<CWndOther>(this, object, ok);
      break;
    case CONTENT_ANIMIMAGE: {
      auto w = std::make_unique<CWndAnimImage>();
      ok = w->CreateForObject(this, object);
      window = std::move(w);
      break;
    }
    case CONTENT_AUDIO: {
      auto w = std::make_unique<CWndAudio>();
      ok = w->CreateForObject(this, object);
      window = std::move(w);
      break;
    }
    case CONTENT_VIDEO: {
      auto w = std::make_unique<CWndVideo>();
      ok = w->CreateVideoWindow(this, object);
      window = std::move(w);
      break;
    }
    case CONTENT_FORMBASE:
    case CONTENT_MENU:
      window = CreateFormOrMenuWindow(this, object);
      ok = window ? 1 : 0;
      break;
    default:
      if (IsNavigationKind(object->m_nContentKind)) {
        window = CreateNavigationWindow(this, object);
        ok = window != nullptr;
      }
      // Kinds without a window class yet show nothing.
      break;
  }
  // Another page was loaded while this window was made (its message box
  // ran the queue): the window goes with the page it was made for.
  if (!window || !ok || cycle_.State() != PageLoadState::Building) return nullptr;
  CWndObject* w = window.release();
  windows_.push_back(w);

  // Draw it into the page picture.
  bool draw = true;
  CBaseObject* parent = object->GetParent();
  // A window inside a block is left to the block's own drawing. An object with a show transition
  // stays out as well, since it must not be seen before its transition brings it in.
  if (parent && parent->GetType() == TAG_CWOB) draw = false;
  if (object->GetTransitionType(true) != 0) draw = false;
  if (object->m_nContentKind == CONTENT_AUDIO && !object->HasDisplayArea()) draw = false;
  if (object->m_nContentKind == CONTENT_OTHER)
    draw = object->HasDisplayArea() && !(parent && parent->GetType() == TAG_CWOB);
  // A window wholly outside the picture is neither drawn nor recorded. PictureComposed applies the
  // same test, so the two lists stay comparable.
  if (draw && picture_.m_pDC && RectMeets(w->GetRectInParent(), picture_.m_cx, picture_.m_cy)) {
    const POINT at{object->GetLeft(page_), object->GetTop(page_)};
    w->Draw(picture_.m_pDC.get(), at.x, at.y, 0);
    if (composedInOrder_) composed_.emplace_back(w, at);
  }
  return w;
}

// The placed pictures of image objects, in the order their windows are made,
// at the size they are shown (at the page's own scale only).
std::vector<PictureWant> CWndPage::PicturesShown(const std::vector<CBaseObject*>& objects) const {
  std::vector<PictureWant> wants;
  // At another zoom the shown sizes differ from those of the page, so the list stays empty and no
  // pictures are asked for ahead.
  if (GetZoomPercent() != 100) return wants;
  // The lambda receives itself as an argument so that it can recurse. Its walk has to follow
  // CreateObjectWindows, both in the pass test and in going into text blocks and groups, or the
  // pictures would come in another order than the windows that want them.
  auto walk = [&](auto& self, CBaseObject* object, int pass, int depth) -> void {
    if (!object || depth > kMaxObjectDepth) return;
    if (object->GetType() == TAG_CWOB) {
      auto* cw = dynamic_cast<CCWObject*>(object);
      if (!cw) return;
      if (cw->m_nContentKind == CONTENT_IMAGE && (IsOnTop(cw) ? 1 : 0) == pass && IsValidResource(cw->m_pRes) &&
          cw->m_nX != -1 && cw->m_nWidth != -1)
        wants.push_back(PictureWant{cw->m_pRes, std::max(1, cw->GetWidth()), std::max(1, cw->GetHeight())});
      if (cw->m_nContentKind == CONTENT_TEXT)
        for (CBaseObject* child : cw->GetChildren()) self(self, child, pass, depth + 1);
    } else if (IsGroupTag(object->GetType())) {
      for (CBaseObject* child : object->GetChildren()) self(self, child, pass, depth + 1);
    }
  };
  for (int pass = 0; pass < 2; ++pass)
    for (CBaseObject* o : objects) walk(walk, o, pass, 0);
  return wants;
}

namespace {

// Adds the objects that get windows under `object` (as CreateObjectWindows
// walks it) to `count`, stopping past `most`.
void CountWindowedObjects(CBaseObject* object, int depth, size_t most, size_t& count) {
  // Counting ends as soon as the limit is passed, so a huge page costs little more than the limit:
  // with a limit of 3 the count stops at 4, which is enough to answer the question.
  if (!object || depth > kMaxObjectDepth || count > most) return;
  if (object->GetType() == TAG_CWOB) {
    ++count;
    if (auto* cw = dynamic_cast<CCWObject*>(object); cw && cw->m_nContentKind == CONTENT_TEXT)
      for (CBaseObject* child : cw->GetChildren()) CountWindowedObjects(child, depth + 1, most, count);
  } else if (IsGroupTag(object->GetType())) {
    for (CBaseObject* child : object->GetChildren()) CountWindowedObjects(child, depth + 1, most, count);
  }
}

}  // namespace

bool CWndPage::HasTooManyObjects(CPlate* page) const {
  std::vector<CBaseObject*> objects;
  // The flags and the exclusion are the same as in BuildPage. If they differed, pages would be
  // judged by objects that are not the ones loaded.
  CPlate::CollectPageObjects(page, objects, CPlate::GetEnclosingTest(page) ? COLLECT_NOINHERITEDQUESTIONS : 0);
  CPlate::RemoveExcludedObjects(page, objects);
  size_t count = 0;
  for (CBaseObject* o : objects) CountWindowedObjects(o, 0, kMostObjectsPerPage, count);
  return count > kMostObjectsPerPage;
}

void CWndPage::CreateObjectWindows(CBaseObject* object, int pass, int depth) {
  // The state is tested at each level, because a message box opened while one window is made can
  // start another load in the middle of this walk.
  if (!object || depth > kMaxObjectDepth || cycle_.State() != PageLoadState::Building) return;
  if (object->GetType() == TAG_CWOB) {
    auto* cw = dynamic_cast<CCWObject*>(object);
    if (!cw) return;
    cw->m_bMoved = 0;
    cw->m_bResized = 0;
    // The window is made in one pass only, but the children are walked in both, since a child may
    // be on top while its block is not.
    if ((IsOnTop(cw) ? 1 : 0) == pass) CreateObjectWindow(cw);
    if (cw->m_nContentKind == CONTENT_TEXT)
      for (CBaseObject* child : cw->GetChildren()) CreateObjectWindows(child, pass, depth + 1);
  } else if (IsGroupTag(object->GetType())) {
    for (CBaseObject* child : object->GetChildren()) CreateObjectWindows(child, pass, depth + 1);
  }
}

// ---- Going to objects, form tabbing ----

namespace {

bool IsPageContainerTag(ObjectTypeTag tag) {
  return tag == TAG_TITL || tag == TAG_CHAP || tag == TAG_SECT || tag == TAG_PAGE || tag == TAG_FRAM ||
         tag == TAG_TEST || tag == TAG_TRST || tag == TAG_ASSU || tag == TAG_TSEC;
}

// The page or other container that holds `object`.
CPlate* HoldingPlate(CBaseObject* object) {
  for (CBaseObject* p = object ? object->GetParent() : nullptr; p; p = p->GetParent())
    if (auto* plate = dynamic_cast<CPlate*>(p)) return plate;
  return nullptr;
}

bool IsFormElement(CWndObject* w) {
  CCWObject* o = w->GetObject();
  if (!o || o->m_nContentKind != CONTENT_FORMBASE) return false;
  const uint32_t k = o->GetKind();
  return k == FIELD_RADO || k == FIELD_CHKB || k == FIELD_ENTY || k == FIELD_COMB || k == FIELD_LIST;
}

}  // namespace

// An action leads to its parent, a container to its first page, a group to its members, which are
// selected, and a single object to the page that holds it. The nested flag marks a group inside a
// group, so that the outermost call alone changes the page and redraws.
void CWndPage::GoToObject(CBaseObject* object, bool scroll, CBaseObject* scrollTo, bool nested) {
  if (!IsRealPointer(object)) return;
  const ObjectTypeTag tag = object->GetType();
  if (tag == TAG_ACTN) {
    GoToObject(object->GetParent(), scroll, scrollTo, nested);
    return;
  }
  if (IsPageContainerTag(tag)) {
    auto* plate = dynamic_cast<CPlate*>(object);
    CPlate* first = plate ? plate->FindFirstPage() : nullptr;
    if (!first) return;
    SetPage(first, PageChange{});
    DeselectAllExcept(nullptr);
    if (scroll && IsRealPointer(scrollTo)) ScrollToObject(scrollTo);
    return;
  }
  if (IsGroupTag(tag)) {
    if (object->GetDepth() > kMaxObjectDepth) return;
    if (!nested) {
      if (CPlate* holder = HoldingPlate(object)) SetPage(holder, PageChange{});
      DeselectAllExcept(nullptr);
      // Set after DeselectAllExcept, which ends by switching redrawing on again. The members are
      // then selected without a redraw for each, and one redraw follows the loop.
      redrawEnabled_ = false;
    }
    for (CBaseObject* child : object->GetChildren()) {
      if (IsGroupTag(child->GetType())) {
        GoToObject(child, scroll, scrollTo, true);
      } else if (CWndObject* w = FindObjectWindow(child)) {
        w->Select(true);
        if (w->IsWindowVisible()) w->SetFocus();
      }
    }
    if (!nested) {
      redrawEnabled_ = true;
      RedrawPage(nullptr);
    }
    return;
  }
  if (tag == TAG_CWOB) {
    if (CPlate* holder = HoldingPlate(object)) SetPage(holder, PageChange{});
    if (scroll) ScrollToObject(object);
  }
}

// Returns 1 when it set a scroll position and 0 when there is no window for the object or the
// whole page already fits the view.
int CWndPage::ScrollToObject(CBaseObject* object) {
  IPageHost* host = GetHost();
  CWndObject* w = FindObjectWindow(object);
  if (!host || !w || !view_) return 0;
  RECT client;
  view_->GetClientRect(&client);
  const int extentX = std::max(width_, int(client.Width())), extentY = std::max(height_, int(client.Height()));
  if (client.Width() >= extentX && client.Height() >= extentY) return 0;
  const RECT r = w->GetRectInParent();
  // The object is brought to the left edge as far as the range allows: on a page 2000 wide in a
  // client 800 wide, an object at 1500 gives 1200, the last possible position.
  const int x = std::clamp(int(std::max<LONG>(r.left, 0)), 0, std::max(0, extentX - int(client.Width())));
  const int y = std::clamp(int(std::max<LONG>(r.top, 0)), 0, std::max(0, extentY - int(client.Height())));
  host->ScrollToPosition(POINT{x, y});
  return 1;
}

void CWndPage::TabToNextFormElement(CCWObject* current, bool backwards) {
  // Key actions for Tab are run here only when the call comes from a form element. The page's own
  // Tab handling passes no current object, so its actions do not run twice.
  if (current && page_ && (triggerMask_ & TriggerBit(TRIGGER_KEYSTROKE))) {
    int32_t code = 0;
    uint32_t modifiers = 0;
    if (CAction::KeyCodeFromVirtualKey(VK_TAB, &code, &modifiers)) RunPageActions(TRIGGER_KEYSTROKE, code, modifiers);
  }
  std::vector<CWndObject*> elements;
  for (CWndObject* w : windows_)
    if (IsFormElement(w)) elements.push_back(w);
  if (elements.empty()) return;
  size_t next = backwards ? elements.size() - 1 : 0;
  if (current) {
    auto it = std::find_if(elements.begin(), elements.end(), [&](CWndObject* w) { return w->GetObject() == current; });
    if (it != elements.end()) {
      const size_t at = size_t(it - elements.begin());
      // Wraps around at both ends. Adding the size before subtracting keeps the unsigned index
      // from going below 0: with three elements, going back from 0 gives (0 + 3 - 1) % 3 = 2.
      next = backwards ? (at + elements.size() - 1) % elements.size() : (at + 1) % elements.size();
    }
  }
  elements[next]->SetFocus();
}

// ---- Composing ----

CBmp* CWndPage::GetPageBitmap() {
  WakePicture();
  return &picture_;
}

void CWndPage::RestPictures() {
  for (CWndPage* page : PageWindows()) page->RestPicture();
}

void CWndPage::RestPicture() {
  // The picture is given up only when it can be composed again later and nobody is using it: not
  // before the first paint, while redrawing is held or during a composing. A transition in
  // progress keeps it as well.
  if (pictureAtRest_ || !page_ || RedrawHeld() || !firstPaintDone_ || g_recomposing || !picture_.m_pDC ||
      picture_.m_cx <= 0)
    return;
  for (CWndObject* w : windows_)
    if (w->IsShowTransitionActive() || w->IsHideTransitionActive()) return;
  picture_.Free(0);
  pictureState_ = 0;
  pictureAtRest_ = true;
}

void CWndPage::WakePicture() {
  if (pictureAtRest_) RedrawPage(nullptr);
}

void CWndPage::RedrawPage(const RECT* clip) {
  // A picture given back at rest is composed whole again.
  if (pictureAtRest_ && (RedrawHeld() || g_recomposing || !MakePagePicture())) return;
  if (!page_ || RedrawHeld() || !picture_.m_pDC || picture_.m_cx <= 0 || g_recomposing) return;
  // Drawing a window can lead back here, for instance when it asks for the page's picture. The
  // flag turns such a nested call away.
  g_recomposing = true;
  DC* dc = picture_.m_pDC.get();
  ComposeBackground(dc);
  DrawQuestionMarks(dc);
  for (ui::Window* child : std::vector<ui::Window*>(GetChildren())) {
    auto* w = dynamic_cast<CWndObject*>(child);
    if (!w || !DrawsIntoPicture(w)) continue;
    const RECT r = w->GetRectInParent();
    // The clip does not limit the composing, which covers the whole page. It only selects the
    // windows that have to fetch their background again and repaint.
    if (clip) {
      RECT meet;
      if (IntersectRect(&meet, r, *clip)) {
        w->UpdateBackground();
        w->Invalidate(FALSE);
      }
    }
    if (RectMeets(r, picture_.m_cx, picture_.m_cy)) w->Draw(dc, r.left, r.top, 0);
  }
  g_recomposing = false;
  Invalidate(FALSE);
}

bool CWndPage::DrawsIntoPicture(CWndObject* w) const {
  if (w->IsExcludedFromPagePicture() || w->IsShowTransitionActive() || w->IsHideTransitionActive()) return false;
  // An object that comes with a transition is in the picture once shown.
  return (w->GetState() & OBJSTATE_SHOWN) || !w->GetObject() || w->GetObject()->GetTransitionType(true) == 0;
}

// True only if the picture already holds what RedrawPage would draw now. It walks the children
// with the same tests as RedrawPage and expects each one in composed_, in the same order and
// place. Questions rule it out, as their marks are drawn by RedrawPage.
bool CWndPage::PictureComposed() {
  if (!composedInOrder_ || !picture_.m_pDC || !questions_.empty()) return false;
  // A block drawn with windows nested in it draws them too once they exist;
  // other kinds of window may look different once all are made (states,
  // animation frames).
  for (CWndObject* w : windows_) {
    const int kind = w->GetObjectKind();
    if (w->IsNested() || (kind != CONTENT_TEXT && kind != CONTENT_IMAGE)) return false;
  }
  size_t next = 0;
  for (ui::Window* child : GetChildren()) {
    auto* w = dynamic_cast<CWndObject*>(child);
    if (!w || !DrawsIntoPicture(w)) continue;
    const RECT r = w->GetRectInParent();
    if (!RectMeets(r, picture_.m_cx, picture_.m_cy)) continue;
    // Windows drawn as A, B but now stacked as B, A fail at the first step, and so does one that
    // has moved since it was drawn.
    if (next == composed_.size() || composed_[next].first != w || composed_[next].second != POINT{r.left, r.top})
      return false;
    ++next;
  }
  // Entries left over stand for windows that were drawn but are no longer part of the picture.
  return next == composed_.size();
}

CWndObject* CWndPage::FindObjectWindow(const CBaseObject* object) const {
  return object ? FindWindowByObjectId(object->GetId()) : nullptr;
}

CWndObject* CWndPage::FindWindowByObjectId(int32_t id) const {
  for (CWndObject* w : windows_)
    if (w->GetObjectId() == id) return w;
  return nullptr;
}

CWndObject* CWndPage::FindOverlappingWindow(CWndObject* start, CWndObject* asking, const RECT& rect) const {
  auto it = windows_.begin();
  // The search begins after this window, so a caller can pass the last result to get the next one.
  // A start that is not in the list ends the search with nothing found.
  if (start) {
    it = std::find(windows_.begin(), windows_.end(), start);
    if (it != windows_.end()) ++it;
  }
  // A window on top is compared only with others on top; any other window is compared with all of
  // them.
  const bool onTop = asking && asking->GetObject() && IsOnTop(asking->GetObject());
  for (; it != windows_.end(); ++it) {
    CWndObject* w = *it;
    if (w == asking) continue;
    if (onTop && !(w->GetObject() && IsOnTop(w->GetObject()))) continue;
    RECT r, meet;
    w->GetRect(&r);
    if (IntersectRect(&meet, r, rect)) return w;
  }
  return nullptr;
}

// ---- History ----

void CWndPage::PushHistory() {
  if (!page_) return;
  // The newest page stands in front, where PopHistory takes it, so cutting the list at the limit
  // drops the oldest ones.
  history_.insert(history_.begin(), page_);
  if (history_.size() > kHistoryLimit) history_.resize(kHistoryLimit);
}

CPlate* CWndPage::PopHistory() {
  if (history_.empty()) return nullptr;
  CPlate* p = history_.front();
  history_.erase(history_.begin());
  return p;
}

// ---- Page actions ----

void CWndPage::CollectPageActions(CBaseObject* container, int depth) {
  if (!container || depth > kMaxObjectDepth) return;
  auto* plate = dynamic_cast<CPlate*>(container);
  // The parent's actions are collected first, so inherited ones stand before the page's own in
  // actions_ and run before them.
  if (plate && plate->m_nInherit != INHERIT_NONE && container->GetParent())
    CollectPageActions(container->GetParent(), depth + 1);
  for (CBaseObject* child : plate ? plate->ObjectChildren() : container->GetChildren()) {
    if (child->GetType() == TAG_ACTN) {
      auto* action = dynamic_cast<CAction*>(child);
      if (!action || action->m_nTrigger == TRIGGER_HIDE) {
        if (action) {
          actions_.push_back(action);
          triggerMask_ |= TriggerBit(TRIGGER_HIDE);
        }
        continue;
      }
      actions_.push_back(action);
      const int t = action->m_nTrigger;
      // The mask lets the input handlers skip the search when no action wants the event. An action
      // with any other trigger number is kept in the list but sets no bit.
      if ((t >= 0 && t <= 7) || t == 9 || t == 10) triggerMask_ |= TriggerBit(t);
    } else if (!IsContainerTag(child->GetType()) && child->GetType() != TAG_ASSU) {
      // The hide bit is set also when an object merely has an out transition, so that LeavePage
      // knows there is something to wait for.
      if (CollectExitActions(child, depth + 1)) triggerMask_ |= TriggerBit(TRIGGER_HIDE);
    }
  }
}

// Does not stop at the first find, because each hide action below has to get into actions_. An out
// transition makes the result true without adding an action.
bool CWndPage::CollectExitActions(CBaseObject* object, int depth) {
  if (!object || depth > kMaxObjectDepth) return false;
  bool found = false;
  if (auto* cw = dynamic_cast<CCWObject*>(object))
    if (cw->GetTransitionType(false) != 0) found = true;
  for (CBaseObject* child : object->GetChildren()) {
    auto* action = dynamic_cast<CAction*>(child);
    if (action && child->GetType() == TAG_ACTN) {
      if (action->m_nTrigger == TRIGGER_HIDE) {
        actions_.push_back(action);
        found = true;
      }
    } else if (CollectExitActions(child, depth + 1)) {
      found = true;
    }
  }
  return found;
}

void CWndPage::PostRecord(CAction* action) {
  if (!view_) return;
  auto record = std::make_unique<RunActionRecord>();
  // The items are copied, as the record is carried out later and must not depend on changes made
  // here in between. The toggle case in RunPageActions relies on this to alter its copy only.
  record->thenItem = std::make_unique<CActionItem>(action->m_thenItem);
  if (action->HasElseItem() && action->m_elseItem.m_nKind != ACTION_NONE)
    record->elseItem = std::make_unique<CActionItem>(action->m_elseItem);
  record->source = action;
  PostRunAction(view_, std::move(record), this);
}

// Returns 1 as soon as an action fits the trigger, even if it is only delayed or its conditions
// keep it from running. PreTranslateMessage uses this to decide whether a menu key belongs to the
// title.
int CWndPage::RunPageActions(int trigger, int key, uint32_t modifiers) {
  int matched = 0;
  if (trigger == TRIGGER_HIDE) pendingExitTimers_ = 0;
  for (CAction* action : std::vector<CAction*>(actions_)) {
    const int t = action->m_nTrigger;
    if (t == TRIGGER_HIDE) {
      auto* owner = action->GetParent();
      CWndObject* w = owner ? FindObjectWindow(owner) : nullptr;
      // A hide action on an object counts only while that object is shown. One whose owner has no
      // window here, such as an action of the page itself, passes this test.
      if (w && !(w->GetState() & OBJSTATE_SHOWN)) continue;
    }
    if (t != trigger && !(t == TRIGGER_ANYKEY && trigger == TRIGGER_KEYSTROKE)) continue;
    if (t == TRIGGER_KEYSTROKE && (action->m_nKey != key || action->m_nModifiers != modifiers)) continue;
    matched = 1;
    if (action->m_nDelay != 0 && t != TRIGGER_TIMER) {
      if (IsTitleTimerId(action->GetId())) {
        // The action's own id becomes the timer id, which is how OnTimer finds the action again.
        // Delayed hide actions are counted, because the page may not go before the last of them
        // has fired.
        ArmTimer(UINT(action->GetId()), UINT(std::max(action->m_nDelay, 0)));
        if (t == TRIGGER_HIDE) ++pendingExitTimers_;
      }
      continue;
    }
    if (t == TRIGGER_SHOW && action->m_thenItem.m_nKind == ACTION_RUNGROUP) {
      if (IsTitleTimerId(action->GetId())) ArmTimer(UINT(action->GetId()), 0);
      continue;
    }
    // Before the first paint a show or hide of an object decides whether
    // its window is shown at that paint.
    const int kind = action->m_thenItem.m_nKind;
    if (!firstPaintDone_ && (kind == ACTION_SHOW || kind == ACTION_HIDE || kind == ACTION_TOGGLESHOW) &&
        action->m_thenItem.m_conditions.Evaluate(page_)) {
      CBaseObject* target = action->m_thenItem.GetTargetObject(action, page_);
      CWndObject* w = IsRealPointer(target) ? FindObjectWindow(target) : nullptr;
      if (w) {
        // The flag is flipped here already, so the posted item is turned into a plain show or hide
        // that agrees with it. A toggle carried out later would flip it back.
        if (kind == ACTION_TOGGLESHOW) {
          w->SetVisibleFlag(!w->GetVisibleFlag());
          auto record = std::make_unique<RunActionRecord>();
          record->thenItem = std::make_unique<CActionItem>(action->m_thenItem);
          record->thenItem->m_nKind = w->GetVisibleFlag() ? ACTION_SHOW : ACTION_HIDE;
          record->source = action;
          if (view_) PostRunAction(view_, std::move(record), this);
          continue;
        }
        w->SetVisibleFlag(kind == ACTION_SHOW);
      }
    }
    if (action->m_thenItem.m_conditions.Evaluate(page_) || action->m_thenItem.m_conditions.EvaluateStatusOnly(page_))
      PostRecord(action);
  }
  if (trigger == TRIGGER_HIDE && key == -1 && page_ && StartPageExitTransitions(page_, 0)) matched = 1;
  return matched;
}

void CWndPage::ArmTimer(UINT id, UINT ms) {
  SetTimer(id, ms);
  // An id may be armed more than once but is listed once; ResetForPage needs the list to kill the
  // page's timers.
  if (std::find(timerIds_.begin(), timerIds_.end(), id) == timerIds_.end()) timerIds_.push_back(id);
}

void CWndPage::ArmTimerActions() {
  for (CAction* action : actions_) {
    if (action->m_nTrigger != TRIGGER_TIMER || !IsTitleTimerId(action->GetId())) continue;
    // The first delay uses the positive id and the repetition the negative one. An action with id
    // 500, delay 2000 and interval 100 fires timer 500 after 2000 ms, then timer -500 every 100
    // ms. Without a delay the repeating timer starts at once, with an interval of at least 1.
    if (action->m_nDelay > 0) ArmTimer(UINT(action->GetId()), UINT(action->m_nDelay));
    else ArmTimer(UINT(-action->GetId()), std::max<UINT>(action->m_nTimerInterval, 1));
  }
}

void CWndPage::OnTimer(UINT id) {
  if (id == kTimerPageStep) {
    OnStepTimer();
    return;
  }
  if (id == kTimerPageMoveSize) {
    StepMoves();
    StepSizes();
    if (moving_.empty() && sizing_.empty()) KillTimer(id);
    return;
  }
  // Timer ids are unsigned, so the cast brings back the sign that tells the two kinds of timer
  // apart. Positive ones fire once and are killed here; negative ones go on repeating.
  const int32_t signedId = int32_t(id);
  if (signedId > 0) KillTimer(id);
  const int32_t want = signedId < 0 ? -signedId : signedId;
  for (CAction* action : actions_) {
    if (action->GetId() != want) continue;
    // The end of the first delay only starts the repeating timer. The action itself is posted when
    // that one fires.
    if (action->m_nTrigger == TRIGGER_TIMER && signedId > 0) {
      ArmTimer(UINT(-want), std::max<UINT>(action->m_nTimerInterval, 1));
      return;
    }
    PostRecord(action);
    // Each delayed hide action that has fired takes one off the count, and ExitWorkDone is told so
    // that the waiting page change can go on when nothing is left.
    if (action->m_nTrigger == TRIGGER_HIDE && pendingExitTimers_ > 0) {
      --pendingExitTimers_;
      ExitWorkDone();
    }
    return;
  }
  // A delayed out transition of an object.
  if (CWndObject* w = signedId > 0 ? FindWindowByObjectId(signedId) : nullptr) {
    if (pendingExitTimers_ > 0) --pendingExitTimers_;
    StartShowHideTransition(false, w);
    ExitWorkDone();
    return;
  }
  if (page_ && OnQuestionTimer(id)) return;
  // A repeating timer that no action claims would fire for as long as the window lives, so it is
  // stopped.
  if (signedId <= 0) KillTimer(id);
}

// ---- Visit states ----

void CWndPage::GetVisitedState(CBaseObject* container, int32_t& state,
                               std::unordered_map<const CBaseObject*, int32_t>* cache) {
  state = 0;
  auto* plate = dynamic_cast<CPlate*>(container);
  if (!plate) return;
  if (cache) {
    auto it = cache->find(container);
    if (it != cache->end()) {
      state = it->second;
      return;
    }
  }
  // A page's own state is its answer, and so is a state already stored on any container. Only a
  // container without one is judged by what lies below it.
  if (container->GetType() == TAG_PAGE || container->GetType() == TAG_TRST || plate->m_nVisitState != VISIT_NONE) {
    state = plate->m_nVisitState;
  } else {
    // Walk the tree of containers below with an explicit stack, so a deep
    // title cannot exhaust the call stack.
    bool all = container->GetType() != TAG_TEST, any = false;
    for (CBaseObject* child : container->GetChildren()) {
      if (!IsContainerTag(child->GetType()) && child->GetType() != TAG_ASSU) continue;
      int32_t s = 0;
      // A child deeper than the limit is not entered, and its state stays 0.
      if (child->GetDepth() <= kMaxObjectDepth) GetVisitedState(child, s, cache);
      if (s != VISIT_DONE) all = false;
      if (s != VISIT_NONE) any = true;
    }
    state = all ? VISIT_DONE : (any ? VISIT_SOME : VISIT_NONE);
  }
  if (cache) (*cache)[container] = state;
}

void CWndPage::UpdateVisitedIndicators() {
  // Several indicators may track containers that share parts of the tree. The cache lets each
  // container be worked out once in this run, and it ends with the run because visit states change
  // afterwards.
  std::unordered_map<const CBaseObject*, int32_t> cache;
  for (CWndObject* w : windows_) {
    if (auto* toc = dynamic_cast<CWndTOC*>(w)) toc->UpdateVisitedStates();
    if (auto* menu = dynamic_cast<CWndMenu*>(w)) menu->RefreshVisitedStates();
    auto* button = dynamic_cast<CWndButton*>(w);
    if (!button) continue;
    auto* object = dynamic_cast<CObjButton*>(w->GetObject());
    if (!object || !object->IsStatusIndicator() || !IsRealPointer(object->m_pTrackedObject)) continue;
    int32_t state = 0;
    GetVisitedState(object->m_pTrackedObject, state, &cache);
    button->SetStatusImage(state);
  }
}

void CWndPage::DeselectAllExcept(CWndObject* window) {
  // Holds back the redraw that each change of selection might ask for, then does it once.
  // Redrawing is switched on at the end whatever it was before, so a caller that wants it held
  // must set that after this call.
  redrawEnabled_ = false;
  for (CWndObject* w : windows_)
    if (w != window) w->Select(false);
  redrawEnabled_ = true;
  RedrawPage(nullptr);
}

HWND CWndPage::GetTextControl() {
  // The hidden control is made at the first request and kept for later ones. It is made anew if
  // the handle no longer names a text control; the destructor closes it.
  if (textControl_ && IsTerControl(textControl_)) return textControl_;
  TerCreateParams p;
  p.style = TER_STYLE_HIDDEN;
  if (!CreateTerWindow(&p)) return nullptr;
  textControl_ = p.control;
  return textControl_;
}

void CWndPage::ResetPictureBudgetReport() { g_picturesFramedSaid = false; }

// ---- Messages ----

void CWndPage::OnPageOnScreen(int load) {
  // Only the load that asked: a later one waits for its own picture.
  if (!page_ || onScreen_ || loads_ != load) return;
  // Set before anything is started, because MediaMayStart reads this flag and would otherwise
  // still hold the media back.
  onScreen_ = true;
  sound_.StartHeld();
  for (CWndObject* w : std::vector<CWndObject*>(windows_)) w->StartHeldMedia();
}

void CWndPage::OnPageShown(CBaseObject* page, CBaseObject* frame) {
  for (CWndObject* w : std::vector<CWndObject*>(windows_)) w->OnPageShown(page, frame);
  if (picturesFramed_ && !g_picturesFramedSaid.exchange(true))
    host::MessageBox(nullptr, LoadResString(IDS_PICTURES_FRAMED), LoadResString(IDS_APP_TITLE), MB_OK);
}

void CWndPage::OnPaneFocus() {
  // In a frame set the frame used last becomes the active one.
  if (frame_ && IsWindow())
    if (auto* splitter = dynamic_cast<ui::Splitter*>(GetParent())) splitter->SetActivePane(0, 0, this);
}

bool CWndPage::PreTranslateMessage(MSG* msg) {
  // The actions run before the focused window sees the key. The key is then still passed on,
  // except when it would open the window's menu and an action took it.
  if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && page_ &&
      (triggerMask_ & (TriggerBit(TRIGGER_KEYSTROKE) | TriggerBit(TRIGGER_ANYKEY)))) {
    int32_t code = 0;
    uint32_t modifiers = 0;
    // A key that opens the window's menu is the title's when an action of
    // the page takes it.
    if (CAction::KeyCodeFromVirtualKey(uint32_t(msg->wParam), &code, &modifiers) &&
        RunPageActions(TRIGGER_KEYSTROKE, code, modifiers) && ui::IsWindowMenuKey(*msg))
      return TRUE;
  }
  return ui::Window::PreTranslateMessage(msg);
}

int CWndPage::OnCreate(CREATESTRUCT*) {
  if (!view_) view_ = GetParent();
  return 0;
}

void CWndPage::OnPaint() {
  // Done before BeginPaint, because composing the picture marks the page for painting; the paint
  // that starts now then covers that too.
  WakePicture();
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  if (dc && picture_.m_pDC && picture_.m_cx > 0) dc->BitBlt(0, 0, width_, height_, picture_.m_pDC.get(), 0, 0, SRCCOPY);
  EndPaint(&ps);
  // The first paint brings up the object windows whose visible flag is still set, after the show
  // and hide actions had their say. While redrawing is held this waits for a later paint.
  if (!firstPaintDone_ && !RedrawHeld()) {
    // The page picture already holds every window to be shown, so showing
    // them recomposes nothing.
    for (CWndObject* w : std::vector<CWndObject*>(windows_))
      if (w->GetVisibleFlag() && !w->IsNested()) w->Show();
    firstPaintDone_ = 1;
    // Its media start once the display shows this paint.
    if (page_) ui::PostWhenPresented(GetSafeHwnd(), ui::MakePostedTask([this, load = loads_] { OnPageOnScreen(load); }));
  }
}

void CWndPage::OnLButtonDown(UINT, POINT) {
  SetFocus();
  if (page_ && (triggerMask_ & TriggerBit(TRIGGER_MOUSECLICK))) RunPageActions(TRIGGER_MOUSECLICK);
}

void CWndPage::OnLButtonDblClk(UINT, POINT) {
  if (page_ && (triggerMask_ & TriggerBit(TRIGGER_MOUSEDOUBLECLICK))) RunPageActions(TRIGGER_MOUSEDOUBLECLICK);
}

void CWndPage::OnKeyDown(UINT key, UINT, UINT) {
  // The page's key actions for Tab ran before (PreTranslateMessage).
  if (key == VK_TAB) TabToNextFormElement(nullptr, ui::GetKeyState(VK_SHIFT) < 0);
}

void CWndPage::OnRButtonDown(UINT, POINT) {
  SetFocus();
  if (page_ && (triggerMask_ & TriggerBit(TRIGGER_RIGHTMOUSECLICK))) RunPageActions(TRIGGER_RIGHTMOUSECLICK);
}

bool CWndPage::OnSetCursor(ui::Window* window, UINT hitTest, UINT message) {
  if (page_ && page_->HasClickAction() && CAppCommon::Instance() && CAppCommon::Instance()->m_cursors[3]) {
    ui::SetCursor(CAppCommon::Instance()->m_cursors[3]);
    return TRUE;
  }
  return ui::Window::OnSetCursor(window, hitTest, message);
}

void CWndPage::OnSetFocus(ui::Window* oldFocus) {
  ui::Window::OnSetFocus(oldFocus);
  OnPaneFocus();
}

Brush* CWndPage::OnCtlColor(DC*, ui::Window*, UINT) {
  // Callers get a bare pointer, so the static owner keeps the brush alive between calls.
  static const std::shared_ptr<Brush> white = Brush::Stock(WHITE_BRUSH);
  return white.get();
}

void CWndPage::OnDestroy() {
  // When the destructor destroys the window the list is already empty and this returns early. If
  // the window is destroyed in another way, the object windows go here.
  DeleteObjectWindows();
  sound_.Stop();
  background_.reset();
  // The view drops its page window when the title closes.
  ClearPictureCache();
}
