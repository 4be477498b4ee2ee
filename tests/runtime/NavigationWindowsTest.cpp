// Progress bars and test timers on the pages of the framed fixture title,
// read by the real loader and shown in a page window of the headless host;
// timers run on its virtual clock, pixels come from its screenshots.
#include <gtest/gtest.h>

#include "PageTitleTest.h"
#include "objects/Action.h"
#include "objects/ObjProgressBar.h"
#include "objects/ObjTOC.h"
#include "objects/ObjTestTimer.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/ui/ListBox.h"
#include "runtime/PageRenderer.h"
#include "runtime/WndIPIX.h"
#include "runtime/WndProgressBar.h"
#include "runtime/WndTOC.h"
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
  page.SetPage(Page(11), {.force = true});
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
  page.SetPage(Page(11), {.force = true});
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
  page.SetPage(Page(31), {.force = true});
  host.Advance(2000);
  host.RunUntilIdle();
  EXPECT_EQ(Clock()->FormatTime(), u"00:00");
}

// The contents in the left frame, as an indented list without pages: a page
// shown in the main frame selects its chapter; excluded pages and pages of
// other frames change nothing; programmatic selection never navigates, a
// learner's click does; nothing listable leaves one entry for the root.
TEST_F(NavigationWindows, ContentsListFollowsTheMainFrameAndNavigatesOnClick) {
  auto* toc = dynamic_cast<CObjTOC*>(Object(4));
  toc->m_nAppearance = TOCLOOK_INDENTEDLIST;
  toc->m_bShowPages = 0;
  toc->m_excluded.m_pages.push_back(Object(20));
  Show(3);
  auto* w = dynamic_cast<CWndTOC*>(page.FindWindowByObjectId(4));
  ASSERT_NE(w, nullptr);
  ui::ListBox* list = w->List();
  ASSERT_NE(list, nullptr);
  auto nameOf = [&](int i) {
    return reinterpret_cast<CBaseObject*>(list->Items()[size_t(i)].data)->m_strName.ToUtf8();
  };
  std::vector<std::string> names;
  names.reserve(size_t(list->GetCount()));
  for (int i = 0; i < list->GetCount(); ++i) names.push_back(nameOf(i));
  // The test is listed although its chapter is excluded: only the excluded
  // object itself goes.
  EXPECT_EQ(names, (std::vector<std::string>{"One", "Quiz"}));
  auto shown = [&](int32_t pageId, int32_t frameId) {
    w->OnPageShown(Object(pageId), Object(frameId));
    const int at = int(list->SendMessage(LB_GETCURSEL));
    return at < 0 ? std::string("-") : nameOf(at);
  };
  EXPECT_EQ(shown(12, 5), "One");
  EXPECT_EQ(shown(21, 2), "One") << "another frame's page";
  EXPECT_EQ(shown(21, 5), "-") << "its chapter is excluded";
  EXPECT_EQ(shown(32, 5), "Quiz");
  host.RunUntilIdle();
  EXPECT_TRUE(view.records.empty());
  // The selected row is drawn in the inverse colours (white on black here).
  RECT lr;
  list->GetWindowRect(&lr);
  page.ScreenToClient(&lr);
  const int h = list->GetItemHeight();
  EXPECT_EQ(PageAt(lr.left + 60, lr.top + h + h / 2), RGB(0, 0, 0));
  EXPECT_EQ(PageAt(lr.left + 60, lr.top + h / 2), RGB(255, 255, 255));
  // Two entries fit: no scroll bar at the list's right edge.
  EXPECT_EQ(PageAt(lr.right - 4, lr.bottom - 20), RGB(255, 255, 255));
  EXPECT_EQ(PageAt(lr.right - 4, lr.top + 4), RGB(255, 255, 255));

  // A click on an entry asks to go there.
  POINT at{20, h / 2};
  list->ClientToScreen(&at);
  host.Click(at);
  host.RunUntilIdle();
  ASSERT_EQ(view.records.size(), 1u);
  EXPECT_EQ(view.records[0]->thenItem->m_nKind, ACTION_GOTO);
  EXPECT_EQ(view.records[0]->thenItem->m_nTarget, TARGET_CHAPSECTPAGE);
  EXPECT_EQ(view.records[0]->thenItem->m_pTargetObject, Object(10));

  // Following the contents frame itself, without pages: only its root.
  toc->m_pFrameObject = Object(2);
  page.SetPage(Page(3), {.force = true});
  host.RunUntilIdle();
  w = dynamic_cast<CWndTOC*>(page.FindWindowByObjectId(4));
  ASSERT_NE(w, nullptr);
  list = w->List();
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(nameOf(0), "Contents");
}

// The drop-down appearance: one line high whatever the title stored, its
// current entry following the main frame, a choice in the dropped list going
// to that entry.
TEST_F(NavigationWindows, ContentsDropDownFollowsAndNavigates) {
  auto* toc = dynamic_cast<CObjTOC*>(Object(4));
  toc->m_nAppearance = TOCLOOK_DROPDOWNLIST;
  Show(3);
  auto* w = dynamic_cast<CWndTOC*>(page.FindWindowByObjectId(4));
  ASSERT_NE(w, nullptr);
  ui::ComboBox* combo = w->DropDown();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetCount(), 7);
  EXPECT_LT(w->GetRectInParent().Height(), 40);
  EXPECT_EQ(w->GetRectInParent().Height(), toc->GetHeight());
  w->OnPageShown(Object(12), Object(5));
  EXPECT_EQ(combo->GetCurSel(), 2);
  host.RunUntilIdle();
  EXPECT_TRUE(view.records.empty());

  // Drop the list and take "Third".
  combo->SetFocus();
  host.KeyDown(VK_MENU);
  host.PressKey(VK_DOWN);
  host.KeyUp(VK_MENU);
  host.RunUntilIdle();
  ui::ListBox* dropped = combo->DroppedList();
  ASSERT_NE(dropped, nullptr);
  const int h = dropped->GetItemHeight();
  POINT at{10, (4 - dropped->GetTopIndex()) * h + h / 2};
  dropped->ClientToScreen(&at);
  host.Click(at);
  host.RunUntilIdle();
  ASSERT_EQ(view.records.size(), 1u);
  EXPECT_EQ(view.records[0]->thenItem->m_pTargetObject, Object(21));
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
