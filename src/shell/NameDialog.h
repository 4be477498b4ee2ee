// The dialog that asks the learner for a name before a test that records
// it. The confirmed name becomes the learner name that results and reports
// use.
#pragma once
#include "platform/text/WString.h"
#include "platform/ui/Dialog.h"

class CNameDialog : public ui::Dialog {
 public:
  static constexpr UINT IDD = 174;
  static constexpr UINT IDC_PROMPT = 4038;
  static constexpr UINT IDC_NAME = 4033;

  explicit CNameDialog(ui::Window* parent);

  bool OnInitDialog() override;
  void OnOK() override;

  // The name proposed when no learner name is known yet: the account's full
  // name, at most 39 characters; empty when it is the placeholder owner.
  static WString ProposedName();

 private:
  ui::Window* m_pParentWnd;
};
