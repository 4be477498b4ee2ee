// Connects the action executor to the views: one executor per view, the
// view, its page windows and their object windows seen through the
// executor's interfaces. Installed as the views' run-action handler.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "actions/ActionExecutor.h"
#include "shell/KestraView.h"

class CNewWndFrame;
class CWndObject;
class CWndPage;

class CActionHandler : public IRunActionHandler {
 public:
  CActionHandler();
  ~CActionHandler() override;

  void OnRunAction(CKestraView* view, std::unique_ptr<RunActionRecord> record,
                   const ui::Window* pageWindow) override;
  // Runs the actions of a group or an action in `view` (the view's delayed
  // action timers end here).
  void RunGroup(CKestraView* view, CBaseObject* object);
  // The view or a page window is going away: its queued records go too.
  void ForgetView(CKestraView* view);
  void ForgetPageWindow(CWndPage* page);

  // The executor's view of a page window (kept while the handler lives).
  IActionPageWindow* PageOf(CWndPage* page);
  IActionObjectWindow* ObjectOf(CWndObject* window);
  CWndPage* PageWindowOf(IActionPageWindow* page) const;
  // The action of an id in the open title, none when there is none.
  CBaseObject* FindAction(uint32_t id);
  // Shows `page` in the new window that the item names (a new one for a
  // custom message, a name not open yet or a `modal` one, whose loop runs
  // until it closes).
  void ShowInPopup(const CActionItem& item, CPlate* page, bool modal = false);
  // The views of the popup windows that are open.
  std::vector<CKestraView*> PopupViews() const;
  // The running title was closed: its popups close, and records already
  // posted for it are dropped up to a marker posted now.
  void TitleClosed();

 private:
  struct View;
  struct Page;
  struct Object;
  View* ViewOf(CKestraView* view);
  // The live page window that `window` is, in `view`, the main view or an
  // open popup; null when it has gone.
  CWndPage* LivePageWindow(CKestraView* view, const ui::Window* window) const;
  // Frees the frames that have closed since.
  void FreeClosedFrames();

  std::map<CKestraView*, std::unique_ptr<View>> views_;
  std::map<CWndPage*, std::unique_ptr<Page>> pages_;
  std::map<CWndObject*, std::unique_ptr<Object>> objects_;
  std::vector<std::unique_ptr<CNewWndFrame>> popups_;
  // Views forgotten while their executor ran an item; freed with the
  // handler.
  std::vector<std::unique_ptr<View>> retired_;
  std::vector<std::unique_ptr<Page>> retiredPages_;
  bool dropping_ = false;
};

// Installs a handler for the program's views (none before); the shell calls
// it at start-up.
CActionHandler* InstallActionHandler();
