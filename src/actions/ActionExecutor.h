// The action executor: runs one action item at a time for a view. Records
// arriving while the view is busy wait in one program-wide first-in,
// first-out queue; the then or else item is chosen by the then item's
// conditions, its target found, and the item dispatched by its kind.
//
// The executor reaches the view, its page window and the object windows
// through the small interfaces below; the shell and the page runtime adapt
// their windows to them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "actions/PageChange.h"
#include "actions/RunActionRecord.h"
#include "common/ActionBoxes.h"
#include "platform/text/WString.h"
#include "platform/ui/Handles.h"

class CActionItem;
class CBaseObject;
class CPlate;
class CRes;
class CTitleData;

// An object window as the actions see it.
class IActionObjectWindow {
 public:
  virtual ~IActionObjectWindow() = default;
  virtual CBaseObject* GetObject() = 0;
  virtual int Play() = 0;
  virtual int Stop() = 0;
  virtual int Pause() = 0;
  virtual bool IsPlaying() = 0;
  virtual int Show() = 0;
  virtual int Hide() = 0;
  virtual bool IsVisible() = 0;
  // Page coordinates; `animate` moves or sizes in steps.
  // The speed and easing of the next animated MoveTo or SizeTo.
  virtual void SetAnimation(int /*speed*/, int /*effect*/) {}
  virtual int MoveTo(int x, int y, bool animate) = 0;
  virtual int SizeTo(int width, int height, bool animate) = 0;
  virtual void GetRect(RECT* rect) = 0;
  virtual void SetValueText(const WString& text) = 0;
  virtual void ChangeContents(CRes* resource) = 0;
  virtual void SetCharacterPose(CRes* pose, bool keepRect) = 0;
  virtual int SetMute(bool mute) = 0;
  virtual void ResetForm() = 0;
  virtual void StepProgress() = 0;
  virtual void SetProgress(int value) = 0;
  virtual void SetFocus() = 0;
  // Radio buttons and check boxes.
  virtual void SetCheck(bool checked) = 0;
  // Test timers.
  virtual void StopTimer() = 0;
};

// The page window: the page shown, its object windows, its history.
class IActionPageWindow {
 public:
  virtual ~IActionPageWindow() = default;
  virtual CPlate* GetPage() = 0;
  virtual IActionObjectWindow* FindObjectWindow(const CBaseObject* object) = 0;
  virtual std::vector<IActionObjectWindow*> GetObjectWindows() = 0;
  // Loads `page` (none: runs the exit actions of the page shown).
  virtual void SetPage(CPlate* page, PageChange change) = 0;
  // The page whose change waits for the old page's exit actions.
  virtual CPlate* GetPendingPage() = 0;
  virtual CPlate* PopHistory() = 0;
  virtual bool HasExitActions() = 0;
  virtual bool IsChangingPage() = 0;
  virtual void StartShowHideTransition(bool show, IActionObjectWindow* window) = 0;
  virtual void UpdateVisitedIndicators() = 0;
  // Questions shown on the page.
  virtual void StoreQuestionAnswerDone(CBaseObject* question) = 0;
  virtual void ResetQuestion(CBaseObject* question) = 0;
  virtual void EnableQuestionInputs(CBaseObject* question, bool enable) = 0;
  // The questions whose answers wait to be stored, oldest first; storing one
  // takes it off the list.
  virtual std::vector<CBaseObject*> GetWaitingQuestions() = 0;
  virtual void StoreQuestionAnswer(CBaseObject* question) = 0;
  // 0 no page, 1 some pages, 2 every page of the container visited.
  virtual int32_t GetVisitedState(CBaseObject* container) = 0;
};

// What a view offers the executor.
class IActionView {
 public:
  virtual ~IActionView() = default;
  virtual HWND GetOwnerWindow() = 0;
  virtual bool IsMainView() = 0;
  // m_pPageWindow: the single page window (none in frames).
  virtual IActionPageWindow* GetPageWindow() = 0;
  virtual void GoToPage(CPlate* page, PageChange change) = 0;
  virtual void GoToObjectPage(CPlate* page, int flag, CBaseObject* object, int pushHistory) = 0;
  // Shows `page` in a new window as the item's window options say; a
  // `modal` one runs until the learner closes it.
  virtual void ShowInPopup(const CActionItem& item, CPlate* page, bool modal) = 0;
  // Posts the record to this view, which takes it over (freed when it
  // cannot be posted).
  virtual bool PostRunAction(std::unique_ptr<RunActionRecord> record, IActionPageWindow* page) = 0;
  // The main view, to which some items are handed (may be this view).
  virtual IActionView* GetMainView() = 0;
  // The page window of the main view's active frame.
  virtual IActionPageWindow* GetActivePageWindow() = 0;
  // Timer `id` of this view; the view posts the action's items when it fires.
  virtual void StartActionTimer(uint32_t id, uint32_t ms) = 0;
  // Closes the frame that holds the view (the main frame for the main view).
  virtual void CloseFrame() = 0;
  // Opens another title file in place of the running one; false when it could
  // not be loaded.
  virtual bool OpenTitle(const WString& path) = 0;
  virtual void PrintPages(IActionPageWindow* page) = 0;
  // The modal results dialog owned by the view.
  virtual void ShowResultsDialog(const WString& results, const WString& title) = 0;
  // Keeps the interaction records of a test being submitted in the title's
  // saved state.
  virtual void SaveInteractions(CBaseObject* test) = 0;
};

class CActionExecutor {
 public:
  CActionExecutor(IActionView* view, CTitleData* title);
  ~CActionExecutor();
  CActionExecutor(const CActionExecutor&) = delete;
  CActionExecutor& operator=(const CActionExecutor&) = delete;

  // Where a record posted to the view ends: takes the record over; runs it now, or queues it
  // while this view runs another. Then runs what is queued, oldest first.
  // One such run takes at most kMaxActionsPerRun records: past that the rest
  // is dropped and the learner told once, so that groups that each run the
  // next one several times end. Always 0; nothing is thrown.
  int OnRunAction(RunActionRecord* record, IActionPageWindow* page);
  static constexpr size_t kMaxActionsPerRun = 100000;
  static constexpr int kMaxPageChangesInARow = 100;
  // Runs the actions of an object group (each child in order) or one action.
  // `running` names the groups whose running led here (their ids): the
  // records made carry them, so that groups that run each other end.
  void RunGroup(CBaseObject* object, const std::vector<int32_t>& running = {});

  bool IsRunningAction() const { return m_bRunningAction; }
  IActionView* GetView() const { return m_view; }
  CTitleData* GetTitle() const { return m_title; }

  // Each view queues its own records; these act on every view's queue.
  static size_t QueuedCount();
  // Drops the queued records that came with `page` (a page window being
  // destroyed) or all of them (a title being closed).
  static void PurgePageWindow(IActionPageWindow* page);
  static void ClearQueue();
  // A title is being closed: the queue empties and the listener (the shell)
  // drops the records still on their way that refer to the old title.
  static void TitleClosed();
  static void SetTitleClosedListener(void (*listener)());

  // What an item run needs: the record, the page window, the item chosen and
  // its target (null or -1 when none).
  struct Run {
    RunActionRecord* record = nullptr;
    IActionPageWindow* page = nullptr;
    CActionItem* item = nullptr;
    CBaseObject* target = nullptr;
  };
  // Posts a follow-up item to `view` (this view when none) with `page` (the
  // current page window when none); the copy carries no else item.
  void PostItem(const CActionItem& item, const Run& run, IActionView* view = nullptr,
                IActionPageWindow* page = nullptr);

 private:
  void RunRecord(std::unique_ptr<RunActionRecord> record, IActionPageWindow* page);
  void Dispatch(Run& run);

  // Families of kinds (ActionKinds*.cpp).
  void RunGoto(Run& run);
  // False (after telling the learner once) when actions have changed pages
  // kMaxPageChangesInARow times with no turn of the message loop between
  // them at which the learner could act: pages that send the learner to each
  // other on show stop there.
  bool MayChangePage();
  void RunGotoUrl(Run& run);
  void RunGotoTitle(Run& run);
  void RunGotoReferencePage(Run& run);
  void RunMailTo(Run& run);
  void RunLaunch(Run& run, bool attachment);
  // The folders a title may open documents from: its own and, for a title
  // packaged in the program, the folder of its extracted files.
  std::vector<WString> DocumentFolders();
  void RunExit(Run& run);
  void RunDisplayMessage(Run& run);
  void RunWindowOp(Run& run);
  void RunFlashCommand(Run& run);
  void RunMoveSize(Run& run);
  void RunChangeContents(Run& run);
  void RunChangeValue(Run& run);
  void RunMute(Run& run, bool mute);
  void RunProgress(Run& run);
  void RunModifyVariable(Run& run);
  void RunResetVariables(Run& run);
  void RunResetForm(Run& run);
  void RunQuestion(Run& run);
  void RunRunGroup(Run& run);
  void RunSubmit(Run& run);
  void RunSubmitForm(Run& run);
  void RunSubmitTest(Run& run);
  void RunCancelTest(Run& run);
  void RunResetTest(Run& run);
  void RunSetCompletionStatus(Run& run);
  // A submission: what goes where, the object name its stored file carries,
  // and the subject and name ending of the sender's launcher.
  struct Submission {
    WString body, target, subject;
    int type = 0;
    WString namePart, launcherSubject, launcherEnd;
  };
  // Stores the submission for the sender (enciphered, fsynced), sends it off
  // the UI thread while the page keeps painting and the title takes no
  // input, and deletes the stored file once the server took it. One not sent
  // stays stored with its launcher on the desktop; one that no retry can
  // cure stays stored without one. A mail is handed to the mail program
  // without waiting for it (HandMailOver). A close of the window asked
  // meanwhile gives the request up: the submission stays stored, its
  // launcher is made without a word, and the window closes. Answers
  // SubmitResults' result; `kept` tells whether an unsent submission stays
  // stored.
  int SubmitStored(const Submission& s, WString* response, int* capacity, bool* kept);
  // A mail submission: stored under a name the sender does not take while
  // the mail program runs, removed when it took the mail (or still runs as
  // the viewer closes), kept for the sender with its launcher when it failed.
  int HandMailOver(const Submission& s, const std::string& folder, bool* kept);
  // Puts the launcher of a stored submission on the desktop and, unless
  // `quiet`, says so.
  static void OfferLauncher(HWND owner, const WString& titleName, const Submission& s, const std::string& folder,
                            bool quiet);

  struct QueuedRecord {
    std::unique_ptr<RunActionRecord> record;
    IActionPageWindow* page = nullptr;
  };

  IActionView* m_view;
  CTitleData* m_title;
  bool m_bRunningAction = false;
  std::deque<QueuedRecord> m_queue;
  size_t m_nActionsInRun = 0;  // records taken by the run going on
  bool m_bRunCut = false;      // that run went past kMaxActionsPerRun
};

// Neither none nor the -1 of an unresolved reference.
inline bool IsRealObject(const CBaseObject* object) {
  return object && object != reinterpret_cast<const CBaseObject*>(-1);
}
// Resets the form elements among `object`'s children and inside its radio
// groups.
void ResetFormWindows(IActionPageWindow* page, CBaseObject* object);
// The value of the variable that `text` names as "VAR(name)", else `text`.
WString ResolveVariableText(CTitleData* title, const WString& text);
