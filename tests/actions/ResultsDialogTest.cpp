#include "actions/ResultsDialog.h"

#include <gtest/gtest.h>

#include "common/AppCommon.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Edit.h"

namespace {

TEST(ResultsDialogPages, SixtyTwoLinesOfThirteenUnitsFillAPage) {
  auto pages = CResultsDialog::PaginateLines(63, 13);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 62u);
  EXPECT_EQ(pages[1], std::vector<int>{62});
  EXPECT_TRUE(CResultsDialog::PaginateLines(0, 13).empty());
  EXPECT_TRUE(CResultsDialog::PrintLines(u"").empty());
  WStringArray lines = CResultsDialog::PrintLines(WString(u'x', 300) + u"\r\nb");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].GetLength(), 260);
  EXPECT_EQ(lines[1], u"b");
}

TEST(ResultsDialogRun, ShowsTheReportScrolledToItsEnd) {
  host::HeadlessHost host;
  CAppCommon app;
  app.LoadDefaultMessages();
  app.SetTitleMessage(32465, u"Fertig");
  struct Case {
    const WString* caption;
    const char16_t* expected;
  };
  const WString caption = u"Quiz results";
  for (const Case& c : {Case{nullptr, u"Results"}, Case{&caption, u"Quiz results"}}) {
    const WString text = u"Quiz\r\n\r\nSCORE: 80%\r\nPASSED\r\n";
    CResultsDialog dlg(text, c.caption, nullptr);
    WString shown, title, ok, print;
    int start = 0, end = 0;
    host.QueueStep([&] {
      shown = dlg.GetDlgItemText(IDC_RESULTS_TEXT);
      title = dlg.GetWindowText();
      ok = dlg.GetDlgItemText(IDOK);
      print = dlg.GetDlgItemText(IDC_RESULTS_PRINT);
      static_cast<ui::Edit*>(dlg.GetDlgItem(IDC_RESULTS_TEXT))->GetSel(&start, &end);
      dlg.OnPrint();
      dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(title, c.expected);
    EXPECT_EQ(ok, u"Fertig");
    EXPECT_EQ(print, u"Print");
    EXPECT_EQ(start, text.GetLength());
    EXPECT_EQ(end, text.GetLength());
  }
}

}  // namespace
