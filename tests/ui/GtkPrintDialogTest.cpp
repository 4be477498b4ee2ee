// The system's print dialog on a real display (Xvfb in the test run), filled
// in by real keys as a learner would: "Print to File" to a file typed into
// its file chooser, then page ranges, the current page, copies, reverse
// order, pages per sheet and odd or even sheets. The PDF that GTK's file
// printer writes is read back (its page count, and the pages' labels in
// reading order, sheet by sheet).
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/PrintJob.h"
#include "platform/sys/TempFolder.h"
#include "support/GtkTestHost.h"
#include "support/PdfPages.h"
#include "support/PrintDialogScript.h"

namespace uitest {
namespace {

using Sheets = std::vector<std::vector<std::string>>;

struct Case {
  const char* name;
  // xdotool commands run once "Print to File" is chosen and its file named.
  std::string keys;
  Sheets want;
  bool pageRange = false;
  int fromPage = 0, toPage = 0;
};

TEST(GtkPrintDialog, EveryChoiceOfTheDialogReachesThePrintedFile) {
  auto host = gtktest::OpenGtkHost(true);
  if (!host) GTEST_SKIP() << "no display";
  if (!gtktest::HaveTool("xdotool") || !gtktest::HaveTool("pdftotext") || !gtktest::HaveTool("pdfinfo"))
    GTEST_SKIP() << "no xdotool or poppler-utils";
  TempFolder folder("VenduleDialog-");
  ASSERT_TRUE(folder.IsValid());
  // The Page Setup tab's lists: a list opened by the space bar, moved down
  // `n` entries and closed by Return.
  auto pick = [](const char* mnemonic, int n) {
    std::string keys = std::string("xdotool key ctrl+Page_Down; sleep 0.5; xdotool key ") + mnemonic +
                       " space; sleep 0.5; xdotool key";
    for (int i = 0; i < n; ++i) keys += " Down";
    return keys + " Return; sleep 0.5; xdotool key ctrl+Page_Up; sleep 0.3; ";
  };
  const std::string pages = "xdotool key alt+e; sleep 0.2; xdotool type --delay 30 ";
  const Case cases[] = {
      {"all pages", "", {{"P1"}, {"P2"}, {"P3"}, {"P4"}, {"P5"}}},
      {"pages 1,3", pages + "'1,3'; ", {{"P1"}, {"P3"}}, true, 1, 3},
      {"pages 2-4 and 5", pages + "'2-3,5'; ", {{"P2"}, {"P3"}, {"P5"}}, true, 2, 5},
      {"current page", "xdotool key alt+u; ", {{"P4"}}, true, 4, 4},
      {"two copies",
       "xdotool key alt+s ctrl+a; xdotool type 2; xdotool key Tab; ",
       {{"P1"}, {"P1"}, {"P2"}, {"P2"}, {"P3"}, {"P3"}, {"P4"}, {"P4"}, {"P5"}, {"P5"}}},
      {"reverse", "xdotool key alt+r; ", {{"P5"}, {"P4"}, {"P3"}, {"P2"}, {"P1"}}},
      {"two pages per sheet", pick("alt+i", 1), {{"P1", "P2"}, {"P3", "P4"}, {"P5"}}},
      {"four pages per sheet", pick("alt+i", 2), {{"P1", "P2", "P3", "P4"}, {"P5"}}},
      {"even sheets", pick("alt+o", 1), {{"P2"}, {"P4"}}},
      {"odd sheets", pick("alt+o", 2), {{"P1"}, {"P3"}, {"P5"}}},
      {"pages 1,3,5, reversed, two per sheet",
       pages + "'1,3,5'; xdotool key alt+r; " + pick("alt+i", 1),
       {{"P5"}, {"P1", "P3"}},
       true,
       1,
       5},
  };
  Ticker owner;
  ASSERT_TRUE(owner.CreateEx(0, u"", u"print owner", WS_POPUP | WS_VISIBLE, RECT{700, 600, 800, 650}, nullptr, 0));
  owner.SetTimer(1, 30);
  auto font = Font::Create(u"Arial", -80);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = folder.GetPath() + "/printed" + std::to_string(n++);
    const std::string script = gtktest::PrintToFileScript(base, c.keys);
    std::atomic<bool> typed{false};
    std::thread input([script, &typed] {
      (void)std::system(script.c_str());
      typed = true;
    });
    // A dialog still open long after the keys were sent is a failure, not
    // a hang: it is destroyed (the chooser with it).
    int ticksAfterKeys = 0;
    owner.onTick = [&](int) {
      if (!typed || ++ticksAfterKeys < 1000) return;
      for (const char* title : {"Select a filename", "Print"})
        if (GtkWidget* open = gtktest::GtkWindowTitled(title)) gtk_widget_destroy(open);
    };
    host::PrintRequest request;
    request.documentName = u"Five pages";
    request.maxPage = 5;
    request.fromPage = 4;  // the page on screen
    request.offerPageRange = true;
    host::PrintChoice choice;
    std::unique_ptr<PrintJob> job = host->ChoosePrinter(owner.GetSafeHwnd(), request, &choice);
    input.join();
    owner.onTick = nullptr;
    ASSERT_TRUE(job);
    EXPECT_EQ(choice.pageRange, c.pageRange);
    if (c.pageRange) {
      EXPECT_EQ(choice.fromPage, c.fromPage);
      EXPECT_EQ(choice.toPage, c.toPage);
    }
    ASSERT_TRUE(job->StartDoc(u"Five pages"));
    for (int page = 1; page <= 5; ++page) {
      DC* dc = job->StartPage(page);
      ASSERT_NE(dc, nullptr);
      dc->SelectFont(font);
      dc->SetBkMode(TRANSPARENT);
      dc->TextOut(200, 300, WString::FromUtf8("P" + std::to_string(page)).view());
      EXPECT_TRUE(job->EndPage());
    }
    EXPECT_TRUE(job->EndDoc());
    job.reset();
    const std::string pdfPath = base + ".pdf";
    EXPECT_EQ(pdf::PageCount(pdfPath), int(c.want.size()));
    EXPECT_EQ(pdf::SheetWords(pdfPath, "P"), c.want);
  }
  owner.KillTimer(1);
  owner.DestroyWindow();
}

// A print action's job of one page (page 4 of the title): its current page
// can be chosen, and page ranges, odd or even sheets and reverse order are
// not offered, so no choice of the dialog leaves its one sheet blank.
TEST(GtkPrintDialog, AOnePageJobOffersItsCurrentPageAndNothingThatLeavesItOut) {
  auto host = gtktest::OpenGtkHost(true);
  if (!host) GTEST_SKIP() << "no display";
  if (!gtktest::HaveTool("xdotool") || !gtktest::HaveTool("pdftotext") || !gtktest::HaveTool("pdfinfo"))
    GTEST_SKIP() << "no xdotool or poppler-utils";
  TempFolder folder("VenduleDialog-");
  ASSERT_TRUE(folder.IsValid());
  const std::string pages = "xdotool key alt+e; sleep 0.2; xdotool type --delay 30 ";
  const std::string evenSheets =
      "xdotool key ctrl+Page_Down; sleep 0.5; xdotool key alt+o space; sleep 0.5; xdotool key Down Return; sleep 0.5; "
      "xdotool key ctrl+Page_Up; sleep 0.3; ";
  const struct {
    const char* name;
    std::string keys;
  } cases[] = {
      {"all pages", ""},           {"current page", "xdotool key alt+u; "}, {"pages 1,3 typed", pages + "'1,3'; "},
      {"even sheets", evenSheets}, {"reverse", "xdotool key alt+r; "},
  };
  Ticker owner;
  ASSERT_TRUE(owner.CreateEx(0, u"", u"print owner", WS_POPUP | WS_VISIBLE, RECT{700, 600, 800, 650}, nullptr, 0));
  owner.SetTimer(1, 30);
  auto font = Font::Create(u"Arial", -80);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = folder.GetPath() + "/one" + std::to_string(n++);
    const std::string script = gtktest::PrintToFileScript(base, c.keys);
    std::atomic<bool> typed{false};
    std::thread input([script, &typed] {
      (void)std::system(script.c_str());
      typed = true;
    });
    // What the open dialog offers, seen while it runs.
    bool seen = false, currentOffered = false, rangesShown = true, sheetSetShown = true, reverseShown = true;
    int ticksAfterKeys = 0;
    owner.onTick = [&](int) {
      if (GtkWidget* dialog = gtktest::GtkWindowTitled("Print"); dialog && !seen) {
        auto part = [dialog](const char* name) {
          return GTK_WIDGET(gtk_widget_get_template_child(dialog, GTK_TYPE_PRINT_UNIX_DIALOG, name));
        };
        seen = true;
        currentOffered = gtk_widget_is_sensitive(part("current_page_radio"));
        rangesShown = gtk_widget_get_visible(part("page_range_radio"));
        sheetSetShown = gtk_widget_get_visible(part("page_set_combo"));
        reverseShown = gtk_widget_get_visible(part("reverse_check"));
      }
      if (!typed || ++ticksAfterKeys < 1000) return;
      for (const char* title : {"Select a filename", "Print"})
        if (GtkWidget* open = gtktest::GtkWindowTitled(title)) gtk_widget_destroy(open);
    };
    host::PrintRequest request;
    request.documentName = u"One page";
    request.maxPage = 4;
    request.fromPage = 4;
    request.onePage = true;
    host::PrintChoice choice;
    std::unique_ptr<PrintJob> job = host->ChoosePrinter(owner.GetSafeHwnd(), request, &choice);
    input.join();
    owner.onTick = nullptr;
    ASSERT_TRUE(job);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(currentOffered);
    EXPECT_FALSE(rangesShown);
    EXPECT_FALSE(sheetSetShown);
    EXPECT_FALSE(reverseShown);
    EXPECT_FALSE(choice.pageRange);
    EXPECT_EQ(job->Layout().Sheets({4}), 1);
    ASSERT_TRUE(job->StartDoc(u"One page"));
    DC* dc = job->StartPage(4);
    ASSERT_NE(dc, nullptr);
    dc->SelectFont(font);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(200, 300, u"P4");
    EXPECT_TRUE(job->EndPage());
    EXPECT_TRUE(job->EndDoc());
    job.reset();
    const std::string pdfPath = base + ".pdf";
    EXPECT_EQ(pdf::PageCount(pdfPath), 1);
    EXPECT_EQ(pdf::SheetWords(pdfPath, "P"), Sheets{{"P4"}});
  }
  owner.KillTimer(1);
  owner.DestroyWindow();
}

}  // namespace
}  // namespace uitest
