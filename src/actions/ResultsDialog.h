// The results dialog: a test's plain-text report in a read-only, scrolling
// text box, opened scrolled to its end, with OK and Print.
#pragma once
#include <vector>

#include "platform/ui/Dialog.h"

constexpr UINT IDD_RESULTS = 173;
constexpr UINT IDC_RESULTS_TEXT = 4034;
constexpr UINT IDC_RESULTS_PRINT = 4039;

class CResultsDialog : public ui::Dialog {
 public:
  // `caption` may be null: the dialog keeps "Results".
  CResultsDialog(const WString& results, const WString* caption, ui::Window* parent);

  bool OnInitDialog() override;
  // Print: nothing for an empty text; otherwise the text's lines go to the
  // printer page by page. Without a print service the command ends as a
  // cancelled print dialog does.
  void OnPrint();

  // Lines of each printed page for a line height in logical units (page
  // 640 x 830, lines from y = 0, a page ends once y reaches 800).
  static std::vector<std::vector<int>> PaginateLines(int lineCount, int lineHeight);
  // The lines of the text box as it lays them out (wrapped at its width),
  // at most 260 characters each.
  static constexpr int kMaxPrintedLine = 260;
  static WStringArray PrintLines(ui::Window* box);

 protected:
  Brush* OnCtlColor(DC* dc, ui::Window* control, UINT ctlColorMessage) override;
  void OnShowWindow(bool show, UINT status) override;
  bool OnCommand(UINT id, UINT code, ui::Window* control) override;

 private:
  void ScrollToEnd();

  WString m_strResults;
  WString m_strCaption;
  bool m_bHasCaption;
  ui::Window* m_pParent;
};
