// The sender's main dialog: a progress line and Cancel while the worker
// submits the stored files; then the summary and the dialog's result.
#pragma once
#include "platform/ui/Dialog.h"
#include "platform/ui/Messages.h"
#include "sender/SubmissionWorker.h"

class CSenderApp;

constexpr UINT IDC_PROGRESS_LINE = 1001;

class CResultSenderDlg : public ui::Dialog {
 public:
  static constexpr UINT IDD = 102;
  explicit CResultSenderDlg(CSenderApp* app);
  ~CResultSenderDlg() override;

  bool OnInitDialog() override;
  // Cancel, Escape and the close box: the worker stops before its next file
  // and the dialog ends when it has.
  void OnCancel() override;

  CSubmissionWorker& Worker() { return m_worker; }
  // The folder of the stored files as a file-system path; empty when refused.
  static std::string NativeFolder(const WString& dir);

 protected:

 private:
  void OnSubmitComplete(int cancelled);

  CSenderApp* m_pApp;
  CSubmissionWorker m_worker;
  bool m_bCancelling = false;
  bool m_bStarted = false;
};
