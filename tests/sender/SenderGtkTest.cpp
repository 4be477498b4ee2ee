// The completion dialog on a real display through the GTK host (Xvfb in the
// test run): it is drawn with its text and buttons.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "common/StringIds.h"
#include "sender/SenderApp.h"
#include "sender/SenderStrings.h"
#include "sender/SubmitResultsDlg.h"
#include "support/GtkTestHost.h"

namespace {

using gtktest::PumpUntil;

TEST(SenderGtk, CompletionDialogIsDrawnOnTheDisplay) {
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  CSenderApp app;
  app.m_bShowRemoveIcon = true;
  CSubmitResultsDlg dlg(&app, 3);
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  dlg.ShowWindow(SW_SHOWNORMAL);
  HWND h = dlg.GetSafeHwnd();
  ASSERT_TRUE(PumpUntil(*host, [&] { return host->DrawCount(h) > 0; }));
  EXPECT_EQ(dlg.GetDlgItemText(IDC_RESULT_TEXT),
            WString::Format(LoadSenderString(IDS_SENDER_TESTS_SUBMITTED_REMOVE_ICON).view(), 3));
  int dark = 0;
  PumpUntil(*host, [&] {
    std::shared_ptr<Bitmap> shot = host->CaptureFromDisplay(h);
    dark = 0;
    if (shot)
      for (int y = 0; y < shot->Height(); ++y)
        for (int x = 0; x < shot->Width(); ++x)
          if ((shot->PixelAt(x, y) & 0xFFFFFF) < 0x404040) ++dark;
    return dark > 200;  // the result text and the button labels
  });
  EXPECT_GT(dark, 200);
  dlg.DestroyWindow();
  ui::RunPending();
}

}  // namespace
