/*
 * Submits the stored result files behind a modal dialog and turns the outcome into the dialog
 * result that becomes the exit code. Opening the dialog points the shared submit settings at the
 * worker, which collects errors and notices, and starts the worker's thread. Completion is posted
 * back to the window, where the thread is joined before its counts are read. Destruction stops the
 * thread, then takes the dialog's callbacks out of the settings.
 */
#include "sender/ResultSenderDlg.h"

#include "actions/SubmitResults.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "platform/sys/FilePath.h"
#include "platform/ui/Host.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowClass.h"
#include "sender/SenderApp.h"
#include "sender/SenderStrings.h"
#include "sender/SubmitResultsDlg.h"

namespace {

ui::DialogTemplate SenderTemplate() {
  ui::DialogTemplate d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  d.exStyle = WS_EX_APPWINDOW;
  d.cx = 209;
  d.cy = 58;
  d.caption = LoadSenderString(IDS_SENDER_TITLE);
  d.items = {
      {ui::kButtonClass, u"Cancel", IDCANCEL, 152, 7, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
      {ui::kStaticClass, u"", IDC_PROGRESS_LINE, 7, 29, 195, 10, SS_CENTER | SS_NOPREFIX},
      {ui::kStaticClass, u"", 0xFFFF, 7, 7, 21, 20, SS_ICON},
  };
  return d;
}

}  // namespace

CResultSenderDlg::CResultSenderDlg(CSenderApp* app)
    : ui::Dialog(WithLanguageTexts(IDD, SenderTemplate())), m_pApp(app) {}

// The sinks capture this object and call its worker, so the thread must have finished before they
// are cleared; left in place, they would outlive the dialog.
CResultSenderDlg::~CResultSenderDlg() {
  m_worker.Cancel();
  m_worker.Join();
  SubmitSettings s = GetSubmitSettings();
  s.messageOwner = nullptr;
  s.errorSink = nullptr;
  s.noticeSink = nullptr;
  SetSubmitSettings(s);
}

std::string CResultSenderDlg::NativeFolder(const WString& dir) {
  NativePath p = ResolvePath(dir.view());
  if (!p.ok) return {};
  // The worker adds "/" and the file name itself, so "/data/res//" becomes "/data/res"; a lone "/"
  // stays.
  std::string path = p.path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool CResultSenderDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  SetIcon(128, true);
  SetIcon(128, false);
  // A second initialisation must not reach Start: assigning to a std::thread that is still
  // joinable ends the program.
  if (m_bStarted) return true;
  m_bStarted = true;
  SubmitSettings s = GetSubmitSettings();
  HWND self = GetSafeHwnd();
  s.messageOwner = [self] { return self; };
  // The submissions' errors are kept for the summary: one box for the run.
  s.errorSink = [this](const WString& text) { m_worker.ReportError(text); };
  s.noticeSink = [this](const WString& text) { m_worker.ReportNotice(text); };
  SetSubmitSettings(s);

  SenderJob job;
  job.title = m_pApp->m_strTitle;
  job.folder = NativeFolder(m_pApp->m_strDir);
  job.subject = m_pApp->m_strSubject;
  job.disconn = m_pApp->m_bDisconn;
  job.debug = m_pApp->m_bDebug;
  job.owner = self;
  // This only chooses the wording: a course run without test files gets the course texts. The
  // worker lists the files again once it holds the folder's lock.
  if (m_pApp->m_bDisconn && FindSubmitFiles(job.folder, job.title).empty()) {
    SetDlgItemText(IDC_PROGRESS_LINE, LoadSenderString(IDS_SENDER_SUBMITTING_COURSE));
    SetWindowText(LoadSenderString(IDS_SENDER_COURSE_TITLE));
  } else {
    SetDlgItemText(IDC_PROGRESS_LINE, LoadSenderString(IDS_SENDER_SUBMITTING_TESTS));
  }
  // The callback runs on the worker's thread, which cannot join itself, so the completion is
  // posted to the window.
  m_worker.Start(job, [self, dialog = this](int cancelled) {
    ui::PostTask(self, [dialog, cancelled] { dialog->OnSubmitComplete(cancelled); });
  });
  return true;
}

void CResultSenderDlg::OnCancel() {
  if (m_bCancelling) return;
  m_bCancelling = true;
  if (ui::Window* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(false);
  SetDlgItemText(IDC_PROGRESS_LINE, LoadSenderString(IDS_SENDER_CANCELLING));
  if (!m_worker.IsRunning()) {
    m_worker.Join();
    EndDialog(IDCANCEL);
    return;
  }
  // The worker notices the flag before its next file; its completion
  // message ends the dialog.
  m_worker.Cancel();
}

void CResultSenderDlg::OnSubmitComplete(int cancelled) {
  m_worker.Join();
  // The flag is tested too because a cancel that comes after the last file's check still lets the
  // run return 0.
  if (cancelled == 1 || m_bCancelling) {
    EndDialog(IDCANCEL);
    return;
  }
  const int submitted = m_worker.Submitted();
  const int failed = m_worker.Failed();
  const std::vector<CSubmissionWorker::NotSendable> notSendable = m_worker.NotSendableFiles();
  const std::vector<WString> notices = m_worker.Notices();
  const bool disconn = m_pApp->m_bDisconn;
  const UINT flags = MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST | MB_SETFOREGROUND;
  if (failed > 0 || !notSendable.empty() || !notices.empty()) {
    // One box for the run: what failed and may go later, what can never
    // go, each file once with why, then what the learner must do by hand.
    WString text;
    if (failed > 0) {
      const uint32_t partly = disconn ? IDS_SENDER_RESULTS_PARTLY_SUBMITTED : IDS_SENDER_TESTS_PARTLY_SUBMITTED;
      const uint32_t none = disconn ? IDS_SENDER_RESULTS_NOT_SUBMITTED : IDS_SENDER_TESTS_NOT_SUBMITTED;
      // With 3 sent and 2 failed, the partly text takes 3, then 2. With none sent, the other text
      // has no conversions and is used as it stands.
      text =
          submitted > 0 ? WString::Format(LoadSenderString(partly).view(), submitted, failed) : LoadSenderString(none);
      for (const WString& error : m_worker.Errors()) text += u"\n\n" + error;
    } else if (submitted > 0) {
      text = WString::Format(LoadSenderString(IDS_SENDER_SOME_SUBMITTED).view(), submitted);
    }
    if (!notSendable.empty()) {
      if (!text.IsEmpty()) text += u"\n\n";
      text += WString::Format(LoadSenderString(IDS_SENDER_NOT_SENDABLE).view(), m_pApp->m_strDir);
      for (const CSubmissionWorker::NotSendable& file : notSendable)
        text += u"\n" + WString::FromUtf8(file.name) + u": " + file.reason;
    }
    for (const WString& notice : notices) text += u"\n\n" + notice;
    host::MessageBox(GetSafeHwnd(), text, LoadResString(IDS_SUBMIT_RESULTS_CAPTION), flags);
    // Unsendable files give 201 even when the failed count is 0; notices alone leave 1, which
    // becomes exit code 0.
    EndDialog(failed > 0 || !notSendable.empty() ? 201 : 1);
    return;
  }
  // Each file found ends as submitted, failed or not sendable, so a zero here means that the run
  // found no files.
  if (submitted == 0) {
    host::MessageBox(GetSafeHwnd(),
                     LoadSenderString(disconn ? IDS_SENDER_NO_COURSE_RESULTS : IDS_SENDER_NO_TEST_RESULTS),
                     LoadResString(IDS_SUBMIT_RESULTS_CAPTION), flags);
    EndDialog(200);
    return;
  }
  CSubmitResultsDlg done(m_pApp, submitted);
  done.DoModal();
  EndDialog(1);
}
