// A print action's page printed through the system's print dialog on a real
// display (Xvfb) with the GTK host, without a window manager and under
// openbox: the dialog is filled in by real keys ("Print to File", then the
// learner's choices) and the PDF it writes is read back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "model/Plate.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "shell/PagePrinting.h"
#include "support/GtkTestHost.h"
#include "support/PdfPages.h"
#include "support/PrintDialogScript.h"

namespace {

class PrintingOnDisplay : public ::testing::TestWithParam<gtktest::Manager> {};

// The page's own sheet whatever is chosen: keys that would pick other pages
// or the even sheets find nothing to pick, and the current page is offered.
TEST_P(PrintingOnDisplay, APrintActionPrintsItsPageWhateverIsChosen) {
  gtktest::WindowManager manager(GetParam());
  if (!manager.Ready()) GTEST_SKIP() << "the display is not as the case asks";
  auto host = gtktest::OpenGtkHost(true);
  if (!host) GTEST_SKIP() << "no display";
  if (!gtktest::HaveTool("xdotool") || !gtktest::HaveTool("pdftotext") || !gtktest::HaveTool("pdfinfo"))
    GTEST_SKIP() << "no xdotool or poppler-utils";
  TempFolder folder("VendulePrintingOnDisplay-");
  setenv("XDG_CONFIG_HOME", (folder.GetPath() + "/config").c_str(), 1);
  std::ifstream in(std::string(VENDULE_FIXTURES) + "/shell/windows.qzt");
  std::stringstream xml;
  xml << in.rdbuf();
  std::ofstream(folder.GetPath() + "/windows.qzt") << xml.str();
  const std::string pages = "xdotool key alt+e; sleep 0.2; xdotool type --delay 30 ";
  const struct {
    const char* name;
    std::string keys;
  } cases[] = {
      {"current page", "xdotool key alt+u; "},
      {"pages 2,3 typed", pages + "'2,3'; "},
      {"even sheets",
       "xdotool key ctrl+Page_Down; sleep 0.5; xdotool key alt+o space; sleep 0.5; xdotool key Down Return; "
       "sleep 0.5; xdotool key ctrl+Page_Up; sleep 0.3; "},
  };
  {
    CApp app;
    app.m_programPath = folder.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({folder.GetPath() + "/windows.qzt"}));
    CWndPage* page = g_pMainView->GetActivePageWindow();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetPage()->m_strName, u"Quiz");
    // A dialog still open long after the keys were sent is a failure, not
    // a hang: it is closed.
    const guint guard = g_timeout_add_seconds(
        120,
        +[](gpointer) -> gboolean {
          for (const char* title : {"Select a filename", "Print"})
            if (GtkWidget* open = gtktest::GtkWindowTitled(title)) gtk_widget_destroy(open);
          return G_SOURCE_CONTINUE;
        },
        nullptr);
    int n = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string base = folder.GetPath() + "/printed" + std::to_string(n++);
      const std::string script = gtktest::PrintToFileScript(base, c.keys);
      std::thread input([script] { (void)std::system(script.c_str()); });
      PrintPages(page);
      input.join();
      const std::string pdfPath = base + ".pdf";
      EXPECT_EQ(pdf::PageCount(pdfPath), 1);
      const std::string text = pdf::Text(pdfPath);
      EXPECT_NE(text.find("Quiz"), std::string::npos) << text;
      EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
    }
    g_source_remove(guard);
    app.GetMainFrame()->SendMessage(WM_CLOSE);
    app.ExitInstance();
    host->ProcessEvents();
  }
  unsetenv("XDG_CONFIG_HOME");
}

INSTANTIATE_TEST_SUITE_P(Managers, PrintingOnDisplay,
                         ::testing::Values(gtktest::Manager::kNone, gtktest::Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
