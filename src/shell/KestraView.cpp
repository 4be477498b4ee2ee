/*
 * Hosts the windows that show a title's pages, either one page window or, in the main view of a
 * title with frames, a frame set with a pane for each frame. GoToPage and ShowFirstPage create
 * these windows on demand through CreatePageWindows, and lookups, scrolling, focus and centring
 * then go to whichever kind exists. Where both could be asked, the frame set comes first. Delayed
 * actions arrive as timers, are posted as records and reach the registered handler through
 * ReceiveRunAction.
 */
#include "shell/KestraView.h"

#include "model/BaseObject.h"
#include "model/Plate.h"
#include "shell/App.h"

#include <algorithm>
#include <climits>

#include "actions/RunActionRecord.h"
#include "objects/Action.h"
#include "objects/QuestionChoice.h"
#include "objects/QuestionObject.h"
#include "platform/sys/Registration.h"
#include "platform/ui/MessageLoop.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "runtime/WndTitle.h"
#include "shell/NameDialog.h"

// Set by a view constructed as main and cleared by that view's destructor. It is null outside that
// span, so users test it first.
CKestraView* g_pMainView = nullptr;

namespace {

// Borrowed, not owned: whoever registers a handler must keep it alive or register null before it
// goes.
IRunActionHandler* g_runActionHandler = nullptr;

}  // namespace

bool IsTextEntryQuestion(const CObjQuestion* question) {
  if (!question) return false;
  const int32_t type = question->m_nQuestionType;
  return type == QTYPE_SHORTANSWER || type == QTYPE_ESSAY || type == QTYPE_FILLBLANK || type == QTYPE_NUMBERENTRY;
}

void SetRunActionHandler(IRunActionHandler* handler) { g_runActionHandler = handler; }
IRunActionHandler* GetRunActionHandler() { return g_runActionHandler; }

CKestraView::CKestraView(bool registerAsMain) : m_bMain(registerAsMain) {
  if (registerAsMain) g_pMainView = this;
}

CKestraView::~CKestraView() {
  DeletePageWindow();
  // A main view constructed later may have taken over the pointer, and destroying this one must
  // not clear it.
  if (m_bMain && g_pMainView == this) g_pMainView = nullptr;
}

bool CKestraView::AskLearnerName(ui::Window* page) {
  CNameDialog dialog(page ? page : this);
  return dialog.DoModal() == IDOK;
}

bool CKestraView::CreateView(ui::Window* frame) {
  RECT client{};
  frame->GetClientRect(&client);
  return CreateEx(WS_EX_CLIENTEDGE, u"", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client, frame, 0xE900);
}

// Each window is destroyed while its C++ object still exists, and the object is freed only
// afterwards. Pointers handed out by PageWindows or GetActivePageWindow are invalid after this.
void CKestraView::DeletePageWindow() {
  if (m_pPageWnd) {
    m_pPageWnd->DestroyWindow();
    m_pPageWnd.reset();
  }
  if (m_pFrameSet) {
    m_pFrameSet->DestroyWindow();
    m_pFrameSet.reset();
  }
}

std::vector<CWndPage*> CKestraView::PageWindows() const {
  std::vector<CWndPage*> out;
  if (m_pFrameSet)
    for (const auto& pane : m_pFrameSet->Panes()) out.push_back(pane->window.get());
  else if (m_pPageWnd) out.push_back(m_pPageWnd.get());
  return out;
}

// Compares addresses and never reads through `window`, so it can be asked about a pointer that may
// not belong to this view.
CWndPage* CKestraView::FindPageWindow(const ui::Window* window) const {
  for (CWndPage* page : PageWindows())
    if (page == window) return page;
  return nullptr;
}

CWndPage* CKestraView::GetActivePageWindow() const {
  if (m_pFrameSet) return m_pFrameSet->ActivePageWindow();
  return m_pPageWnd.get();
}

// Shows `page` and returns the window that shows it, or null when nothing could show it. In run
// mode the unit results and the history entry are written first, while the old page is still the
// current one.
CWndPage* CKestraView::GoToPage(CPlate* page, PageChange change) {
  CApp* app = CApp::Get();
  if (app && app->m_bRunMode) {
    if (m_bMain) app->WriteUnitResults(page);
    if (change.pushHistory && m_pPageWnd) m_pPageWnd->PushHistory();
  }
  // A null page clears the view, and so does the title object itself when it has frames, since its
  // content is then shown by the panes. Both windows go and the scroll area shrinks to zero.
  if (!page || (page->GetType() == TAG_TITL && page->m_nFrameStyle != FRAMESTYLE_NONE)) {
    DeletePageWindow();
    SetScrollSizes(ui::MM_TEXT, SIZE{0, 0});
    Invalidate();
    return nullptr;
  }
  // For a title with frames this already fills every pane with its first page; the requested page
  // then replaces the one in its own pane.
  if (!m_pPageWnd && !m_pFrameSet) CreatePageWindows(page);
  Invalidate();
  if (m_pFrameSet) {
    // The pane of the frame that holds the page shows it.
    CBaseObject* frame = page;
    while (frame && frame->GetType() != TAG_FRAM && frame->GetType() != TAG_ASSU) frame = frame->GetParent();
    CWndPage* pane = frame ? m_pFrameSet->PaneOfFrame(static_cast<CPlate*>(frame)) : nullptr;
    if (!pane) return nullptr;
    pane->SetPage(page, change);
    // From here on GetActivePageWindow gives this pane, so the current page and delayed actions
    // refer to it.
    m_pFrameSet->SetActivePane(0, 0, pane);
    return pane;
  }
  if (!m_pPageWnd) return nullptr;
  m_pPageWnd->SetPage(page, change);
  return m_pPageWnd.get();
}

bool CKestraView::ShowFirstPage() {
  // CreatePageWindows calls back into ShowFirstPage once the frames exist. The flag makes that
  // inner call return at once, and the outer one fills the panes. It is shared by all views, and
  // every way out below has to clear it, or later calls would do nothing.
  static bool running = false;
  if (running) return true;
  running = true;
  CApp* app = CApp::Get();
  CPlate* root = app ? app->g_TitleData.m_pRoot : nullptr;
  if (!m_pPageWnd && !m_pFrameSet && root) CreatePageWindows(root);
  if (m_pFrameSet) {
    // Every pane shows the first page of its frame.
    for (CWndPage* pane : PageWindows()) {
      CPlate* frame = pane->GetFrame();
      CPlate* first = frame ? frame->FindFirstPage() : nullptr;
      // A frame without any page is given itself as the page. The change is forced.
      pane->SetPage(first ? first : frame, {.force = true});
    }
    running = false;
    return true;
  }
  CPlate* first = nullptr;
  if (m_pPageWnd) {
    // The search starts at the page already shown, and at the root only when the window has no
    // page yet.
    CPlate* current = m_pPageWnd->GetPage() ? m_pPageWnd->GetPage() : root;
    first = current ? current->FindFirstPage() : nullptr;
  }
  bool shown = true;
  if (!first) {
    // Nothing to show: this removes the page window, and the caller gets false.
    GoToPage(nullptr, {.pushHistory = true});
    shown = false;
  } else {
    GoToPage(first, {.force = true, .pushHistory = true});
  }
  running = false;
  return shown;
}

// Accepts any object of the title and climbs to the title itself; an object outside a title
// creates nothing. Only the main view builds a frame set, so another view of the same title gets a
// single page window.
void CKestraView::CreatePageWindows(CBaseObject* object) {
  CBaseObject* title = object;
  while (title && title->GetType() != TAG_TITL) title = title->GetParent();
  if (!title) return;
  auto* plate = static_cast<CPlate*>(title);
  if (m_bMain && plate->m_nFrameStyle != FRAMESTYLE_NONE) {
    m_pFrameSet = std::make_unique<CWndTitle>();
    if (!m_pFrameSet->CreateFrames(this, plate)) {
      m_pFrameSet.reset();
      return;
    }
    ShowFirstPage();
    return;
  }
  auto page = std::make_unique<CWndPage>();
  page->SetMainView(this);
  // The window is stored in m_pPageWnd only after it was created, so a failure leaves the member
  // null and a later call can try again.
  if (!page->CreatePageWindow(this, static_cast<CPlate*>(title))) return;
  m_pPageWnd = std::move(page);
}

CPlate* CKestraView::GetCurrentPage() const {
  CWndPage* page = GetActivePageWindow();
  return page ? page->GetPage() : nullptr;
}

ui::Window* CKestraView::GetContentWindow() const {
  if (m_pFrameSet) return m_pFrameSet.get();
  return m_pPageWnd.get();
}

// `pageWindow` works both ways. On entry it may name a page window outside this view, which is
// searched last and so must be alive; when one of the view's own pages has the object, it receives
// that page.
CWndObject* CKestraView::FindObjectWindow(const CBaseObject* object, CWndPage** pageWindow) const {
  if (!object) return nullptr;
  const std::vector<CWndPage*> pages = PageWindows();
  for (CWndPage* page : pages)
    if (CWndObject* w = page->FindObjectWindow(object)) {
      if (pageWindow) *pageWindow = page;
      return w;
    }
  if (pageWindow && *pageWindow && std::find(pages.begin(), pages.end(), *pageWindow) == pages.end())
    return (*pageWindow)->FindObjectWindow(object);
  return nullptr;
}

void CKestraView::DeselectAllExcept(CWndObject* window) {
  for (CWndPage* page : PageWindows()) page->DeselectAllExcept(window);
}

// Groups pass the command on to their children, and only objects with a window act on it. The
// flags are tested in order, so toggle wins over play and play over pause; with all three zero the
// object is stopped.
void CKestraView::PlayObject(CBaseObject* object, int toggle, int play, int pause) {
  if (!object) return;
  const ObjectTypeTag tag = object->GetType();
  if (tag == TAG_FORM || tag == TAG_OGRP || tag == TAG_RGRP) {
    for (CBaseObject* child : object->GetChildren()) PlayObject(child, toggle, play, pause);
    return;
  }
  if (tag != TAG_CWOB) return;
  CWndObject* w = FindObjectWindow(object);
  if (!w) return;
  if (toggle) {
    if (w->IsPlaying()) w->Pause();
    else w->Play();
  } else if (play) {
    w->Play();
  } else if (pause) {
    w->Pause();
  } else {
    w->Stop();
  }
}

// Works like PlayObject, but questions count as groups too. With toggle and show both zero the
// object is hidden.
void CKestraView::ShowObject(CBaseObject* object, int toggle, int show) {
  if (!object) return;
  const ObjectTypeTag tag = object->GetType();
  if (tag == TAG_FORM || tag == TAG_OGRP || tag == TAG_RGRP || tag == TAG_OQST || tag == TAG_TRQG) {
    for (CBaseObject* child : object->GetChildren()) ShowObject(child, toggle, show);
    auto* question = tag == TAG_OQST ? dynamic_cast<CObjQuestion*>(object) : nullptr;
    if (question && question->m_nQuestionType == QTYPE_MATCHING && m_pPageWnd) {
      // The lines between matched pairs follow the choices.
      RECT all{INT_MAX, INT_MAX, 0, 0};
      // Builds the smallest rectangle around both sides of every choice, starting from extreme
      // values that the first one replaces. For {10, 20, 50, 40} and {200, 20, 260, 60} it becomes
      // {10, 20, 260, 60}.
      for (const auto& choice : question->m_choices) {
        for (bool right : {false, true}) {
          RECT r{};
          choice->GetBoundingRect(&r, right);
          all = RECT{std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                     std::max(all.bottom, r.bottom)};
        }
      }
      m_pPageWnd->RedrawPage(&all);
    }
    return;
  }
  if (tag != TAG_CWOB) return;
  CWndObject* w = FindObjectWindow(object);
  if (!w) return;
  if (toggle) {
    if (w->IsWindowVisible()) w->Hide();
    else w->Show();
  } else if (show) {
    w->Show();
  } else {
    w->Hide();
  }
}

int CKestraView::GetPageWidth() const {
  if (m_pFrameSet) return m_pFrameSet->GetFrameSetWidth();
  return m_pPageWnd ? m_pPageWnd->GetPageWidth() : 0;
}

int CKestraView::GetPageHeight() const {
  if (m_pFrameSet) return m_pFrameSet->GetFrameSetHeight();
  return m_pPageWnd ? m_pPageWnd->GetPageHeight() : 0;
}

void CKestraView::CenterPage() {
  if (m_pFrameSet) {
    RECT client{};
    GetClientRect(&client);
    m_pFrameSet->CenterInView(client.Width(), client.Height());
    return;
  }
  // No page: the page window is hidden and has nothing to place.
  if (!m_pPageWnd || !m_pPageWnd->IsWindow() || !m_pPageWnd->GetPage()) return;
  RECT client{};
  GetClientRect(&client);
  m_pPageWnd->CenterInView(client.Width(), client.Height());
}

// Without a page the size is 0, and the client area is used instead, which leaves nothing to
// scroll. Centring comes last because the page's place depends on the new size and scroll
// position.
void CKestraView::UpdateScrollSizes(bool toOrigin) {
  if (!IsWindow()) return;
  const int w = GetPageWidth(), h = GetPageHeight();
  if (w > 0 && h > 0) {
    SetScrollSizes(ui::MM_TEXT, SIZE{w, h});
  } else {
    RECT client{};
    GetClientRect(&client);
    SetScrollSizes(ui::MM_TEXT, SIZE{client.Width(), client.Height()});
  }
  if (toOrigin) ScrollToPosition(POINT{0, 0});
  CenterPage();
}

void CKestraView::OnScrolled(POINT, POINT) {
  CenterPage();
  Invalidate();
}

bool CKestraView::OnMouseWheel(UINT, short delta, POINT) {
  // One line step per message, whatever the size of the turn.
  int mode = 0;
  SIZE total{}, page{}, line{};
  GetDeviceScrollSizes(mode, total, page, line);
  RECT client{};
  GetClientRect(&client);
  const POINT pos = GetDeviceScrollPosition();
  // Moves one line and keeps the result within the page. With a total of 1000, a client height of
  // 400 and a line of 20, a step down from 590 gives 610, which is cut to 1000 - 400 = 600.
  int y = delta > 0 ? pos.y - line.cy : pos.y + line.cy;
  if (y < 0) y = 0;
  if (y + client.Height() > total.cy) y = total.cy - client.Height();
  ScrollToPosition(POINT{pos.x, y});
  return true;
}

void CKestraView::OnPageShown(CBaseObject* page, CBaseObject* frame) {
  // The page window already set the scroll area and scrolled to its top.
  for (CWndPage* window : PageWindows()) window->OnPageShown(page, frame);
}

void CKestraView::ReceiveRunAction(std::unique_ptr<RunActionRecord> record, const ui::Window* pageWindow) {
  // Without an executor the record is freed here.
  if (IRunActionHandler* handler = sys::Registered(g_runActionHandler, "SetRunActionHandler"))
    handler->OnRunAction(this, std::move(record), pageWindow);
}

void CKestraView::OnSize(UINT type, int cx, int cy) { CenterPage(); }

// The area around the page is grey, unless full screen mode is on and the title asks for it by its
// flag; then it takes the title's own background colour. Returning true reports the background as
// done, so no default erase follows.
bool CKestraView::OnEraseBkgnd(DC* dc) {
  RECT client{};
  GetClientRect(&client);
  COLORREF colour = RGB(128, 128, 128);
  CApp* app = CApp::Get();
  if (app && app->g_bFullScreenMode && app->g_TitleData.m_pRoot &&
      (app->g_TitleData.m_nTitleFlags & TITLEFLAG_FULLSCREEN)) {
    colour = app->g_TitleData.m_pRoot->GetBackColor();
  }
  auto brush = Brush::CreateSolid(colour);
  dc->FillRect(client, brush.get());
  return true;
}

// The view does not keep the keyboard focus; it hands it on to the window that shows the page.
void CKestraView::OnSetFocus(ui::Window* oldFocus) {
  if (m_pPageWnd && m_pPageWnd->IsWindow()) m_pPageWnd->SetFocus();
  else if (m_pFrameSet && m_pFrameSet->IsWindow()) m_pFrameSet->SetFocus();
}

void CKestraView::OnTimer(UINT id) {
  // A delayed action: the timer's id is the action's id.
  CApp* app = CApp::Get();
  CPlate* root = app ? app->g_TitleData.m_pRoot : nullptr;
  CBaseObject* object = root ? root->FindById(int32_t(id)) : nullptr;
  auto* action = dynamic_cast<CAction*>(object);
  // A timer id that matches no action is left alone and its timer keeps running. The cast of a
  // null object gives null, so a missing title ends here too.
  if (!action || object->GetType() != TAG_ACTN) return;
  // Timers repeat until killed, and a delayed action must run only once.
  KillTimer(id);
  auto record = std::make_unique<RunActionRecord>();
  // The record gets its own copies of the items because it is posted and handled after this method
  // has returned.
  record->thenItem = std::make_unique<CActionItem>(action->m_thenItem);
  if (action->HasElseItem()) record->elseItem = std::make_unique<CActionItem>(action->m_elseItem);
  record->source = action;
  PostRunAction(this, std::move(record), GetActivePageWindow());
}

void CKestraView::OnDestroy() {
  // The page's exit actions must run now, while the page window object still exists; the
  // destructor deletes it later.
  if (m_pPageWnd && m_pPageWnd->HasExitActions()) m_pPageWnd->RunPageActions(TRIGGER_HIDE, CWndPage::kHideViewClosing, 0);
}
