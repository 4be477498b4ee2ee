#include "shell/ActionHandler.h"

#include <algorithm>
#include <functional>
#include <set>

#include "actions/PageFrame.h"
#include "actions/ResultsDialog.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "objects/Action.h"
#include "objects/CWObject.h"
#include "objects/QuestionObject.h"
#include "platform/types/Types.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Styles.h"
#include "runtime/WndImage.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "runtime/WndProgressBar.h"
#include "runtime/WndTestTimer.h"
#include "shell/App.h"
#include "shell/NewWndFrame.h"
#include "shell/PagePrinting.h"

namespace {

constexpr UINT kPopupViewId = 666;
constexpr int kDefaultPopupWidth = 1009;
constexpr int kDefaultPopupHeight = 662;

CActionHandler* g_installed = nullptr;

// A requested window side from the title: -1 (take it from the page), else
// held to what a window can be.
int RequestedSide(int side) { return side == -1 ? -1 : std::clamp(side, 1, kMaxWindowSide); }

// Shows the page in the view, then the page window shows the page that holds
// the object and gives its window the focus.
void GoToPageAndObject(CKestraView* view, CPlate* page, int flag, CBaseObject* object, int push) {
  CWndPage* pageWindow = view->GoToPage(page, {.force = true, .pushHistory = push != 0});
  if (pageWindow && IsRealObject(object)) pageWindow->GoToObject(object, flag != 0, object, false);
}

// The lParam of the marker that ends the dropping of an old title's records.
void ForgetDestroyedPageWindow(const void* page) {
  if (g_installed) g_installed->ForgetPageWindow(static_cast<CWndPage*>(const_cast<void*>(page)));
}

void ForgetClosedTitle() {
  if (g_installed) g_installed->TitleClosed();
}

}  // namespace

struct CActionHandler::Object : IActionObjectWindow {
  explicit Object(CWndObject* w) : window(w) {}
  CBaseObject* GetObject() override { return window->GetObject(); }
  int Play() override { return window->Play(); }
  int Stop() override { return window->Stop(); }
  int Pause() override { return window->Pause(); }
  bool IsPlaying() override { return window->IsPlaying() != 0; }
  int Show() override { return window->Show(); }
  int Hide() override { return window->Hide(); }
  bool IsVisible() override { return window->IsWindowVisible(); }
  void SetAnimation(int s, int e) override {
    speed = s;
    effect = e;
  }
  // An animated move or size steps on the page window's timer; otherwise it
  // happens at once: the object keeps its run-time place and the page
  // picture is recomposed where the window was.
  int MoveTo(int x, int y, bool animate) override {
    CCWObject* object = window->GetObject();
    CWndPage* page = window->GetPageWindow();
    if (!object) return 0;
    if (animate && page && window->IsWindow()) {
      page->StartMoveObject(object, x, y, speed, effect);
      return 1;
    }
    object->m_nRuntimeX = x;
    object->m_nRuntimeY = y;
    object->m_bMoved = 1;
    if (!window->IsWindow()) return 1;
    const RECT old = window->GetRectInParent();
    window->SetWindowPos(static_cast<const ui::Window*>(nullptr), x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (page) page->RedrawPage(&old);
    window->Moved(x, y);
    window->Invalidate(true);
    if (page) page->UpdateWindow();
    return 1;
  }
  int SizeTo(int width, int height, bool animate) override {
    CCWObject* object = window->GetObject();
    CWndPage* page = window->GetPageWindow();
    if (!object) return 0;
    if (animate && page && window->IsWindow()) {
      page->StartSizeObject(object, width, height, speed, effect);
      return 1;
    }
    object->m_nRuntimeWidth = width;
    object->m_nRuntimeHeight = height;
    object->m_bResized = 1;
    if (!window->IsWindow()) return 1;
    RECT area = window->GetRectInParent();
    if (width > area.Width() || height > area.Height()) {
      area.right = area.left + width;
      area.bottom = area.top + height;
    }
    window->ResizeContents();
    window->SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    if (page) {
      page->RedrawPage(&area);
      page->UpdateWindow();
    }
    return 1;
  }
  void GetRect(RECT* rect) override { window->GetRect(rect); }
  void SetValueText(const WString& text) override { window->SetValueText(text); }
  void ChangeContents(CRes* resource) override { window->ChangeContents(resource); }
  // Only image windows show a pose, and only a pose that is a picture.
  void SetCharacterPose(CRes* pose, bool keepRect) override {
    auto* image = dynamic_cast<CWndImage*>(window);
    if (image && pose && pose != reinterpret_cast<CRes*>(-1) && pose->m_nType == RESTYPE_IMAGE)
      image->ChangeImage(pose, 0, keepRect);
  }
  int SetMute(bool mute) override { return window->SetMute(mute); }
  void ResetForm() override { window->ResetForm(); }
  void StepProgress() override {
    if (auto* bar = dynamic_cast<CWndProgressBar*>(window)) bar->StepProgress();
  }
  void SetProgress(int value) override {
    if (auto* bar = dynamic_cast<CWndProgressBar*>(window)) bar->SetProgress(value);
  }
  void SetFocus() override { window->SetFocus(); }
  // Form buttons have no windows yet.
  void SetCheck(bool) override {}
  void StopTimer() override {
    if (auto* timer = dynamic_cast<CWndTestTimer*>(window)) timer->StopTimer();
  }

  CWndObject* window;
  int speed = 7;
  int effect = 0;
};

struct CActionHandler::Page : IActionPageWindow {
  Page(CActionHandler* h, CWndPage* p) : handler(h), page(p) {}
  CPlate* GetPage() override { return page->GetPage(); }
  IActionObjectWindow* FindObjectWindow(const CBaseObject* object) override {
    CWndObject* window = object ? page->FindObjectWindow(object) : nullptr;
    return window ? handler->ObjectOf(window) : nullptr;
  }
  std::vector<IActionObjectWindow*> GetObjectWindows() override {
    std::vector<IActionObjectWindow*> out;
    for (CWndObject* window : page->GetObjectWindows()) out.push_back(handler->ObjectOf(window));
    return out;
  }
  void SetPage(CPlate* p, PageChange change) override { page->SetPage(p, change); }
  CPlate* GetPendingPage() override { return page->IsChangingPage() ? page->GetPendingPage() : page->GetPage(); }
  CPlate* PopHistory() override { return page->PopHistory(); }
  bool HasExitActions() override { return page->HasExitActions(); }
  bool IsChangingPage() override { return page->IsChangingPage(); }
  void StartShowHideTransition(bool show, IActionObjectWindow* window) override {
    page->StartShowHideTransition(show, static_cast<Object*>(window)->window);
  }
  void UpdateVisitedIndicators() override { page->UpdateVisitedIndicators(); }
  // The page window registers the questions of the page it shows; they wait
  // until the executor stores them.
  void StoreQuestionAnswerDone(CBaseObject* question) override {
    MarkStored(question);
    page->StoreQuestionAnswerDone(dynamic_cast<CObjQuestion*>(question));
  }
  void ResetQuestion(CBaseObject* question) override { page->ResetQuestion(dynamic_cast<CObjQuestion*>(question)); }
  void EnableQuestionInputs(CBaseObject* question, bool enable) override {
    page->EnableQuestionInputs(dynamic_cast<CObjQuestion*>(question), enable);
  }
  std::vector<CBaseObject*> GetWaitingQuestions() override {
    ForgetStoredOfOtherPages();
    std::vector<CBaseObject*> out;
    for (CObjQuestion* question : page->GetRegisteredQuestions())
      if (!stored.count(question)) out.push_back(question);
    return out;
  }
  void StoreQuestionAnswer(CBaseObject* question) override {
    MarkStored(question);
    page->StoreQuestionAnswer(dynamic_cast<CObjQuestion*>(question));
  }
  void MarkStored(CBaseObject* question) {
    ForgetStoredOfOtherPages();
    stored.insert(question);
  }
  void ForgetStoredOfOtherPages() {
    if (storedOn == page->GetLoadCount()) return;
    storedOn = page->GetLoadCount();
    stored.clear();
  }
  int32_t GetVisitedState(CBaseObject* container) override {
    int32_t state = 0;
    CWndPage::GetVisitedState(container, state);
    return state;
  }

  CActionHandler* handler;
  CWndPage* page;
  // The questions stored since the page shown was loaded.
  std::set<CBaseObject*> stored;
  int storedOn = -1;
};

// Runs the view's delayed actions: a hidden window whose timer ids are the
// actions' ids. Only ids are kept: when one fires, its action is looked up in
// the title open then; a title that closes takes its pending timers along.
struct DelayTimers : ui::Window {
  void OnTimer(UINT id) override {
    KillTimer(id);
    if (!pending.erase(id)) return;
    if (onDue) onDue(id);
  }
  void Clear() {
    for (UINT id : pending) KillTimer(id);
    pending.clear();
  }
  std::set<UINT> pending;
  std::function<void(UINT)> onDue;
};

struct CActionHandler::View : IActionView {
  View(CActionHandler* h, CKestraView* v, CTitleData* t) : handler(h), view(v), executor(this, t), title(t) {
    timers.onDue = [this](UINT id) {
      auto* action = static_cast<CAction*>(handler->FindAction(id));
      if (!action) return;
      auto record = std::make_unique<RunActionRecord>();
      record->thenItem = std::make_unique<CActionItem>(action->m_thenItem);
      if (action->HasElseItem() && action->m_elseItem.m_nKind != ACTION_NONE)
        record->elseItem = std::make_unique<CActionItem>(action->m_elseItem);
      record->source = action;
      PostRunAction(std::move(record), GetPageWindow());
    };
  }
  ~View() override {
    if (timers.GetSafeHwnd()) timers.DestroyWindow();
  }
  HWND GetOwnerWindow() override { return view->GetSafeHwnd(); }
  bool IsMainView() override { return view == g_pMainView; }
  IActionPageWindow* GetPageWindow() override {
    CWndPage* page = view->GetActivePageWindow();
    return page ? handler->PageOf(page) : nullptr;
  }
  void GoToPage(CPlate* page, PageChange change) override { view->GoToPage(page, change); }
  void GoToObjectPage(CPlate* page, int flag, CBaseObject* object, int push) override {
    GoToPageAndObject(view, page, flag, object, push);
  }
  void ShowInPopup(const CActionItem& item, CPlate* page, bool modal) override {
    handler->ShowInPopup(item, page, modal);
  }
  bool PostRunAction(std::unique_ptr<RunActionRecord> record, IActionPageWindow* page) override {
    CWndPage* target = handler->PageWindowOf(page);
    return ::PostRunAction(view, std::move(record), target);
  }
  IActionView* GetMainView() override { return g_pMainView ? handler->ViewOf(g_pMainView) : this; }
  IActionPageWindow* GetActivePageWindow() override { return GetPageWindow(); }
  void StartActionTimer(uint32_t id, uint32_t ms) override {
    if (!timers.GetSafeHwnd() && !timers.CreateEx(0, u"", u"", WS_POPUP, RECT{0, 0, 0, 0}, nullptr, 0)) return;
    if (!handler->FindAction(id)) return;
    timers.pending.insert(id);
    timers.SetTimer(id, ms);
  }
  void CloseFrame() override {
    if (ui::Window* frame = view->GetParent()) frame->PostMessage(WM_CLOSE);
  }
  // The document replaces the running title; false when none is loaded.
  bool OpenTitle(const WString& path) override {
    CApp* app = CApp::Get();
    if (!app || !app->OpenDocumentFile(path)) return false;
    return app->g_TitleData.m_pRoot != nullptr;
  }
  void PrintPages(IActionPageWindow* page) override { ::PrintPages(handler->PageWindowOf(page)); }
  void ShowResultsDialog(const WString& results, const WString& title) override {
    CResultsDialog dialog(results, &title, view);
    dialog.DoModal();
  }
  void SaveInteractions(CBaseObject* test) override {
    if (CApp* app = CApp::Get()) app->SaveInteractions(test);
  }

  CActionHandler* handler;
  CKestraView* view;
  CActionExecutor executor;
  CTitleData* title;
  DelayTimers timers;
};

CActionHandler::CActionHandler() = default;

CActionHandler::~CActionHandler() {
  if (GetRunActionHandler() == this) SetRunActionHandler(nullptr);
  if (g_installed == this) {
    g_installed = nullptr;
    SetPageWindowDestroyedListener(nullptr);
    CActionExecutor::SetTitleClosedListener(nullptr);
  }
  popups_.clear();
  CActionExecutor::ClearQueue();
}

CActionHandler::View* CActionHandler::ViewOf(CKestraView* view) {
  CAppCommon* app = CAppCommon::Instance();
  CTitleData* title = app ? &app->g_TitleData : nullptr;
  auto& slot = views_[view];
  // A view of an application that has gone, at the same address, starts
  // afresh.
  if (slot && slot->title != title && !slot->executor.IsRunningAction()) slot.reset();
  if (!slot) slot = std::make_unique<View>(this, view, title);
  return slot.get();
}

CWndPage* CActionHandler::LivePageWindow(CKestraView* view, const ui::Window* window) const {
  // Every pane of a frame set is live, not only the active one.
  for (CKestraView* v : {view, g_pMainView})
    if (CWndPage* page = v ? v->FindPageWindow(window) : nullptr) return page;
  for (const auto& frame : popups_) {
    if (frame->IsClosed() || !frame->GetView()) continue;
    CWndPage* page = frame->GetView()->GetActivePageWindow();
    if (page && page == window) return page;
  }
  return nullptr;
}

void CActionHandler::FreeClosedFrames() {
  // Never a frame whose loop or whose view's executor is still on the stack.
  std::erase_if(popups_, [this](const std::unique_ptr<CNewWndFrame>& frame) {
    if (!frame->IsClosed() || frame->IsInModalLoop()) return false;
    if (CKestraView* view = frame->GetView()) {
      auto it = views_.find(view);
      if (it != views_.end() && it->second->executor.IsRunningAction()) return false;
      ForgetView(view);
    }
    return true;
  });
}

void CActionHandler::ShowInPopup(const CActionItem& item, CPlate* page, bool modal) {
  FreeClosedFrames();
  CApp* app = CApp::Get();
  CTitleData* title = app ? &app->g_TitleData : nullptr;

  // The page area of a new view: the item's size, else that of the page the
  // item leads to from the main view's page.
  int width = item.m_nWindowWidth, height = item.m_nWindowHeight;
  if (width == -1 || height == -1) {
    CPlate* current = g_pMainView ? g_pMainView->GetCurrentPage() : nullptr;
    CPlate* sized = current && title ? title->FindNavigationTarget(item.Navigation(), current) : nullptr;
    if (sized) {
      int32_t w = 0, h = 0;
      sized->GetPageSize(&w, &h);
      width = w;
      height = h;
    } else {
      width = kDefaultPopupWidth;
      height = kDefaultPopupHeight;
    }
  }
  // Sizes come from the title: a window no larger than the page pictures.
  width = std::clamp(width, 1, kMaxWindowSide);
  height = std::clamp(height, 1, kMaxWindowSide);

  CNewWndFrame* frame = nullptr;
  // A custom message and a feedback page always get a window of their own.
  if (item.m_nTarget != TARGET_CUSTOMMSG && !modal) {
    for (const auto& f : popups_)
      if (!f->IsClosed() && f->GetView() && f->GetWindowName() == item.m_strWindowName) frame = f.get();
  }
  const bool isNew = frame == nullptr;
  std::unique_ptr<CKestraView> newView;
  if (isNew) {
    auto made = std::make_unique<CNewWndFrame>();
    if (!made->Create(item.m_strWindowName, RequestedSide(item.m_nWindowWidth), RequestedSide(item.m_nWindowHeight),
                      item.m_nWindowX, item.m_nWindowY))
      return;
    newView = std::make_unique<CKestraView>(false);
    if (!newView->CreateEx(WS_EX_CLIENTEDGE, u"", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                           RECT{0, 0, width, height}, made.get(), kPopupViewId))
      return;
    if (app && app->g_bFullScreenMode)
      made->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    frame = made.get();
    popups_.push_back(std::move(made));
  }

  CKestraView* view = isNew ? newView.get() : frame->GetView();
  view->SetScrollSizes(width, height);
  if (IsRealObject(item.m_pSubTarget)) GoToPageAndObject(view, page, 1, item.m_pSubTarget, 0);
  else view->GoToPage(page, {.force = true, .pushHistory = true});
  frame->SetView(isNew ? newView.release() : view);
  if (IPageFrame* loaded = PageFrameOf(frame)) loaded->OnPageLoaded(isNew, false);
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  frame->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (modal) frame->RunModalLoop();
}

std::vector<CKestraView*> CActionHandler::PopupViews() const {
  std::vector<CKestraView*> out;
  for (const auto& frame : popups_)
    if (!frame->IsClosed() && frame->GetView()) out.push_back(frame->GetView());
  return out;
}

IActionPageWindow* CActionHandler::PageOf(CWndPage* page) {
  auto& slot = pages_[page];
  if (!slot) slot = std::make_unique<Page>(this, page);
  return slot.get();
}

IActionObjectWindow* CActionHandler::ObjectOf(CWndObject* window) {
  auto& slot = objects_[window];
  if (!slot) slot = std::make_unique<Object>(window);
  return slot.get();
}

CWndPage* CActionHandler::PageWindowOf(IActionPageWindow* page) const {
  return page ? static_cast<Page*>(page)->page : nullptr;
}

void CActionHandler::TitleClosed() {
  for (const auto& [key, view] : views_)
    if (view->timers.GetSafeHwnd()) view->timers.Clear();
  for (const auto& frame : popups_)
    if (!frame->IsClosed() && frame->IsWindow()) frame->PostMessage(WM_CLOSE);
  // Posted messages arrive in order: whatever was posted before the marker
  // refers to the closed title.
  dropping_ = g_pMainView && g_pMainView->PostTask([] {
    if (g_installed) g_installed->dropping_ = false;
  });
}

void CActionHandler::OnRunAction(CKestraView* view, std::unique_ptr<RunActionRecord> record,
                                 const ui::Window* pageWindow) {
  // Nothing runs while the title is saved for closing (the save may wait
  // for the sender): the title is on its way out.
  CApp* app = CApp::Get();
  if (dropping_ || (app && app->IsClosingSave())) return;
  CWndPage* page = pageWindow ? LivePageWindow(view, pageWindow) : nullptr;
  // A record whose page window has gone since it was posted goes with it.
  if (pageWindow && !page) return;
  ViewOf(view)->executor.OnRunAction(record.release(), page ? PageOf(page) : nullptr);
}

void CActionHandler::RunGroup(CKestraView* view, CBaseObject* object) { ViewOf(view)->executor.RunGroup(object); }

CBaseObject* CActionHandler::FindAction(uint32_t id) {
  CAppCommon* app = CAppCommon::Instance();
  if (!app || !app->g_TitleData.m_pRoot) return nullptr;
  CBaseObject* object = app->g_TitleData.m_pRoot->FindById(int32_t(id));
  return object && object->GetType() == TAG_ACTN ? object : nullptr;
}

void CActionHandler::ForgetView(CKestraView* view) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  // Never free an executor under its own running item.
  if (it->second->executor.IsRunningAction()) retired_.push_back(std::move(it->second));
  views_.erase(it);
}

void CActionHandler::ForgetPageWindow(CWndPage* page) {
  auto it = pages_.find(page);
  if (it == pages_.end()) return;
  CActionExecutor::PurgePageWindow(it->second.get());
  // An item running now may still hold the adapters: they go once none runs.
  bool running = false;
  for (const auto& [key, view] : views_) running = running || view->executor.IsRunningAction();
  for (const auto& view : retired_) running = running || view->executor.IsRunningAction();
  if (running) {
    retiredPages_.push_back(std::move(it->second));
    pages_.erase(it);
    return;
  }
  pages_.erase(it);
  objects_.clear();
  retiredPages_.clear();
}

CActionHandler* InstallActionHandler() {
  // Lives as long as the process: its timer windows must not be destroyed
  // after the window system at exit.
  static CActionHandler* handler = new CActionHandler;
  SetRunActionHandler(handler);
  g_installed = handler;
  SetPageWindowDestroyedListener(ForgetDestroyedPageWindow);
  CActionExecutor::SetTitleClosedListener(ForgetClosedTitle);
  return handler;
}
