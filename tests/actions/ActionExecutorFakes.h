// Stand-ins for the view, the page window and the object windows that the
// executor acts on: they record what was done to them.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "actions/ActionExecutor.h"
#include "actions/Test.h"
#include "model/Plate.h"

// Logs calls as short texts in `calls`, so a test can compare both their order and their
// arguments.
struct FakeObjectWindow : IActionObjectWindow {
  explicit FakeObjectWindow(CBaseObject* object) : object(object) {}
  CBaseObject* GetObject() override { return object; }
  // The comma expression logs, changes the state and returns its last operand, here 1. Stop and
  // Pause return 0 in the same way.
  int Play() override { return Log("play"), playing = true, 1; }
  int Stop() override { return Log("stop"), playing = false, 0; }
  int Pause() override { return Log("pause"), playing = false, 0; }
  bool IsPlaying() override { return playing; }
  int Show() override { return Log("show"), visible = true, 1; }
  int Hide() override { return Log("hide"), visible = false, 1; }
  bool IsVisible() override { return visible; }
  // Logs the target but leaves `rect` alone, so GetRect still gives the old place after a move.
  // SizeTo does change it.
  int MoveTo(int x, int y, bool animate) override {
    Log("move " + std::to_string(x) + "," + std::to_string(y) + (animate ? " animated" : ""));
    return 1;
  }
  int SizeTo(int w, int h, bool animate) override {
    Log("size " + std::to_string(w) + "x" + std::to_string(h) + (animate ? " animated" : ""));
    // The left and top edges stay: from the default rectangle, a size of 50x30 gives right 60 and
    // bottom 50.
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
    return 1;
  }
  void GetRect(RECT* r) override { *r = rect; }
  void SetValueText(const WString& text) override { Log("value " + text.ToUtf8()); }
  // The resource is not recorded here, nor in SetCharacterPose, just that the call came.
  void ChangeContents(CRes*) override { Log("contents"); }
  void SetCharacterPose(CRes*, bool) override { Log("pose"); }
  int SetMute(bool mute) override { return Log(mute ? "mute" : "unmute"), 1; }
  void ResetForm() override { Log("resetform"); }
  void StepProgress() override { Log("step"); }
  void SetProgress(int value) override { Log("progress " + std::to_string(value)); }
  void SetFocus() override { Log("focus"); }
  void SetCheck(bool checked) override { Log(checked ? "check" : "uncheck"); }
  void StopTimer() override { Log("stoptimer"); }

  void Log(const std::string& what) { calls.push_back(what); }

  CBaseObject* object;
  bool playing = false;
  bool visible = true;
  // 100 wide and 50 high, away from the origin so that a position taken for a size is noticed.
  RECT rect{10, 20, 110, 70};
  std::vector<std::string> calls;
};

// Plain members set the answers and collect the calls. The pages, objects and windows belong to
// the test and must outlive their use here.
struct FakePageWindow : IActionPageWindow {
  CPlate* GetPage() override { return page; }
  IActionObjectWindow* FindObjectWindow(const CBaseObject* object) override {
    auto it = windows.find(object);
    return it == windows.end() ? nullptr : it->second;
  }
  std::vector<IActionObjectWindow*> GetObjectWindows() override {
    std::vector<IActionObjectWindow*> out;
    // The map is ordered by object address, so the windows do not come in the order they were
    // added; a test should not rely on their order.
    for (auto& [object, window] : windows) out.push_back(window);
    return out;
  }
  void SetPage(CPlate* p, PageChange) override {
    setPages.push_back(p);
    // While exit actions are pending, a null page is recorded in `setPages` but the current page
    // stays. Otherwise null clears it.
    if (p || !exitActionsPending) page = p;
  }
  CPlate* GetPendingPage() override { return pending; }
  // Takes the newest entry, at the back, and gives null when none is left.
  CPlate* PopHistory() override {
    if (history.empty()) return nullptr;
    CPlate* p = history.back();
    history.pop_back();
    return p;
  }
  bool HasExitActions() override { return exitActions; }
  bool IsChangingPage() override { return exitActionsPending; }
  void StartShowHideTransition(bool show, IActionObjectWindow* window) override {
    transitions.emplace_back(show, window);
  }
  void UpdateVisitedIndicators() override { ++visitedUpdates; }
  void StoreQuestionAnswerDone(CBaseObject* q) override { processed.push_back(q); }
  void ResetQuestion(CBaseObject* q) override { resetQuestions.push_back(q); }
  void EnableQuestionInputs(CBaseObject*, bool) override {}
  std::vector<CBaseObject*> GetWaitingQuestions() override { return waiting; }
  void StoreQuestionAnswer(CBaseObject* q) override {
    stored.push_back(q);
    // A stored question stops waiting, so a later GetWaitingQuestions no longer lists it.
    std::erase(waiting, q);
  }
  int32_t GetVisitedState(CBaseObject*) override { return visitedState; }

  // Keyed by the window's object: a second window for the same object replaces the first.
  void Add(FakeObjectWindow* window) { windows[window->object] = window; }

  CPlate* page = nullptr;
  CPlate* pending = nullptr;
  std::vector<CPlate*> history;
  std::vector<CPlate*> setPages;
  std::map<const CBaseObject*, IActionObjectWindow*> windows;
  bool exitActions = false;
  bool exitActionsPending = false;
  std::vector<std::pair<bool, IActionObjectWindow*>> transitions;
  int visitedUpdates = 0;
  std::vector<CBaseObject*> processed, resetQuestions, waiting, stored;
  int32_t visitedState = 0;
};

// Records what the executor asks of a view. Posted actions are held back until the test calls
// Pump, so it can look at the state between posting and running.
struct FakeView : IActionView {
  HWND GetOwnerWindow() override { return nullptr; }
  // With `main` left null the view counts as the main one, and GetMainView then returns the view
  // itself.
  bool IsMainView() override { return main == nullptr || main == this; }
  IActionPageWindow* GetPageWindow() override { return pageWindow; }
  void GoToPage(CPlate* page, PageChange change) override {
    gotos.push_back(page);
    // Packs the three options into one decimal number: force and pushHistory without skipChecks
    // give 101.
    gotoFlags.push_back(change.force * 100 + change.skipChecks * 10 + change.pushHistory);
    // Sets the page directly and not through SetPage, so `setPages` does not grow.
    if (pageWindow) pageWindow->page = page;
  }
  void GoToObjectPage(CPlate* page, int, CBaseObject* object, int) override {
    // Adds to `gotos` but not to `gotoFlags`, so after such a call the two lists no longer match
    // index by index.
    gotos.push_back(page);
    objectGotos.push_back(object);
    if (pageWindow) pageWindow->page = page;
  }
  void ShowInPopup(const CActionItem& item, CPlate* page, bool) override {
    popups.emplace_back(item.m_strWindowName, page);
  }
  bool PostRunAction(std::unique_ptr<RunActionRecord> record, IActionPageWindow* page) override {
    // The record leaves its unique_ptr and belongs to this queue until Pump takes it out or the
    // destructor deletes it.
    posted.emplace_back(record.release(), page);
    return true;
  }
  IActionView* GetMainView() override { return main ? main : this; }
  IActionPageWindow* GetActivePageWindow() override { return pageWindow; }
  void StartActionTimer(uint32_t id, uint32_t ms) override { timers.emplace_back(id, ms); }
  void CloseFrame() override { ++closes; }
  bool OpenTitle(const WString& path) override {
    opened.push_back(path);
    return openResult;
  }
  void PrintPages(IActionPageWindow*) override { ++prints; }
  void ShowResultsDialog(const WString& results, const WString& title) override { resultsShown.push_back(title); }
  void SaveInteractions(CBaseObject* test) override {
    // The flags are copied now because the test object may change later; an object that is not a
    // CTest is saved with 0.
    auto* asTest = dynamic_cast<CTest*>(test);
    saved.emplace_back(test, asTest ? asTest->m_nTestFlags : 0u);
  }

  // Hands the posted records to `executor`, oldest first, as the message loop
  // would.
  void Pump(CActionExecutor& executor) {
    while (!posted.empty()) {
      // Copied and removed before the run, because running an action may post further ones. Those
      // go to the back and are run by this same loop, which ends when the queue is empty. Once
      // popped, the record is no longer deleted by this view.
      auto [record, page] = posted.front();
      posted.pop_front();
      executor.OnRunAction(record, page);
    }
  }
  ~FakeView() override {
    // Frees what was posted but never pumped.
    for (auto& [record, page] : posted) delete record;
  }

  FakePageWindow* pageWindow = nullptr;
  IActionView* main = nullptr;
  std::vector<CPlate*> gotos;
  std::vector<int> gotoFlags;
  std::vector<CBaseObject*> objectGotos;
  std::vector<std::pair<WString, CPlate*>> popups;
  std::deque<std::pair<RunActionRecord*, IActionPageWindow*>> posted;
  std::vector<std::pair<uint32_t, uint32_t>> timers;
  int closes = 0;
  std::vector<WString> opened;
  bool openResult = true;
  int prints = 0;
  std::vector<WString> resultsShown;
  // The objects whose interactions were saved, with their test flags then.
  std::vector<std::pair<CBaseObject*, uint32_t>> saved;
};
