#include "actions/ResultsDialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/StringTable.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/Edit.h"
#include "support/PaintedText.h"
#include "support/PdfPages.h"

namespace {

TEST(ResultsDialogPages, SixtyTwoLinesOfThirteenUnitsFillAPage) {
  auto pages = CResultsDialog::PaginateLines(63, 13);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 62u);
  EXPECT_EQ(pages[1], std::vector<int>{62});
  EXPECT_TRUE(CResultsDialog::PaginateLines(0, 13).empty());
}

TEST(ResultsDialogRun, ShowsTheReportScrolledToItsEnd) {
  host::HeadlessHost host;
  CAppCommon app;
  app.LoadDefaultMessages();
  app.SetTitleMessage(IDS_BUTTON_OK, u"Fertig");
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

// Print: the lines on 640 x 830 sheets from 50 units in, as many lines as
// fit above 800 units per sheet, in order; a cancelled dialog prints
// nothing and an empty text asks for no printer.
TEST(ResultsDialogRun, PrintsTheLinesOnSheetsOfPaper) {
  host::HeadlessHost host;
  CAppCommon app;
  app.LoadDefaultMessages();
  TempFolder folder("VendulePrint-");
  const std::string pdfPath = folder.GetPath() + "/results.pdf";
  WString text;
  for (int i = 1; i <= 70; ++i) text += WString::Format(u"Line %02d of the results\r\n", i);
  auto print = [&](const WString& shown) {
    CResultsDialog dlg(shown, nullptr, nullptr);
    host.QueueStep([&] {
      dlg.OnPrint();
      dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
  };
  host.QueuePrintCancel();
  print(text);
  EXPECT_FALSE(std::ifstream(pdfPath).good());
  print(u"");
  EXPECT_EQ(host.PrintPrompts().size(), 1u);

  host.QueuePrintToPdf(pdfPath);
  print(text);
  ASSERT_EQ(host.PrintPrompts().size(), 2u);
  // At 150 dpi the sheet's scale is 1.875 device pixels a unit, behind a
  // quarter-inch margin: the text starts 50 units in.
  const auto pages = pdf::Render(pdfPath, 150);
  ASSERT_EQ(pages.size(), 2u);
  const int left = 37 + int(50 * 1.875);
  EXPECT_EQ(pages[0].DarkPixels(0, 0, left - 4, pages[0].height), 0);
  EXPECT_GT(pages[0].DarkPixels(left, 30, left + 200, 80), 50);
  // Every line printed once: about 800 / 13 lines of 11-unit text on the
  // first sheet, the rest on the second.
  const int first = pages[0].DarkBands(left, left + 400), second = pages[1].DarkBands(left, left + 400);
  EXPECT_EQ(first + second, 70);
  EXPECT_GE(first, 55);
  EXPECT_LE(first, 66);
  // Nothing below 800 units (and the margin).
  EXPECT_EQ(pages[0].DarkPixels(0, 37 + int(815 * 1.875), pages[0].width, pages[0].height), 0);
  // The lines are text a reader finds.
  const std::string printed = pdf::Text(pdfPath);
  EXPECT_NE(printed.find("Line 01 of the results"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Line 70 of the results"), std::string::npos);
}

// A paragraph longer than the text box is wide prints as the box shows it:
// on the lines it wraps into, each inside the sheet, none cut at its edge.
TEST(ResultsDialogRun, PrintsTheLinesAsTheTextBoxWrapsThem) {
  host::HeadlessHost host;
  CAppCommon app;
  app.LoadDefaultMessages();
  TempFolder folder("VendulePrint-");
  const std::string pdfPath = folder.GetPath() + "/wrapped.pdf";
  WString text = u"Question 1\r\n";
  for (int i = 1; i <= 60; ++i) text += WString::Format(u"answer%02d ", i);
  text += u"\r\nEnd";
  CResultsDialog dlg(text, nullptr, nullptr);
  WStringArray lines;
  host.QueueStep([&] {
    lines = CResultsDialog::PrintLines(dlg.GetDlgItem(IDC_RESULTS_TEXT));
    dlg.OnPrint();
    dlg.EndDialog(IDOK);
  });
  host.QueuePrintToPdf(pdfPath);
  dlg.DoModal();
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines.front(), u"Question 1");
  EXPECT_EQ(lines.back(), u"End");
  WString joined;
  for (size_t i = 1; i + 1 < lines.size(); ++i) joined += lines[i];
  EXPECT_EQ(joined.Find(u"answer60"), joined.GetLength() - 9);
  const auto pages = pdf::Render(pdfPath, 150);
  ASSERT_EQ(pages.size(), 1u);
  const int left = 37 + int(50 * 1.875), right = 37 + int(600 * 1.875);
  EXPECT_EQ(pages[0].DarkBands(left, right), int(lines.size()));
  EXPECT_EQ(pages[0].DarkPixels(right, 0, pages[0].width, pages[0].height), 0);
}

// The report box is black on white, and what it paints is what the printer
// gets: every line read back from the printed sheet is painted in the box,
// in the same order, a long paragraph wrapped at the same words.
TEST(ResultsDialogRun, TheBoxIsWhiteAndShowsTheLinesThatArePrinted) {
  host::HeadlessHost host;
  CAppCommon app;
  app.LoadDefaultMessages();
  TempFolder folder("VendulePrint-");
  const std::string pdfPath = folder.GetPath() + "/shown.pdf";
  const WString text =
      u"Final Test\r\n\r\nSCORE: 80%\r\nPASSED\r\n\r\nQuestion 1\r\nWhich of the following colours does a "
      u"prism bend the most when white light passes through it at an angle?\r\nYour answer: Violet\r\n";
  CResultsDialog dlg(text, nullptr, nullptr);
  std::shared_ptr<Bitmap> shot;
  RECT box{};
  std::shared_ptr<Font> font;
  host.QueueStep([&] {
    ui::Window* edit = dlg.GetDlgItem(IDC_RESULTS_TEXT);
    edit->UpdateWindow();
    shot = host.Screenshot(dlg.GetSafeHwnd());
    edit->GetWindowRect(&box);
    dlg.ScreenToClient(&box);
    RECT window{};
    dlg.GetWindowRect(&window);
    POINT origin{0, 0};
    dlg.ClientToScreen(&origin);
    box.Offset(origin.x - window.left, origin.y - window.top);
    font = *reinterpret_cast<const std::shared_ptr<Font>*>(edit->SendMessage(WM_GETFONT));
    dlg.OnPrint();
    dlg.EndDialog(IDOK);
  });
  host.QueuePrintToPdf(pdfPath);
  dlg.DoModal();
  ASSERT_NE(shot, nullptr);
  // Inside the frame, below the text and left of the bar: white.
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(box.left + 4, box.bottom - 6)), RGB(255, 255, 255));
  EXPECT_EQ(ColorFromPixel(shot->PixelAt((box.left + box.right) / 2, box.bottom - 6)), RGB(255, 255, 255));

  std::vector<std::string> printed;
  std::istringstream lines(pdf::Text(pdfPath));
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
    if (!line.empty()) printed.push_back(line);
  }
  ASSERT_GE(printed.size(), 6u);
  // The question wraps into two lines on paper as in the box.
  EXPECT_EQ(
      std::count_if(printed.begin(), printed.end(), [](const std::string& l) { return l.find("Which of the") == 0; }),
      1);
  EXPECT_EQ(printed.size(), 7u);
  std::vector<std::string> shown;
  for (const painted::Found& f : painted::FindTexts(*shot, box, font, printed)) {
    shown.push_back(f.text);
    EXPECT_EQ(f.back, RGB(255, 255, 255)) << f.text;
  }
  EXPECT_EQ(shown, printed);
}

}  // namespace
