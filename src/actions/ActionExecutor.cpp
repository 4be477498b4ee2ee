/*
 * Runs action records one at a time for each view: OnRunAction takes a record, RunRecord picks its
 * then or else item and finds the target, and Dispatch hands it to the handler for its kind. A
 * handler that yields more actions, such as RunRunGroup through RunGroup, comes back into
 * OnRunAction while m_bRunningAction is set, so its records join the queue and the outermost call
 * drains them. Executors register themselves in one set, through which closing a title or purging
 * a page window reaches every queue.
 */
#include "actions/ActionExecutor.h"

#include <algorithm>
#include <deque>
#include <set>
#include <utility>

#include "actions/RunState.h"
#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "model/BaseObject.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/Action.h"
#include "objects/ActionItem.h"
#include "platform/sys/Registration.h"
#include "platform/sys/StringTable.h"
#include "platform/types/Types.h"
#include "platform/ui/Host.h"

namespace {

// Every live executor, for the operations on all queues.
std::set<CActionExecutor*>& Executors() {
  // Made on first use, so it exists before the first executor registers, whatever the order of
  // static initialisation.
  static std::set<CActionExecutor*> executors;
  return executors;
}

PageWindowDestroyedListener g_pageWindowListener = nullptr;
void (*g_titleClosedListener)() = nullptr;

}  // namespace

void SetPageWindowDestroyedListener(PageWindowDestroyedListener listener) { g_pageWindowListener = listener; }

void PageWindowDestroyed(const void* pageWindow) {
  if (PageWindowDestroyedListener listener = sys::Registered(g_pageWindowListener, "SetPageWindowDestroyedListener"))
    listener(pageWindow);
}

CActionExecutor::CActionExecutor(IActionView* view, CTitleData* title) : m_view(view), m_title(title) {
  Executors().insert(this);
}

// Without this the static operations would walk into a destroyed executor.
CActionExecutor::~CActionExecutor() { Executors().erase(this); }

size_t CActionExecutor::QueuedCount() {
  size_t n = 0;
  for (CActionExecutor* e : Executors()) n += e->m_queue.size();
  return n;
}

// Queued records hold the window as a bare pointer, so they must go before it dies. A record
// already running has left its queue and is unaffected.
void CActionExecutor::PurgePageWindow(IActionPageWindow* page) {
  for (CActionExecutor* e : Executors())
    std::erase_if(e->m_queue, [page](const QueuedRecord& q) { return q.page == page; });
}

void CActionExecutor::ClearQueue() {
  for (CActionExecutor* e : Executors()) e->m_queue.clear();
}

void CActionExecutor::TitleClosed() {
  ClearQueue();
  ForgetUnitScores();
  if (auto listener = sys::Registered(g_titleClosedListener, "CActionExecutor::SetTitleClosedListener")) listener();
}

void CActionExecutor::SetTitleClosedListener(void (*listener)()) { g_titleClosedListener = listener; }

int CActionExecutor::OnRunAction(RunActionRecord* raw, IActionPageWindow* page) {
  // Ownership starts here, so every early return below frees the record.
  std::unique_ptr<RunActionRecord> record(raw);
  if (!record) return 0;
  if (m_bRunningAction) {
    if (m_bRunCut) return 0;
    // The first record counts as 1, so with the limit at 100000 a run accepts 99999 more; the next
    // makes the count 100001, empties the queue and marks the run cut. Records that the current
    // item still sends are then freed at the check above.
    if (++m_nActionsInRun > kMaxActionsPerRun) {
      m_bRunCut = true;
      m_queue.clear();
      return 0;
    }
    m_queue.push_back(QueuedRecord{std::move(record), page});
    return 0;
  }
  m_nActionsInRun = 1;
  m_bRunCut = false;
  // The queue drains in a loop rather than by nested calls, so a long queue
  // cannot exhaust the stack.
  RunRecord(std::move(record), page);
  while (!m_bRunningAction && !m_queue.empty()) {
    // Moved out before the pop and before running, since the item may push to this queue or clear
    // it.
    QueuedRecord next = std::move(m_queue.front());
    m_queue.pop_front();
    RunRecord(std::move(next.record), next.page);
  }
  // The message waits until the queue has drained, and the flag is reset first so that it appears
  // once per cut run.
  if (m_bRunCut && !m_bRunningAction) {
    m_bRunCut = false;
    ShowActionError(m_view->GetOwnerWindow(), LoadResString(IDS_TOO_MANY_ACTIONS));
  }
  return 0;
}

void CActionExecutor::RunRecord(std::unique_ptr<RunActionRecord> record, IActionPageWindow* page) {
  m_bRunningAction = true;
  try {
    if (!record->thenItem) {
      // Continues the page change that waited for the old page's exit actions.
      if (page) page->SetPage(page->GetPendingPage(), {.force = true, .skipChecks = true});
    } else if (page) {
      CPlate* current = page->GetPage();
      CActionItem* item = record->thenItem.get();
      // Only the then item's conditions are tested. If they fail and there is no else item, the
      // record ends without effect.
      if (!item->m_conditions.Evaluate(current)) item = record->elseItem.get();
      if (item) {
        Run run;
        run.record = record.get();
        run.page = page;
        run.item = item;
        run.target = item->GetTargetObject(record->source, current);
        Dispatch(run);
      }
    }
  } catch (...) {
    // An item that fails ends here; the queue goes on.
  }
  // Reached after a throw too; left set, it would make every later record queue with nothing to
  // drain it.
  m_bRunningAction = false;
}

void CActionExecutor::Dispatch(Run& run) {
  CActionItem& item = *run.item;
  int kind = item.m_nKind;
  if (kind == ACTION_DISPLAYMSG && item.m_nTarget == TARGET_CUSTOMMSG) kind = ACTION_GOTO;
  switch (kind) {
    case ACTION_GOTO:
      RunGoto(run);
      break;
    case ACTION_PLAY:
    case ACTION_STOP:
    case ACTION_PAUSE:
    case ACTION_TOGGLEPLAY:
    case ACTION_SHOW:
    case ACTION_HIDE:
    case ACTION_TOGGLESHOW:
      RunWindowOp(run);
      break;
    case ACTION_MAILTO:
      RunMailTo(run);
      break;
    case ACTION_LAUNCH:
      RunLaunch(run, false);
      break;
    case ACTION_LAUNCHATTACH:
      RunLaunch(run, true);
      break;
    case ACTION_EXIT:
      RunExit(run);
      break;
    case ACTION_CHANGECONTENTS:
    case ACTION_SETCHARACTERPOSE:
      RunChangeContents(run);
      break;
    case ACTION_MODIFYVARIABLE:
      RunModifyVariable(run);
      break;
    case ACTION_SUBMIT:
      RunSubmit(run);
      break;
    case ACTION_SUBMITFORM:
      RunSubmitForm(run);
      break;
    case ACTION_RESETFORM:
      RunResetForm(run);
      break;
    case ACTION_SUBMITTEST:
      RunSubmitTest(run);
      break;
    case ACTION_CANCELTEST:
      RunCancelTest(run);
      break;
    case ACTION_PRINT:
      m_view->PrintPages(run.page);
      break;
    case ACTION_DISPLAYMSG:
      RunDisplayMessage(run);
      break;
    case ACTION_RESETTEST:
      RunResetTest(run);
      break;
    case ACTION_RESETVARS:
      RunResetVariables(run);
      break;
    case ACTION_RUNGROUP:
      RunRunGroup(run);
      break;
    case ACTION_MOVETO:
    case ACTION_SIZETO:
      RunMoveSize(run);
      break;
    case ACTION_PROCESSQUESTION:
    case ACTION_RESETQUESTION:
      RunQuestion(run);
      break;
    case ACTION_STEPPROGRESS:
    case ACTION_SETPROGRESS:
      RunProgress(run);
      break;
    case ACTION_MUTEFLVMEDIA:
      RunMute(run, true);
      break;
    case ACTION_UNMUTEFLVMEDIA:
      RunMute(run, false);
      break;
    case ACTION_SETCOMPLSTATUS:
      RunSetCompletionStatus(run);
      break;
    case ACTION_FLASHCOMMAND:
      RunFlashCommand(run);
      break;
    case ACTION_RUNJAVASCRIPT:
    case ACTION_TINCAN:
      break;
    case ACTION_SHOWNOW:
    case ACTION_HIDENOW:
      if (IsRealObject(run.target)) {
        if (IActionObjectWindow* window = run.page->FindObjectWindow(run.target))
          run.page->StartShowHideTransition(kind == ACTION_SHOWNOW, window);
      }
      break;
    default:
      break;
  }
}

void CActionExecutor::RunGroup(CBaseObject* object, const std::vector<int32_t>& running) {
  if (!object) return;
  if (object->GetType() == TAG_OGRP) {
    // A copy: running an action may not change the group, but stay safe.
    std::vector<CBaseObject*> children = object->GetChildren();
    for (CBaseObject* child : children) RunGroup(child, running);
    return;
  }
  if (object->GetType() != TAG_ACTN) return;
  auto* action = static_cast<CAction*>(object);
  // The timer receives just the action's id and delay: no record is made now and `running` is not
  // passed along.
  if (action->m_nDelay != 0) {
    m_view->StartActionTimer(uint32_t(action->GetId()), uint32_t(action->m_nDelay));
    return;
  }
  auto* record = new RunActionRecord;
  record->thenItem = std::make_unique<CActionItem>(action->m_thenItem);
  // Otherwise the record's else item stays null, which RunRecord takes as nothing to do when the
  // conditions fail.
  if (action->HasElseItem() && action->m_elseItem.m_nKind != ACTION_NONE)
    record->elseItem = std::make_unique<CActionItem>(action->m_elseItem);
  record->source = action;
  record->groups = running;
  // Called from a running item, this only queues, so a group's children run in order after that
  // item ends. Called from outside, each child's run, with all it queued, finishes before the next
  // child starts.
  OnRunAction(record, m_view->GetPageWindow());
}

void CActionExecutor::RunRunGroup(Run& run) {
  CBaseObject* group = run.target;
  if (!IsRealObject(group)) return;
  // An action never re-runs a group that holds it, at any depth: a nested
  // group would otherwise queue itself without end.
  CBaseObject* source = run.record->source;
  if (source && source->GetType() == TAG_ACTN) {
    for (CBaseObject* p = source->GetParent(); p; p = p->GetParent())
      if (p == group) return;
  }
  // Nor a group that is already running: groups that run each other end.
  std::vector<int32_t> running = run.record->groups;
  // Example: group 5 runs group 7, whose action runs 5. The records carry {5}, then {5, 7}, and 5
  // is found here, so the chain stops. The list is copied for each path, so two actions in group 5
  // may both run 7.
  if (std::find(running.begin(), running.end(), group->GetId()) != running.end()) return;
  running.push_back(group->GetId());
  RunGroup(group, running);
}

void CActionExecutor::PostItem(const CActionItem& item, const Run& run, IActionView* view, IActionPageWindow* page) {
  auto record = std::make_unique<RunActionRecord>();
  record->thenItem = std::make_unique<CActionItem>(item);
  // The source goes along because finding the target uses it; the follow-up's list of running
  // groups starts empty.
  record->source = run.record ? run.record->source : nullptr;
  IActionView* to = view ? view : m_view;
  to->PostRunAction(std::move(record), page ? page : run.page);
}

WString ResolveVariableText(CTitleData* title, const WString& text) {
  if (CVariable* variable = FindVariableRef(title, text)) return variable->GetValue();
  return text;
}
