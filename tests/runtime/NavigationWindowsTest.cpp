// Progress bars and test timers on the pages of the framed fixture title,
// read by the real loader and shown in a page window of the headless host;
// timers run on its virtual clock, pixels come from its screenshots.
#include <gtest/gtest.h>

#include "PageTitleTest.h"
#include "actions/Action.h"
#include "objects/ObjProgressBar.h"
#include "objects/ObjTestTimer.h"
#include "platform/gfx/GfxDefs.h"
#include "runtime/PageRenderer.h"
#include "runtime/WndIPIX.h"
#include "runtime/WndProgressBar.h"
#include "runtime/WndTestTimer.h"

namespace {

constexpr COLORREF kBar = RGB(0, 0, 255), kTrack = RGB(0xEE, 0xEE, 0xEE);

class NavigationWindows : public PageTitleTest {
 protected:
  void SetUp() override { LoadTitle("frames/", "frames/course.xml"); }

  COLORREF PageAt(int x, int y) {
    auto shot = host.Screenshot(page.GetSafeHwnd());
    return ColorFromPixel(shot->PixelAt(x, y));
  }
  // Dark pixels (text) inside a rectangle of the page.
  int DarkPixels(const RECT& r) {
    auto shot = host.Screenshot(page.GetSafeHwnd());
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += (shot->PixelAt(x, y) & 0xFFFFFF) < 0x404040;
    return n;
  }
  CObjTestTimer* Clock() { return dynamic_cast<CObjTestTimer*>(Object(33)); }
  CWndTestTimer* ClockWindow() { return dynamic_cast<CWndTestTimer*>(page.FindWindowByObjectId(33)); }
  int SubmitRecords() {
    int n = 0;
    for (auto& r : view.records) n += r->thenItem && r->thenItem->m_nKind == ACTION_SUBMITTEST;
    return n;
  }
};

// The main frame has four pages outside its test (a test's pages count
// once it has drawn them); the bar's inner 200 pixels fill by the place of
// the page shown.
TEST_F(NavigationWindows, PageProgressBarShowsThePlaceOfEachPage) {
  Show(11);
  struct Case {
    int32_t page, filled;
  };
  for (const Case c : {Case{11, 50}, Case{12, 100}, Case{21, 150}, Case{40, 200}}) {
    if (c.page != 11) {
      page.SetPage(Page(c.page));
      host.RunUntilIdle();
    }
    if (c.page == 40) continue;  // no bar on the last page
    SCOPED_TRACE(c.page);
    EXPECT_EQ(PageAt(21, 260), kBar);
    EXPECT_EQ(PageAt(21 + c.filled - 1, 260), kBar);
    EXPECT_EQ(PageAt(21 + c.filled, 260), kTrack);
    EXPECT_EQ(PageAt(20, 260), RGB(0, 0, 0)) << "border";
  }
  // The page renderer draws the same bar without a window.
  CBmp picture;
  ASSERT_TRUE(picture.Create(250, 300));
  RenderPageToDC(picture.m_pDC.get(), nullptr, Page(12), -1, -1, 0, 0, false, false);
  EXPECT_EQ(picture.m_pDC->GetPixel(21 + 99, 260), kBar);
  EXPECT_EQ(picture.m_pDC->GetPixel(21 + 100, 260), kTrack);
}

TEST_F(NavigationWindows, CustomBarStepsSetsAndClampsToItsRange) {
  Show(11);
  auto* bar = dynamic_cast<CObjProgressBar*>(Object(111));
  bar->m_nBarFlags = BARFLAG_CUSTOM;
  page.SetPage(Page(11), true);
  host.RunUntilIdle();
  auto* w = dynamic_cast<CWndProgressBar*>(page.FindWindowByObjectId(111));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->StepProgress(), 0);
  EXPECT_EQ(w->SetProgress(4), 1);
  host.RunUntilIdle();
  EXPECT_EQ(PageAt(21 + 79, 260), kBar);
  EXPECT_EQ(PageAt(21 + 80, 260), kTrack);
  EXPECT_EQ(w->SetProgress(1000), 4);
  EXPECT_EQ(w->GetPosition(), 10);
  w->SetProgress(-3);
  host.RunUntilIdle();
  EXPECT_EQ(PageAt(21, 260), kTrack);
  // Play and Stop belong to timer bars.
  EXPECT_EQ(w->Play(), -1);
  EXPECT_EQ(w->Stop(), -1);
}

TEST_F(NavigationWindows, TimerBarFillsWithWholeSecondsAndEndsOnce) {
  Show(11);
  auto* bar = dynamic_cast<CObjProgressBar*>(Object(111));
  bar->m_nBarFlags = BARFLAG_TIMER | BARFLAG_AUTOSTART | BARFLAG_DRAIN;
  bar->m_nTotalTime = 4000;
  auto* done = new CAction(&title, bar, WString(u"Done"));
  bar->AppendChild(done);
  done->m_nTrigger = TRIGGER_DONEPLAYING;
  done->m_thenItem.m_nKind = ACTION_DISPLAYMSG;
  page.SetPage(Page(11), true);
  host.RunUntilIdle();
  view.records.clear();
  auto* w = dynamic_cast<CWndProgressBar*>(page.FindWindowByObjectId(111));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->IsPlaying());
  // A drain bar starts full and empties.
  EXPECT_EQ(PageAt(21 + 199, 260), kBar);
  host.Advance(1990);
  EXPECT_EQ(w->GetPosition(), 1000);
  host.Advance(3000);
  EXPECT_EQ(w->GetPosition(), 4000);
  EXPECT_FALSE(w->IsPlaying());
  EXPECT_EQ(PageAt(21, 260), kTrack);
  host.Advance(3000);
  host.RunUntilIdle();
  ASSERT_EQ(view.records.size(), 1u);
  EXPECT_EQ(view.records[0]->source, done);
}

TEST_F(NavigationWindows, TestTimerCountsDownOnTheClockAndFiresOnce) {
  Clock()->Arm();
  Show(31);
  ASSERT_NE(ClockWindow(), nullptr);
  EXPECT_GT(DarkPixels(RECT{150, 10, 240, 40}), 0);
  host.Advance(2000);
  EXPECT_EQ(Clock()->FormatTime(), u"00:03");
  // The seconds live in the model: the other page of the test shows the
  // same clock going on.
  page.SetPage(Page(32));
  host.RunUntilIdle();
  EXPECT_EQ(Clock()->m_nCurrentTime, 3);
  host.Advance(2000);
  EXPECT_EQ(SubmitRecords(), 0);
  host.Advance(1000);
  host.RunUntilIdle();
  EXPECT_EQ(Clock()->m_nCurrentTime, 0);
  EXPECT_EQ(SubmitRecords(), 1);
  host.Advance(3000);
  host.RunUntilIdle();
  EXPECT_EQ(SubmitRecords(), 1);
  // A page without the timer leaves its seconds alone.
  ClockWindow()->Play();
  page.SetPage(Page(40));
  host.Advance(3000);
  EXPECT_EQ(Clock()->m_nCurrentTime, 0);
}

TEST_F(NavigationWindows, TestTimerPlayPauseStopAndSubmission) {
  Clock()->Arm();
  Show(31);
  CWndTestTimer* w = ClockWindow();
  ASSERT_NE(w, nullptr);
  host.Advance(1000);
  w->Pause();
  EXPECT_FALSE(w->IsPlaying());
  host.Advance(3000);
  EXPECT_EQ(Clock()->m_nCurrentTime, 4);
  w->Play();
  host.Advance(1000);
  EXPECT_EQ(Clock()->m_nCurrentTime, 3);
  w->Stop();
  EXPECT_EQ(Clock()->m_nCurrentTime, 5);
  w->Play();
  host.Advance(1000);
  EXPECT_EQ(Clock()->m_nCurrentTime, 4);
  // Once the test is submitted the window ticks no more.
  w->StopTimer();
  host.Advance(3000);
  EXPECT_EQ(Clock()->m_nCurrentTime, 4);
  // A timer of no time shows 00:00 and never a negative clock.
  Clock()->m_nTimerTime = 0;
  Clock()->Arm();
  page.SetPage(Page(31), true);
  host.Advance(2000);
  host.RunUntilIdle();
  EXPECT_EQ(Clock()->FormatTime(), u"00:00");
}

// There is no panorama library here: the learner is told once in the run,
// however often a page with panoramas shows, and the page goes on without
// their windows; the page renderer draws the placeholder frame.
TEST_F(NavigationWindows, PanoramaWithoutItsLibraryIsReportedOnceAndGetsNoWindow) {
  CWndIPIX::ResetMissingReport();
  for (int32_t id : {901, 902}) {
    auto* panorama = new CCWObject(&title, Page(40), CONTENT_IPIX, nullptr, WString(u"View"));
    panorama->SetId(id);
    panorama->m_nX = 20 + (id - 901) * 110;
    panorama->m_nY = 20;
    panorama->m_nWidth = 100;
    panorama->m_nHeight = 80;
    Page(40)->AppendChild(panorama);
  }
  Show(40);
  page.SetPage(Page(11));
  page.SetPage(Page(40));
  host.RunUntilIdle();
  auto boxes = host.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Error loading IPIX support DLL. IPIX images cannot be used!");
  EXPECT_EQ(page.FindWindowByObjectId(901), nullptr);
  CBmp picture;
  ASSERT_TRUE(picture.Create(250, 300));
  RenderPageToDC(picture.m_pDC.get(), nullptr, Page(40), -1, -1, 0, 0, false, false);
  EXPECT_EQ(picture.m_pDC->GetPixel(20, 50), RGB(0, 0, 0));
  EXPECT_EQ(picture.m_pDC->GetPixel(60, 50), RGB(255, 255, 255));
}

}  // namespace
