#include "shell/ActionHandler.h"

#include <functional>

#include "actions/Action.h"
#include "actions/ResultsDialog.h"
#include "model/Plate.h"
#include "objects/CWObject.h"
#include "platform/types/Types.h"
#include "platform/ui/Messages.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "shell/App.h"

namespace {
constexpr UINT kSwpNoMoveZorder = 0x0002 | 0x0004;  // SWP_NOMOVE | SWP_NOZORDER
}

struct CActionHandler::Object : IActionObjectWindow {
  explicit Object(CWndObject* w) : window(w) {}
  CBaseObject* GetObject() override { return window->GetObject(); }
  int Play() override { return window->Play(); }
  int Stop() override { return window->Stop(); }
  int Pause() override { return window->Pause(); }
  int IsPlaying() override { return window->IsPlaying(); }
  int Show() override { return window->Show(); }
  int Hide() override { return window->Hide(); }
  int IsVisible() override { return window->IsWindowVisible() ? 1 : 0; }
  int MoveTo(int x, int y, int animate) override { return window->MoveTo(x, y, animate); }
  int SizeTo(int width, int height, int) override {
    // The page window has no animated resize yet: the size changes at once.
    if (auto* object = window->GetObject()) {
      object->SetWidth(width);
      object->SetHeight(height);
    }
    window->ResizeContents();
    return window->SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, width, height, kSwpNoMoveZorder);
  }
  void GetRect(RECT* rect) override { window->GetRect(rect); }
  void SetValueText(const WString& text) override { window->SetValueText(text); }
  void ChangeContents(CRes* resource) override { window->ChangeContents(resource); }
  void SetCharacterPose(CRes* pose, int keepRect) override { window->SetCharacterPose(pose, keepRect); }
  int SetMute(bool mute) override { return window->SetMute(mute); }
  void ResetForm() override { window->ResetForm(); }
  // Progress bars, form buttons and test timers have no windows yet.
  void StepProgress() override {}
  void SetProgress(int) override {}
  void SetFocus() override { window->SetFocus(); }
  void SetCheck(int) override {}
  void StopTimer() override {}

  CWndObject* window;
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
  void SetPage(CPlate* p, bool force, bool runtime) override { page->SetPage(p, force, runtime); }
  // The page window keeps no page change waiting for exit actions.
  CPlate* GetPendingPage() override { return page->GetPage(); }
  CPlate* PopHistory() override { return page->PopHistory(); }
  int HasExitActions() override { return page->HasExitActions(); }
  int IsChangingPage() override { return page->IsChangingPage(); }
  void StartShowHideTransition(bool show, IActionObjectWindow* window) override {
    auto* w = static_cast<Object*>(window)->window;
    if (show)
      w->ShowNow();
    else
      w->HideNow();
  }
  void UpdateVisitedIndicators() override { page->UpdateVisitedIndicators(); }
  // Question windows are not part of the page runtime yet.
  void StoreQuestionAnswerDone(CBaseObject*) override {}
  void ResetQuestion(CBaseObject*) override {}
  void EnableQuestionInputs(CBaseObject*, bool) override {}
  std::vector<CBaseObject*> GetWaitingQuestions() override { return {}; }
  void StoreQuestionAnswer(CBaseObject*) override {}
  int32_t GetVisitedState(CBaseObject* container) override {
    int32_t state = 0;
    CWndPage::GetVisitedState(container, state);
    return state;
  }

  CActionHandler* handler;
  CWndPage* page;
};

// Runs the view's delayed actions: a hidden window whose timer ids are the
// actions' ids; when one fires its action's items go to the view.
struct DelayTimers : ui::Window {
  void OnTimer(UINT id) override {
    KillTimer(id);
    auto it = actions.find(id);
    if (it == actions.end()) return;
    CAction* action = it->second;
    actions.erase(it);
    if (onDue) onDue(action);
  }
  std::map<UINT, CAction*> actions;
  std::function<void(CAction*)> onDue;
};

struct CActionHandler::View : IActionView {
  View(CActionHandler* h, CKestraView* v, CTitleData* title) : handler(h), view(v), executor(this, title) {
    timers.onDue = [this](CAction* action) {
      auto* record = new RunActionRecord;
      record->thenItem = std::make_unique<CActionItem>(action->m_thenItem);
      if (action->HasElseItem() && action->m_elseItem.m_nKind != ACTION_NONE)
        record->elseItem = std::make_unique<CActionItem>(action->m_elseItem);
      record->source = action;
      if (!PostRunAction(record, GetPageWindow())) delete record;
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
  void GoToPage(CPlate* page, int force, int runtime, int push) override { view->GoToPage(page, force, runtime, push); }
  void GoToObjectPage(CPlate* page, int, CBaseObject*, int push) override { view->GoToPage(page, 1, 0, push); }
  // Popup frames are not built yet: the page is shown in this view.
  void ShowInPopup(const CActionItem&, CPlate* page) override { view->GoToPage(page, 1, 0, 1); }
  bool PostRunAction(RunActionRecord* record, IActionPageWindow* page) override {
    CWndPage* target = handler->PageWindowOf(page);
    return view->PostMessage(WM_RUNACTION, RunActionRecordParam(record), LPARAM(reinterpret_cast<intptr_t>(target)));
  }
  IActionView* GetMainView() override { return g_pMainView ? handler->ViewOf(g_pMainView) : this; }
  IActionPageWindow* GetActivePageWindow() override { return GetPageWindow(); }
  void StartActionTimer(uint32_t id, uint32_t ms) override {
    if (!timers.GetSafeHwnd() && !timers.CreateEx(0, u"", u"", WS_POPUP, RECT{0, 0, 0, 0}, nullptr, 0)) return;
    CBaseObject* object = handler->FindAction(id);
    if (!object) return;
    timers.actions[id] = static_cast<CAction*>(object);
    timers.SetTimer(id, ms);
  }
  void CloseFrame() override {
    if (ui::Window* frame = view->GetParent()) frame->PostMessage(WM_CLOSE);
  }
  bool OpenTitle(const WString&) override { return false; }
  void PrintPages(IActionPageWindow*) override {}
  void ShowResultsDialog(const WString& results, const WString& title) override {
    CResultsDialog dialog(results, &title, view);
    dialog.DoModal();
  }

  CActionHandler* handler;
  CKestraView* view;
  CActionExecutor executor;
  DelayTimers timers;
};

CActionHandler::CActionHandler() = default;

CActionHandler::~CActionHandler() {
  if (GetRunActionHandler() == this) SetRunActionHandler(nullptr);
  CActionExecutor::ClearQueue();
}

CActionHandler::View* CActionHandler::ViewOf(CKestraView* view) {
  auto& slot = views_[view];
  if (!slot) {
    CAppCommon* app = CAppCommon::Instance();
    slot = std::make_unique<View>(this, view, app ? &app->g_TitleData : nullptr);
  }
  return slot.get();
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

LRESULT CActionHandler::OnRunAction(CKestraView* view, WPARAM record, LPARAM pageWindow) {
  auto* page = reinterpret_cast<CWndPage*>(pageWindow);
  RunActionRecord* raw = TakeRunActionRecord(record).release();
  return ViewOf(view)->executor.OnRunAction(raw, page ? PageOf(page) : nullptr);
}

void CActionHandler::RunGroup(CKestraView* view, CBaseObject* object) { ViewOf(view)->executor.RunGroup(object); }

CBaseObject* CActionHandler::FindAction(uint32_t id) {
  CAppCommon* app = CAppCommon::Instance();
  if (!app || !app->g_TitleData.m_pRoot) return nullptr;
  CBaseObject* object = app->g_TitleData.m_pRoot->FindById(int32_t(id));
  if (!object) object = app->g_TitleData.m_pRoot->FindInSubtree(int32_t(id));
  return object && object->GetType() == TAG_ACTN ? object : nullptr;
}

void CActionHandler::ForgetView(CKestraView* view) { views_.erase(view); }

void CActionHandler::ForgetPageWindow(CWndPage* page) {
  auto it = pages_.find(page);
  if (it == pages_.end()) return;
  CActionExecutor::PurgePageWindow(it->second.get());
  pages_.erase(it);
  objects_.clear();
}

CActionHandler* InstallActionHandler() {
  // Lives as long as the process: its timer windows must not be destroyed
  // after the window system at exit.
  static CActionHandler* handler = new CActionHandler;
  SetRunActionHandler(handler);
  return handler;
}
