// Submission and test actions: submit, submitform, submittest, canceltest,
// resettest and setcomplstatus, and the stored submission they share.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>

#include "actions/ActionExecutor.h"
#include "actions/MapiMailer.h"
#include "actions/ResultSenderShortcut.h"
#include "actions/RunState.h"
#include "actions/SubmitFile.h"
#include "actions/SubmitResults.h"
#include "actions/Test.h"
#include "actions/TestResults.h"
#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "model/BaseObject.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ActionItem.h"
#include "objects/CWObject.h"
#include "objects/ObjForm.h"
#include "objects/ObjFormBase.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/ObjTestTimer.h"
#include "objects/QuestionObject.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Styles.h"
#include "platform/ui/Window.h"

namespace {

// Handed over as the reply capacity when a form or test wants the answer. Zero means no answer is
// wanted, and the callers then pass null pointers instead.
constexpr int kResponseCapacity = 4097;
// Marks the variables that hold the score of a test section; m_nReferenceId on such a variable
// names the section.
constexpr uint32_t kSectionScoreFlag = 0x10000;

// Gives an empty text when there is no application object, so callers can pass the result on
// unchecked.
WString TitleMessage(UINT id) {
  WString text;
  if (CAppCommon* app = CAppCommon::Instance()) app->GetTitleMessage(id, text, false);
  return text;
}

WString AppTitle() {
  CAppCommon* app = CAppCommon::Instance();
  return app ? app->m_strAppTitle : WString();
}

WString TitleName(CTitleData* title) { return title && title->m_pRoot ? title->m_pRoot->m_strName : WString(); }

CTestResults* ResultsPageOf(CTest* test) { return test ? test->GetResultsPage() : nullptr; }

bool ResultsInPopup(CTestResults* page) { return page && (page->m_nResultsFlags & RESULTSFLAG_OPENINPOPUP); }

// A negative score means that grading is not complete, and it is shown as words instead of a
// number.
WString ScoreText(int32_t score) {
  return score < 0 ? LoadResString(IDS_SCORE_NOT_GRADED) : WString::Format(u"%d", score);
}

}  // namespace

namespace {

// The hidden window that hears, on the UI thread, when a mail program ends
// (as the browser launcher does). It deletes itself when the end came or
// its owner goes; `gone` runs when the owner went first.
class CMailEndWindow : public ui::Window {
 public:
  // At most one of the two callbacks runs: OnEnded drops `gone` before the window is destroyed,
  // and Dismiss drops both.
  CMailEndWindow(std::function<void(int result)> ended, std::function<void()> gone)
      : m_ended(std::move(ended)), m_gone(std::move(gone)) {}

  // The window has no size and exists to receive the posted task. Being owned by `owner`, it is
  // destroyed together with it, which is how the viewer's closing is noticed.
  bool Create(HWND owner) {
    const RECT nowhere{0, 0, 0, 0};
    return CreateEx(WS_EX_TOOLWINDOW, WString(), WString(), WS_POPUP, nowhere, ui::Window::FromHandle(owner), 0);
  }

  // Any thread: `result` reaches the window's `ended` on the UI thread, or
  // nowhere when the window went meanwhile.
  static void PostEnd(HWND window, int result) {
    // The handle is looked up again when the task runs, as the window may be gone by then. The
    // cast also turns away a window of another class under that handle.
    ui::PostTask(window, [window, result] {
      if (auto* self = dynamic_cast<CMailEndWindow*>(ui::Window::FromHandle(window))) self->OnEnded(result);
    });
  }

 protected:
  // Runs at the end of DestroyWindow and frees the object, so it has to be made with new and must
  // not be touched after DestroyWindow returns.
  void PostNcDestroy() override {
    if (m_gone) m_gone();
    delete this;
  }

 public:
  // Goes without a word: the hand-over never started.
  void Dismiss() {
    // Both callbacks are cleared before the window goes, because PostNcDestroy would otherwise
    // call `gone`, and that removes the stored mail which the caller still wants to keep.
    m_ended = nullptr;
    m_gone = nullptr;
    DestroyWindow();
  }

 private:
  void OnEnded(int result) {
    // The callback is moved to a local first, since DestroyWindow deletes this object. Calling it
    // last also means the window is gone before any message box opens.
    std::function<void(int)> ended = std::move(m_ended);
    // Without this PostNcDestroy would report that the owner went first.
    m_gone = nullptr;
    DestroyWindow();
    if (ended) ended(result);
  }

  std::function<void(int)> m_ended;
  std::function<void()> m_gone;
};

// Moves a file stored under a passing name to a new submit file path of its
// own, never over an earlier unsent result. The path, or empty.
std::string KeepForSender(const std::string& from, const std::string& folder, const WString& title,
                          const WString& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string to = NewSubmitFilePath(folder, title, name);
    if (to.empty()) return {};
    // link() fails when the new name exists, where rename() would replace the file. The old name
    // is removed after the new one stands, so the content has a name at each moment.
    if (link(from.c_str(), to.c_str()) == 0) {
      unlink(from.c_str());
      return to;
    }
    // A name taken meanwhile is worth another try, up to 100 in all; any other error would come
    // back, so it ends the search.
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

// Writes the submission to disk, then sends it, and removes the file once it has been sent. The
// return value tells how the sending went, and `kept` whether the results wait in the folder for a
// later try.
int CActionExecutor::SubmitStored(const Submission& s, WString* response, int* capacity, bool* kept) {
  *kept = false;
  const std::string folder = PrivateResultsFolder();
  if (IsMailSubmission(s.type)) {
    // Mail brings no reply, so the caller's response is emptied here instead of being left with
    // old text.
    if (response && capacity) {
      response->Empty();
      *capacity = 0;
    }
    return HandMailOver(s, folder, kept);
  }
  const std::string path = folder.empty() ? std::string() : NewSubmitFilePath(folder, TitleName(m_title), s.namePart);
  // Failing to store does not stop the sending; it just means there is nothing to fall back on if
  // that fails too.
  const bool stored = !path.empty() && WriteSubmitFile(WString::FromUtf8(path), s.body, s.target, s.type, false);
  WString answer;
  int answerCapacity = capacity ? *capacity : 0;
  const bool wantAnswer = response && capacity;
  // Runs off the UI thread but works on this method's locals by reference, so RunOffUiThread must
  // not return before it has ended. The answer is copied to the caller after that.
  auto send = [&](const std::atomic<bool>& cancel) -> int {
    // Declared outside the if so that the lock lasts through the sending and the unlink. Otherwise
    // a sender could pick the file up in between and send it twice.
    std::optional<ResultsFolderLock> lock;
    if (stored) {
      // A sender of the folder may be running: wait for it a while. One that
      // took this file meanwhile has sent it.
      lock.emplace(folder);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // Gives up on a cancel or after 30 seconds. The results then count as not sent, and the
      // stored file remains for later.
      if (!lock->Acquire([&] { return !cancel.load() && std::chrono::steady_clock::now() < until; }))
        return SUBMIT_FAILED;
      // The file was there before the wait, so its absence means that another sender finished it.
      // The answer stays empty in that case.
      if (access(path.c_str(), F_OK) != 0) return SUBMIT_SENT;
    }
    int result = SubmitResults(s.target, s.type, s.subject, s.body, wantAnswer ? &answer : nullptr,
                               wantAnswer ? &answerCapacity : nullptr, &cancel);
    if (result == SUBMIT_SENT && stored) unlink(path.c_str());
    return result;
  };
  const HWND owner = m_view->GetOwnerWindow();
  bool closeAsked = false;
  const int result = RunOffUiThread(owner, send, &closeAsked);
  if (wantAnswer) {
    *response = answer;
    *capacity = answerCapacity;
  }
  if (result == SUBMIT_SENT) return result;
  // Neither sent nor stored: the learner is told, and `kept` stays false.
  if (!stored) {
    ShowActionError(owner, LoadResString(IDS_RESULTS_NOT_STORED));
    return result;
  }
  *kept = true;
  if (result == SUBMIT_NOT_SENDABLE) {
    // No retry cures it (the reason was told): kept, with no launcher.
    ShowActionInfo(owner, LoadResString(IDS_RESULTS_KEPT_NOT_SENDABLE) + WString::FromUtf8(folder));
    return result;
  }
  // If closing was asked for during the sending, the launcher is still made but no message box
  // holds the viewer up.
  OfferLauncher(owner, TitleName(m_title), s, folder, closeAsked);
  return result;
}

int CActionExecutor::HandMailOver(const Submission& s, const std::string& folder, bool* kept) {
  const WString title = TitleName(m_title);
  const HWND owner = m_view->GetOwnerWindow();
  // Stored under a name the sender does not take while the mail program
  // runs: nothing is lost if the viewer ends, and nothing is mailed twice.
  const std::string path = folder.empty() ? std::string() : NewSubmitFilePath(folder, title, s.namePart);
  // The suffix marks mail whose outcome is open. It is dropped when KeepForSender moves the file
  // to a regular submit name, or the file is removed once the mail counts as sent.
  const std::string passing = path.empty() ? std::string() : path + ".pending";
  const bool stored = !passing.empty() && WriteSubmitFile(WString::FromUtf8(passing), s.body, s.target, s.type, false);
  // What becomes of the stored mail when the mail program did not take it.
  auto keep = [passing, folder, title, s, owner](int result) {
    // What this needs is copied into the closure, because the watch window may call it long after
    // HandMailOver has returned.
    const std::string kept = KeepForSender(passing, folder, title, s.namePart);
    if (kept.empty()) {
      ShowActionError(owner, LoadResString(IDS_RESULTS_NOT_STORED));
      return false;
    }
    if (result == SUBMIT_NOT_SENDABLE)
      ShowActionInfo(owner, LoadResString(IDS_RESULTS_KEPT_NOT_SENDABLE) + WString::FromUtf8(folder));
    else OfferLauncher(owner, title, s, folder, false);
    return true;
  };
  auto* watch = new CMailEndWindow(
      [passing, stored, keep, owner](int result) {
        // This part hears the outcome of a mail program that was still running when HandMailOver
        // returned. By then nobody reads `kept`, so the messages are shown from here.
        if (result == SUBMIT_SENT) {
          if (stored) unlink(passing.c_str());
          return;
        }
        CMapiMailer::TellSendFailed();
        if (stored) keep(result);
        else ShowActionError(owner, LoadResString(IDS_RESULTS_NOT_STORED));
      },
      // The viewer closes while the mail program runs: the mail counts as
      // handed over, as the mail program shows it.
      [passing, stored] {
        if (stored) unlink(passing.c_str());
      });
  // Stays null when the window cannot be made, which the steps below take to mean that nobody will
  // hear the end.
  HWND hearing = nullptr;
  if (watch->Create(owner)) hearing = watch->GetSafeHwnd();
  else delete watch;
  bool pending = false;
  // `pending` tells two cases apart: true means the mail program is running and the outcome comes
  // through the callback, false means that `result` is already final.
  const int result = StartMailSubmission(
      s.target, s.type, s.subject, s.body,
      [hearing](int end) {
        // The end may be reported on another thread, so it goes through PostEnd and not straight
        // to the window.
        if (hearing) CMailEndWindow::PostEnd(hearing, end);
      },
      &pending);
  if (pending) {
    // Nothing hears the end without the window: handed over once started.
    if (!hearing && stored) unlink(passing.c_str());
    // Reported as sent although the outcome is still open, so callers carry on as after a finished
    // submission. A failure is dealt with later by the watch window.
    return SUBMIT_SENT;
  }
  // The watch has to go before the file is dealt with below: if the owner closed during a message
  // box, its `gone` callback would remove the mail that is being kept.
  if (auto* watching = dynamic_cast<CMailEndWindow*>(ui::Window::FromHandle(hearing))) watching->Dismiss();
  if (result == SUBMIT_SENT) {
    // No mail program: the mail became a file for the learner to send.
    if (stored) unlink(passing.c_str());
    return result;
  }
  if (!stored) {
    ShowActionError(owner, LoadResString(IDS_RESULTS_NOT_STORED));
    return result;
  }
  *kept = keep(result);
  // The caller gets the real outcome; that the mail was kept for later does not turn it into a
  // success.
  return result;
}

void CActionExecutor::OfferLauncher(HWND owner, const WString& titleName, const Submission& s,
                                    const std::string& folder, bool quiet) {
  std::vector<std::string> args = SenderTitleArguments(titleName, folder);
  // A launcher cannot carry line breaks: they become blanks in its subject.
  WString oneLine = s.launcherSubject;
  // Each control character becomes one blank and the length stays the same: a carriage return with
  // a line feed leaves two blanks.
  for (int i = 0; i < oneLine.GetLength(); ++i)
    if (oneLine[i] < 0x20 || oneLine[i] == 0x7F) oneLine.SetAt(i, u' ');
  args.push_back("/SUBJECT=" + oneLine.ToUtf8());
  bool isNew = false;
  if (CreateResultSenderShortcut(ResultLauncherName(titleName, s.launcherEnd), args, &isNew)) {
    // The launcher itself has been made at this point; quiet suppresses the message alone.
    if (quiet) return;
    WString message = TitleMessage(IDS_SUBMIT_LATER);
    // The program's title is put in by hand instead of through a format call, so a message without
    // the placeholder, or with other percent signs, is shown as it stands.
    int at = message.Find(u"%s");
    if (at >= 0) message = message.Left(at) + AppTitle() + message.Mid(at + 2);
    ShowActionInfo(owner, message);
  } else if (!quiet) {
    // No launcher: say where the results wait rather than point at an icon.
    ShowActionInfo(owner, LoadResString(IDS_RESULTS_KEPT) + WString::FromUtf8(folder));
  }
}

// Sends the title's variables, as plain text to a mail address and as XML to any other address.
void CActionExecutor::RunSubmit(Run& run) {
  CActionItem& item = *run.item;
  if (item.m_strTargetString.IsEmpty()) {
    ShowActionError(m_view->GetOwnerWindow(), LoadResString(IDS_NO_WEB_ADDRESS));
    return;
  }
  if (!m_title) return;
  WString address = ResolveVariableText(m_title, item.m_strTargetString);
  WString recipient, body;
  int type;
  // "mailto:" is 7 characters long, so Mid(7) is what follows it, and the length test comes before
  // Left(7) is compared.
  if (address.GetLength() >= 7 && address.Left(7).EqualsNoCase(u"mailto:")) {
    recipient = address.Mid(7);
    m_title->GetVariablesText(body);
    type = 1;
  } else {
    recipient = address;
    m_title->GetVariablesXml(body, false);
    type = 3;
  }
  // With no variables there is nothing to send, and the action ends without a message.
  if (body.IsEmpty()) return;
  WString subject = LoadResString(IDS_VARIABLES_SUFFIX);
  // SubmitStored needs a place for this, but it is not read here: the learner has already been
  // told about a failure and about kept results.
  bool kept = false;
  if (SubmitStored({body, recipient, subject, type, WString(u"Variables"), subject, subject}, nullptr, nullptr,
                   &kept) == SUBMIT_SENT)
    ShowActionInfo(m_view->GetOwnerWindow(), TitleMessage(IDS_INFO_SUBMITTED));
}

void CActionExecutor::RunSubmitForm(Run& run) {
  if (!IsRealObject(run.target) || run.target->GetType() != TAG_FORM || !m_title) return;
  auto* form = static_cast<CObjForm*>(run.target);
  // Checked before the address and the no-submit flag, so even a form that sends nothing tells the
  // learner about a field that is not filled in properly.
  if (CBaseObject* invalid = form->FindInvalidField(run.page->GetPage())) {
    WString text;
    if (invalid->GetType() == TAG_RGRP) text = static_cast<CObjFormRadioGroup*>(invalid)->GetConditionMessage();
    else if (invalid->GetType() == TAG_CWOB) text = static_cast<CObjFormBase*>(invalid)->GetConditionMessage();
    // Covers a field without a message of its own and a field of any other type.
    if (text.IsEmpty()) text = LoadResString(IDS_FORM_INCOMPLETE);
    ShowActionInfo(m_view->GetOwnerWindow(), text);
    // The focus is moved after the message, so the learner lands in the field once the box is
    // closed.
    if (IActionObjectWindow* window = run.page->FindObjectWindow(invalid)) window->SetFocus();
    return;
  }
  // The flags pick both the body and the type: mail is 1 as text and 2 as XML, and the rest is XML
  // with 5 for FORMFLAG_GDOCS, 4 for the GET method and 3 otherwise. FORMFLAG_GDOCS wins when the
  // GET flag is set too.
  const uint32_t flags = form->m_nFormFlags;
  if ((flags & FORMFLAG_NOSUBMIT) || form->m_strSubmitAddress.IsEmpty()) return;
  WString body;
  int type;
  if (flags & FORMFLAG_EMAIL) {
    if (flags & FORMFLAG_SUBMITXML) {
      form->FormatXml(body, m_title);
      type = 2;
    } else {
      form->FormatNameValuePairs(body, m_title);
      type = 1;
    }
  } else {
    form->FormatXml(body, m_title);
    type = (flags & FORMFLAG_GDOCS) ? 5 : (flags & FORMFLAG_METHODGET) ? 4 : 3;
  }
  if (body.IsEmpty()) return;
  WString target = ResolveVariableText(m_title, form->m_strSubmitAddress);
  WString subject = ResolveVariableText(m_title, form->m_strSubject);
  WString response;
  int capacity = (flags & FORMFLAG_RECEIVERESPONSE) ? kResponseCapacity : 0;
  bool kept = false;
  int result =
      SubmitStored({body, target, subject, type, form->m_strName, subject, LoadResString(IDS_VARIABLES_SUFFIX)},
                   capacity ? &response : nullptr, capacity ? &capacity : nullptr, &kept);
  if (result == SUBMIT_SENT) {
    // Written after a successful submission alone, so a failed one leaves the earlier reply in
    // place. A form sent by mail gets an empty text here, since mail has no reply.
    if ((flags & FORMFLAG_RECEIVERESPONSE) && form->m_pResponseVar) form->m_pResponseVar->SetValue(response);
    if (flags & FORMFLAG_PROMPTSUCCESS) ShowActionInfo(m_view->GetOwnerWindow(), TitleMessage(IDS_INFO_SUBMITTED));
  }
}

// Does one of two things. On the results page it closes the test and posts the item that follows
// it; on any other page it stores the answers, scores, sends the report and then opens the results
// page or posts that item itself.
void CActionExecutor::RunSubmitTest(Run& run) {
  CPlate* current = run.page->GetPage();
  auto* test = static_cast<CTest*>(CPlate::GetEnclosingTest(current));
  if (!test || !m_title) return;
  CTestResults* results = ResultsPageOf(test);
  const auto postEndItem = [&](int32_t score, IActionView* view, IActionPageWindow* page) {
    // With a passing grade of 70, a score of 69 posts the cancel item and 70 the completion item.
    // A negative score, meaning not graded, and a test without automatic grading also lead to the
    // completion item.
    bool failed = test->m_bAutoGrade && score >= 0 && score < test->m_nPassingGrade;
    // A copy is posted so that the run flag set below does not change the item stored in the test.
    CActionItem next(failed ? test->m_cancelItem : test->m_completionItem);
    next.m_nRunFlags = RUNFLAG_RUNTIME;
    PostItem(next, run, view, page);
  };

  if (current == results) {
    // The popup's own exit is posted first. The item that follows the test goes to the main view,
    // as this one is about to close.
    if (ResultsInPopup(results)) {
      CActionItem exitItem;
      exitItem.m_nKind = ACTION_EXIT;
      PostItem(exitItem, run);
    }
    int32_t score = test->m_bAutoGrade ? test->GetScore() : 0;
    if (!test->IsGraded() || score >= test->m_nPassingGrade) test->SetVisitState(VISIT_DONE);
    IActionView* main = m_view->GetMainView();
    if (!main) main = m_view;
    postEndItem(score, main, main->GetActivePageWindow());
    return;
  }

  WString target = ResolveVariableText(m_title, test->m_strResultString);
  WString subject = ResolveVariableText(m_title, test->m_strSubject);

  // These stay 0 for a test without a timer, which is how the code below knows it as untimed.
  int32_t timeLimit = 0, timerType = 0, timerCount = 0;
  if (IsRealObject(test->m_pTestTimer) && test->m_pTestTimer->GetType() == TAG_CWOB &&
      static_cast<CCWObject*>(test->m_pTestTimer)->m_nContentKind == CONTENT_TESTTIMER) {
    auto* timer = static_cast<CObjTestTimer*>(test->m_pTestTimer);
    timeLimit = timer->m_nTimerTime;
    timerType = timer->m_nTimerType;
    // The count is read before any timer is stopped. The loop then stops each test timer of the
    // test with a window on this page, not just the one the test points to.
    timerCount = timer->m_nCurrentTime;
    if (timeLimit != 0) {
      for (CBaseObject* child : test->GetChildren()) {
        if (child->GetType() != TAG_CWOB || static_cast<CCWObject*>(child)->m_nContentKind != CONTENT_TESTTIMER)
          continue;
        if (IActionObjectWindow* window = run.page->FindObjectWindow(child)) window->StopTimer();
      }
    }
  }

  // Looks at questions whose answers are not stored yet. One blank answer sends the learner back
  // to the page before anything is stored, scored or marked as submitted; a question without an
  // answer variable does not hold the test up.
  if (test->m_bForceAnswerAll) {
    for (CBaseObject* waiting : run.page->GetWaitingQuestions()) {
      auto* question = static_cast<CObjQuestion*>(waiting);
      if (question->m_pAnswerVar && question->m_pAnswerVar->GetValue().IsEmpty()) {
        host::MessageBox(m_view->GetOwnerWindow(), TitleMessage(IDS_MUST_ANSWER_ALL), WString(),
                         MB_OK | MB_ICONERROR | MB_TOPMOST);
        m_view->GoToPage(current, {.force = true, .skipChecks = true, .pushHistory = true});
        return;
      }
    }
  }
  // Storing an answer changes the page's waiting list, so a fresh copy is fetched each round and
  // its first entry taken, instead of stepping through a list that shrinks.
  for (std::vector<CBaseObject*> waiting = run.page->GetWaitingQuestions(); !waiting.empty();
       waiting = run.page->GetWaitingQuestions()) {
    size_t before = waiting.size();
    run.page->StoreQuestionAnswer(waiting.front());
    if (run.page->GetWaitingQuestions().size() >= before) break;  // the page kept it: stop rather than loop
  }

  // Has to follow the loop above, or the answers given on this page would be missing from the
  // score.
  int32_t score = test->m_bAutoGrade ? test->GetScore() : 0;
  // A timed test taken again sends nothing and keeps its recorded score, so
  // the check comes before the score variable is written.
  const bool refused = (test->m_nTestFlags & TESTFLAG_SUBMITTED) && timeLimit > 0;
  if (refused) {
    host::MessageBox(m_view->GetOwnerWindow(), LoadResString(IDS_TIMED_TEST_RECORDED), test->m_strName,
                     MB_OK | MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND);
  } else {
    // The section scores are updated inside this branch, so they too depend on the test having a
    // score variable.
    if (CVariable* scoreVariable = m_title->FindVariableByName(test->m_strName, test, u"_Score")) {
      scoreVariable->SetValue(ScoreText(score));
      CAppCommon* app = CAppCommon::Instance();
      if (app && app->m_bRunMode && m_title->m_nTitleType == TITLETYPE_AICC) UpdateScoreVariable();
      for (CBaseObject* child : test->GetChildren()) {
        if (child->GetType() != TAG_TSEC) continue;
        for (CVariable* variable : m_title->m_variables) {
          // A section's variable is found by its flag and by the section's id. The search ends at
          // the first match, so one variable per section is written.
          if (!variable->HasFlag(kSectionScoreFlag) || variable->m_nReferenceId != child->GetId()) continue;
          variable->SetValue(test->m_bAutoGrade ? ScoreText(test->GetScore(static_cast<CPlate*>(child)))
                                                : WString(u"0"));
          break;
        }
      }
    }
    // Comes after the score variables are written, so what is saved goes with the new scores.
    m_view->SaveInteractions(test);
  }

  test->m_nTestFlags |= TESTFLAG_SUBMITTED;
  // A test that is not graded counts as done once submitted; a graded one has to reach the passing
  // grade.
  if (!test->IsGraded() || test->GetScore() >= test->m_nPassingGrade) test->SetVisitState(VISIT_DONE);

  if (!refused) {
    const int action = test->m_nResultAction;
    // The numbers are the same as for a form: 1 and 2 for mail as text or XML, 5 for RESULT_GDOCS,
    // 4 for the GET method and 3 otherwise.
    int type = action == RESULT_EMAIL                      ? (test->m_bSubmitXml ? 2 : 1)
               : action == RESULT_GDOCS                    ? 5
               : (test->m_nTestFlags & TESTFLAG_METHODGET) ? 4
                                                           : 3;
    int32_t elapsed = -1;
    // A timer type other than 0 counts up, so its count is the time used. Type 0 counts down: with
    // a limit of 600 and 450 left, 150 have passed. An untimed test reports -1.
    if (timeLimit > 0) elapsed = timerType != 0 ? timerCount : timeLimit - timerCount;
    WString body;
    // Starts as handled so that a test which sends nothing still goes on to its results page. A
    // report that cannot be built sets it to 0, and then nothing is sent.
    int handled = 1;
    if (action != RESULT_NONE && !target.IsEmpty()) {
      // The title's variables go with the report when the test asks for them.
      const bool withVariables = (test->m_nTestFlags & TESTFLAG_INCLUDEVARIABLES) != 0;
      WString variables;
      if (action == RESULT_EMAIL && !test->m_bSubmitXml) {
        if (withVariables) m_title->GetVariablesText(variables);
        handled = test->BuildResultsText(body, elapsed, withVariables ? &variables : nullptr, 0);
      } else {
        if (withVariables) m_title->GetVariablesXml(variables, true);
        handled = test->BuildResultsXml(body, elapsed, withVariables ? &variables : nullptr);
      }
    }
    if (test->m_nShowResultsType == SHOWRESULTS_TEXT) {
      WString shown;
      // Built separately from the report, without the title's variables, so the learner sees the
      // text even when the report is XML or nothing is sent.
      test->BuildResultsText(shown, elapsed, nullptr, 1);
      m_view->ShowResultsDialog(shown, test->m_strName);
    }
    if (handled && action != RESULT_NONE && !target.IsEmpty()) {
      const bool receive = (test->m_nTestFlags & TESTFLAG_RECEIVERESPONSE) != 0;
      WString response;
      int capacity = receive ? kResponseCapacity : 0;
      bool kept = false;
      int result = SubmitStored(
          {body, target, subject, type, test->m_strName, test->m_strSubject, LoadResString(IDS_TESTS_SUFFIX)},
          capacity ? &response : nullptr, capacity ? &capacity : nullptr, &kept);
      if (result == SUBMIT_SENT) {
        if (receive && test->m_pResponseVar) test->m_pResponseVar->SetValue(response);
        if (test->m_nTestFlags & TESTFLAG_PROMPTSUCCESS)
          ShowActionInfo(m_view->GetOwnerWindow(), TitleMessage(IDS_INFO_SUBMITTED));
      } else {
        // Results kept for later count as handled, and the results page still opens. If they were
        // neither sent nor kept, the page is passed over.
        handled = kept ? 1 : 0;
      }
    }
    // The results page is opened through a posted goto item, so it takes the same path through
    // RunGoto as any other page change.
    if (handled && test->m_nShowResultsType != SHOWRESULTS_NONE && results) {
      CActionItem open;
      open.m_nKind = ACTION_GOTO;
      open.m_nTarget = TARGET_CHAPSECTPAGE;
      open.m_pTargetObject = results;
      open.m_nRunFlags = RUNFLAG_RUNTIME;
      if (ResultsInPopup(results)) {
        open.m_bNewWindow = 1;
        open.m_nWindowWidth = results->m_nWidth;
        open.m_nWindowHeight = results->m_nHeight;
        open.m_strWindowName = LoadResString(IDS_TEST_RESULTS);
        open.m_nItemFlags = 0x6A;
      }
      PostItem(open, run);
      // The completion or cancel item is not posted here: that happens when the learner submits
      // again from the results page.
      return;
    }
  }
  // Reached by a refused retake, by a test with no results page to show and by results that were
  // not handled.
  postEndItem(score, nullptr, nullptr);
}

void CActionExecutor::RunCancelTest(Run& run) {
  auto* test = static_cast<CTest*>(CPlate::GetEnclosingTest(run.page->GetPage()));
  if (!test) return;
  // Works on a copy, so the run flag does not stick to the item stored in the test. Nothing is
  // scored or sent on this path.
  CActionItem next(test->m_cancelItem);
  next.m_nRunFlags = RUNFLAG_RUNTIME;
  PostItem(next, run);
}

void CActionExecutor::RunResetTest(Run& run) {
  if (!IsRealObject(run.target) || run.target->GetType() != TAG_TEST || !m_title) return;
  auto* test = static_cast<CTest*>(run.target);
  int32_t before = 0;
  // Taken before Restart, so that the comparison at the end can tell whether the indicators need
  // redrawing.
  before = run.page->GetVisitedState(test);
  test->Restart(m_title);
  CPlate* current = run.page->GetPage();
  // If the learner is on a page of this very test, its questions are on screen and need resetting
  // as well; for any other page Restart is enough.
  if (current && CPlate::GetEnclosingTest(current) == test) {
    for (CBaseObject* child : current->GetChildren()) {
      if (child->GetType() != TAG_OQST) continue;
      auto* question = static_cast<CObjQuestion*>(child);
      // Matching and drag-and-drop questions are redrawn by the page itself through ResetQuestion;
      // the other types are made of form fields, which ResetFormWindows brings up to date.
      if (question->m_nQuestionType == QTYPE_MATCHING || question->m_nQuestionType == QTYPE_DRAGDROP) {
        if (question->m_pAttemptsVar) question->m_pAttemptsVar->ApplyRandomInit();
        if (question->m_pAnswerVar) {
          question->m_pAnswerVar->ApplyRandomInit();
          run.page->ResetQuestion(question);
        }
        continue;
      }
      if (question->m_pAnswerVar) question->m_pAnswerVar->ApplyRandomInit();
      if (question->m_pAttemptsVar) question->m_pAttemptsVar->ApplyRandomInit();
      // Comes after both variables have their starting values, so the fields are not refreshed
      // from the old answer.
      ResetFormWindows(run.page, question);
    }
  }
  int32_t after = 0;
  after = run.page->GetVisitedState(test);
  if (after != before) run.page->UpdateVisitedIndicators();
}

void CActionExecutor::RunSetCompletionStatus(Run& run) {
  CActionItem& item = *run.item;
  // The item names its container directly for TARGET_CHAPSECTPAGE; any other target is worked out
  // relative to the current page.
  CBaseObject* container =
      item.m_nTarget == TARGET_CHAPSECTPAGE ? run.target : item.ResolveRelativeTarget(run.page->GetPage());
  if (!IsRealObject(container)) return;
  const ObjectTypeTag tag = container->GetType();
  // Lists the kinds of object that may be treated as a CPlate. The cast below is unchecked, so a
  // new kind belongs here only if it derives from that class.
  if (tag != TAG_TEST && tag != TAG_TSEC && tag != TAG_FRAM && tag != TAG_ASSU && tag != TAG_TITL && tag != TAG_CHAP &&
      tag != TAG_SECT && tag != TAG_PAGE && tag != TAG_QUST && tag != TAG_TRST)
    return;
  static_cast<CPlate*>(container)->SetVisitState(item.m_nParam1);
  // Refreshed without comparing the old state with the new one, unlike in RunResetTest.
  run.page->UpdateVisitedIndicators();
}
