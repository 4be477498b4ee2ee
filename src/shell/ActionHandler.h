// Connects the action executor to the views: one executor per view, the
// view, its page windows and their object windows seen through the
// executor's interfaces. Installed as the views' WM_RUNACTION handler.
#pragma once
#include <map>
#include <memory>

#include "actions/ActionExecutor.h"
#include "shell/KestraView.h"

class CWndObject;
class CWndPage;

class CActionHandler : public IRunActionHandler {
 public:
  CActionHandler();
  ~CActionHandler() override;

  LRESULT OnRunAction(CKestraView* view, WPARAM record, LPARAM pageWindow) override;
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

 private:
  struct View;
  struct Page;
  struct Object;
  View* ViewOf(CKestraView* view);

  std::map<CKestraView*, std::unique_ptr<View>> views_;
  std::map<CWndPage*, std::unique_ptr<Page>> pages_;
  std::map<CWndObject*, std::unique_ptr<Object>> objects_;
};

// Installs a handler for the program's views (none before); the shell calls
// it at start-up.
CActionHandler* InstallActionHandler();
