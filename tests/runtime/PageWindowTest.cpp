// The page window end to end: a fixture title read by the real loader, a
// page shown in a page window of the headless host, pixels of the composed
// screen, mouse input injected, actions received by a recording view.
#include <gtest/gtest.h>

#include <algorithm>


#include "PageTitleTest.h"
#include "RecordingView.h"
#include "model/AppCommon.h"
#include "model/HostUserMessages.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/Action.h"
#include "objects/CWObject.h"
#include "objects/ContentObjectMakers.h"
#include "objects/QuestionObject.h"
#include "platform/host/HeadlessHost.h"
#include "runtime/PageRenderer.h"
#include "runtime/PageRuntimeServicesImpl.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndButton.h"
#include "runtime/WndPage.h"
#include "support/HeadlessWait.h"

namespace {

std::string RuntimeFixture(const std::string& name) { return std::string(VENDULE_FIXTURES) + "/runtime/" + name; }

constexpr COLORREF kYellow = RGB(255, 255, 0), kCyan = RGB(0, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255),
                   kGreen = RGB(0, 128, 0), kPurple = RGB(128, 0, 128), kOrange = RGB(255, 128, 0),
                   kNavy = RGB(0, 0, 128), kOlive = RGB(128, 128, 0), kPageBlue = RGB(0x33, 0x66, 0x99);

class PageWindow : public PageTitleTest {
 protected:
  void SetUp() override { LoadTitle("runtime/", "runtime/page.xml"); }

  POINT Screen(int x, int y) { return POINT{50 + x, 50 + y}; }
  std::vector<int> RecordKinds() {
    std::vector<int> kinds;
    for (auto& r : view.records) kinds.push_back(r->thenItem ? r->thenItem->m_nKind : -2);
    return kinds;
  }
};

TEST_F(PageWindow, ShowsBackgroundPicturesButtonsAndStatusIndicators) {
  Show(12);
  struct Case {
    int x, y;
    COLORREF want;
    const char* what;
  };
  const Case cases[] = {
      {200, 145, kYellow, "tile, upper half"},
      {200, 150, kCyan, "tile repeats every 20 pixels"},
      {11, 11, kRed, "image at its place"},
      {89, 69, kRed, "image stretched to 80 x 60"},
      {90, 40, kYellow, "right of the image"},
      {50, 70, kCyan, "below the image (row 70 is in a tile's lower half)"},
      {105, 20, kBlue, "opaque half of the PNG"},
      {130, 20, kYellow, "background through the transparent half"},
      {40, 110, kGreen, "button, normal image"},
      {110, 110, kNavy, "indicator of a visited page: normal image"},
      {140, 110, kOlive, "indicator of an unvisited page: in-progress image"},
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y), c.want) << c.what;

  EXPECT_EQ(Page(12)->m_nVisitState, VISIT_DONE);
  EXPECT_EQ(view.pagesShown, 1);
  // The page's show action was posted on the load; nothing else was.
  ASSERT_EQ(RecordKinds(), std::vector<int>{ACTION_DISPLAYMSG});
  EXPECT_EQ(view.records[0]->source->GetId(), 106);
  EXPECT_EQ(view.records[0]->thenItem->m_strTargetString, u"Welcome");
}

TEST_F(PageWindow, PicturesShownAgainComeFromTheCacheUntilThereIsNoPage) {
  Show(12);
  EXPECT_GT(PictureCacheSize(), 0u);
  // Back on the page the kept copies look as the decoded pictures did: the
  // opaque image stretched, the transparent PNG over the tiles, the buttons.
  page.SetPage(Page(13));
  page.SetPage(Page(12));
  host.RunUntilIdle();
  EXPECT_EQ(At(89, 69), kRed);
  EXPECT_EQ(At(105, 20), kBlue);
  EXPECT_EQ(At(130, 20), kYellow);
  EXPECT_EQ(At(40, 110), kGreen);
  EXPECT_EQ(At(140, 110), kOlive);
  // No page, or no page window (the title closes): the kept pictures go.
  page.SetPage(nullptr);
  EXPECT_EQ(PictureCacheSize(), 0u);
  page.SetPage(Page(12));
  host.RunUntilIdle();  // the view takes the show action's record
  EXPECT_GT(PictureCacheSize(), 0u);
  page.DestroyWindow();
  EXPECT_EQ(PictureCacheSize(), 0u);
}

TEST_F(PageWindow, APageOfTheSameSizeKeepsNothingOfThePageBefore) {
  Show(12);
  CBmp* picture = page.GetPageBitmap();
  ASSERT_EQ(picture->m_cx, 300);
  // A drawer that leaves its clip and origin behind on the page picture
  // does not narrow the next page's drawing.
  picture->m_pDC->IntersectClipRect(0, 0, 5, 5);
  picture->m_pDC->SetViewportOrg(100, 100);
  page.SetPage(Page(13));
  ASSERT_EQ(page.GetPageBitmap(), picture);
  EXPECT_EQ(picture->m_pDC->GetPixel(40, 110), kPageBlue) << "the button of the page before";
  EXPECT_EQ(picture->m_pDC->GetPixel(11, 70), kPageBlue) << "the image of the page before";
  EXPECT_EQ(picture->m_pDC->GetPixel(299, 199), kPageBlue);
  page.SetPage(Page(12));
  host.RunUntilIdle();  // the view takes the show action's record
  EXPECT_EQ(picture->m_pDC->GetPixel(40, 110), kGreen);
  EXPECT_EQ(picture->m_pDC->GetPixel(89, 69), kRed);
}

// At rest the page gives its picture back; the next paint of the page (or
// a window asking for the picture) composes it again, pixel for pixel.
TEST_F(PageWindow, APictureGivenBackAtRestIsComposedAgainTheSame) {
  Show(12);
  const std::shared_ptr<Bitmap> before = host.Screenshot(view.GetSafeHwnd());
  ASSERT_TRUE(before);
  CWndPage::RestPictures();
  EXPECT_TRUE(page.IsPictureAtRest());
  EXPECT_EQ(page.GetPageBitmap()->m_cx, 300);
  CWndPage::RestPictures();
  EXPECT_TRUE(page.IsPictureAtRest());
  page.Invalidate(false);
  host.RunUntilIdle();
  EXPECT_FALSE(page.IsPictureAtRest());
  const std::shared_ptr<Bitmap> after = host.Screenshot(view.GetSafeHwnd());
  ASSERT_TRUE(after);
  ASSERT_EQ(after->Width(), before->Width());
  int differ = 0;
  for (int y = 0; y < before->Height(); ++y)
    for (int x = 0; x < before->Width(); ++x) differ += before->PixelAt(x, y) != after->PixelAt(x, y);
  EXPECT_EQ(differ, 0);
  // Asked for at rest, the picture comes back composed.
  CWndPage::RestPictures();
  ASSERT_TRUE(page.IsPictureAtRest());
  CBmp* picture = page.GetPageBitmap();
  ASSERT_TRUE(picture->m_pDC);
  EXPECT_EQ(picture->m_pDC->GetPixel(40, 110), kGreen);
  EXPECT_EQ(picture->m_pDC->GetPixel(89, 69), kRed);
}

// A scaled copy draws what stretching the picture draws, also where the
// destination is cut by the target's edges; it follows a reloaded picture,
// and windows share copies only of the same pixels.
TEST(ScaledPictureTest, DrawsWhatStretchingDrawsAndFollowsAReloadedPicture) {
  host::HeadlessHost host;
  CBmp picture, viaCopy, direct;
  ASSERT_TRUE(viaCopy.Create(200, 100) && direct.Create(200, 100));
  ScaledPicture scaled;
  struct Case {
    const char* file;
    int x, y, cx, cy, sy, sh;
  };
  const Case cases[] = {
      {"red.bmp", 10, 10, 90, 60, 0, -1},    {"red.bmp", -20, -5, 90, 60, 0, -1}, {"red.bmp", 150, 70, 90, 60, 0, -1},
      {"normal.bmp", 10, 10, 90, 60, 0, -1}, {"over.bmp", 10, 10, 90, 60, 0, -1}, {"over.bmp", 10, 10, 90, 60, 10, 10},
      {"red.bmp", 10, 10, 40, 30, 0, -1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(
        picture.Load(WString::FromUtf8(RuntimeFixture(std::string("pictures/") + c.file)).c_str(), nullptr, 0, 0));
    ASSERT_TRUE(picture.m_pDC && !picture.m_pGdiPlus && !picture.m_bMasked && !picture.m_bAlpha) << c.file;
    CBmp otherWindowsPicture;
    otherWindowsPicture.Copy(picture);
    // The copy is made, drawn again, and found by another window drawing
    // the same pixels.
    for (int pass = 0; pass < 3; ++pass) {
      viaCopy.m_pDC->FillSolidRect(RECT{0, 0, 200, 100}, kYellow);
      direct.m_pDC->FillSolidRect(RECT{0, 0, 200, 100}, kYellow);
      if (pass < 2) {
        scaled.Draw(picture, viaCopy.m_pDC.get(), c.x, c.y, c.cx, c.cy, c.sy, c.sh);
      } else {
        ScaledPicture otherWindow;
        otherWindow.Draw(otherWindowsPicture, viaCopy.m_pDC.get(), c.x, c.y, c.cx, c.cy, c.sy, c.sh);
      }
      DrawPictureInto(picture, direct.m_pDC.get(), c.x, c.y, c.cx, c.cy, c.sy, c.sh);
      EXPECT_EQ(viaCopy.GetDib24(), direct.GetDib24()) << c.file << " at " << c.x << "," << c.y << " pass " << pass;
    }
  }
}

TEST_F(PageWindow, ButtonFollowsTheMouseAndPostsItsActionOnRelease) {
  Show(12);
  view.records.clear();
  auto* button = dynamic_cast<CWndButton*>(page.FindWindowByObjectId(103));
  ASSERT_NE(button, nullptr);

  host.MouseMove(Screen(40, 110));
  host.RunUntilIdle();
  EXPECT_EQ(At(40, 110), kPurple) << "hover";
  host.MouseDown(Screen(40, 110));
  host.RunUntilIdle();
  EXPECT_EQ(At(40, 110), kOrange) << "pressed";
  EXPECT_TRUE(view.records.empty()) << "no click before the release";
  host.MouseUp(Screen(40, 110));
  host.RunUntilIdle();
  EXPECT_EQ(At(40, 110), kPurple) << "over again after the click";
  ASSERT_EQ(RecordKinds(), std::vector<int>{ACTION_GOTO});
  EXPECT_EQ(view.records[0]->source->GetParent()->GetId(), 103);

  host.MouseMove(Screen(200, 180));
  host.RunUntilIdle();
  EXPECT_EQ(At(40, 110), kGreen) << "normal once the mouse left";

  // Pressed inside, dragged out and released outside: no click. (The press
  // comes after the double-click time, in which the page's timer may run.)
  host.MouseMove(Screen(40, 110));
  host.MouseDown(Screen(40, 110));
  host.MouseMove(Screen(200, 180));
  host.RunUntilIdle();
  EXPECT_EQ(button->GetPressState(), 2);
  EXPECT_EQ(At(40, 110), kGreen) << "dragged out shows the normal image";
  host.MouseUp(Screen(200, 180));
  host.RunUntilIdle();
  const std::vector<int> kinds = RecordKinds();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), int(ACTION_GOTO)), 1);
  EXPECT_EQ(button->GetPressState(), 0);
}

TEST_F(PageWindow, TimerActionRunsEveryIntervalOnTheVirtualClock) {
  Show(12);
  view.records.clear();
  host.Advance(490);
  EXPECT_TRUE(view.records.empty());
  host.Advance(20);
  ASSERT_EQ(view.records.size(), 1u);
  EXPECT_EQ(view.records[0]->thenItem->m_strTargetString, u"Tick");
  host.Advance(500);
  EXPECT_EQ(view.records.size(), 2u);
  // Another page stops the page's timers.
  page.SetPage(Page(14));
  host.RunUntilIdle();
  view.records.clear();
  host.Advance(2000);
  EXPECT_TRUE(view.records.empty());
}

TEST_F(PageWindow, OddObjectsShowWhatTheyCanAndNothingCrashes) {
  Show(13);
  EXPECT_EQ(At(280, 190), kPageBlue) << "plain background colour";
  // The text block drew its words over the page.
  auto shot = host.Screenshot(view.GetSafeHwnd());
  int ink = 0;
  for (int y = 10; y < 50; ++y)
    for (int x = 10; x < 160; ++x)
      if (ColorFromPixel(shot->PixelAt(50 + x, 50 + y)) != kPageBlue) ++ink;
  EXPECT_GT(ink, 20);
  // Every kind here has a window (a video even when its file is a picture).
  EXPECT_NE(page.FindWindowByObjectId(206), nullptr);
  EXPECT_NE(page.FindWindowByObjectId(202), nullptr);
  EXPECT_NE(page.FindWindowByObjectId(205), nullptr);
  // The loader forgot the resource whose file is missing: the image and the
  // button show the page behind them.
  EXPECT_EQ(At(20, 70), kPageBlue);
  EXPECT_EQ(At(210, 160), kPageBlue);
  // Leaving and coming back rebuilds the page the same way.
  page.SetPage(Page(12));
  page.SetPage(Page(13));
  host.RunUntilIdle();
  EXPECT_EQ(At(280, 190), kPageBlue);
}

TEST_F(PageWindow, RendererDrawsThePageAtRestWithoutWindows) {
  auto picture = Bitmap::CreateColor(320, 220);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(picture);
  dc->FillSolidRect(RECT{0, 0, 320, 220}, RGB(1, 2, 3));
  RenderPageToDC(dc.get(), nullptr, Page(12), -1, -1, 10, 10, true, false);
  auto at = [&](int x, int y) { return ColorFromPixel(picture->PixelAt(10 + x, 10 + y)); };
  EXPECT_EQ(at(11, 11), kRed);
  EXPECT_EQ(at(89, 69), kRed);
  EXPECT_EQ(at(105, 20), kBlue);
  EXPECT_EQ(at(130, 20), kYellow);
  EXPECT_EQ(at(40, 110), kGreen);
  EXPECT_EQ(at(200, 150), kCyan);
  // Outside the page nothing was touched.
  EXPECT_EQ(ColorFromPixel(picture->PixelAt(5, 5)), RGB(1, 2, 3));
  EXPECT_EQ(ColorFromPixel(picture->PixelAt(315, 215)), RGB(1, 2, 3));
}

TEST_F(PageWindow, HistoryKeepsTheTwentyMostRecentPages) {
  Show(12);
  EXPECT_EQ(page.PopHistory(), nullptr);
  for (int i = 0; i < 21; ++i) page.PushHistory();
  EXPECT_EQ(page.HistorySize(), kHistoryLimit);
  page.ClearHistory();
  page.PushHistory();
  EXPECT_EQ(page.PopHistory(), Page(12));
  EXPECT_EQ(page.PopHistory(), nullptr);
}

TEST_F(PageWindow, VisitStatesOfContainersFromTheirPages) {
  // Through the registered services, as the model asks for them.
  struct Case {
    VisitState visited12, visited13, visited14;
    int32_t chapter;
  };
  constexpr VisitState N = VISIT_NONE, S = VISIT_SOME, D = VISIT_DONE;
  const Case cases[] = {{N, N, N, N}, {D, N, N, S}, {D, S, N, S}, {D, D, D, D}};
  for (const Case& c : cases) {
    Page(15)->m_nVisitState = c.visited14;
    Page(16)->m_nVisitState = c.visited14;
    Page(17)->m_nVisitState = c.visited14;
    Page(12)->m_nVisitState = c.visited12;
    Page(13)->m_nVisitState = c.visited13;
    Page(14)->m_nVisitState = c.visited14;
    int32_t state = -1;
    GetPageRuntimeServices()->GetVisitedState(Page(11), state, 0);
    EXPECT_EQ(state, c.chapter) << c.visited12 << c.visited13 << c.visited14;
  }
}

}  // namespace

namespace {

class ObjectWindow : public PageWindow {
 protected:
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (auto& r : view.records) texts.push_back(r->thenItem ? r->thenItem->m_strTargetString.ToUtf8() : "");
    return texts;
  }
};

TEST_F(ObjectWindow, ClickPostsAtOnceAndArmsTheDelayedActionOnce) {
  Show(15);
  view.records.clear();
  host.MouseMove(Screen(20, 20));
  host.Click(Screen(20, 20));
  host.RunUntilIdle();
  // The mouse came in first; the click's undelayed action at once.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Enter", "At once"}));
  host.Advance(490);
  EXPECT_EQ(view.records.size(), 2u);
  host.Advance(20);
  ASSERT_EQ(view.records.size(), 3u);
  EXPECT_EQ(Texts().back(), "Later");
  host.Advance(2000);
  EXPECT_EQ(view.records.size(), 3u) << "the delayed action's timer fires once";
}

TEST_F(ObjectWindow, MouseEnterAndExitFireOncePerCrossing) {
  Show(15);
  view.records.clear();
  const POINT path[] = {Screen(200, 150), Screen(20, 20),   Screen(25, 25), Screen(30, 30),
                        Screen(200, 150), Screen(210, 150), Screen(20, 20)};
  for (POINT p : path) {
    host.MouseMove(p);
    host.RunUntilIdle();
  }
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Enter", "Exit", "Enter"}));
}

TEST_F(ObjectWindow, PlacementHiddenObjectsAndPageKeys) {
  Show(15);
  // Without a size the image takes its picture's size (40 x 30) at its
  // place, and keeps it in the model while the page is shown.
  CWndObject* placed = page.FindWindowByObjectId(305);
  ASSERT_NE(placed, nullptr);
  const RECT r = placed->GetRectInParent();
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right, 190);
  EXPECT_EQ(r.bottom, 130);
  EXPECT_EQ(placed->GetObject()->GetWidth(), 40);
  EXPECT_EQ(At(189, 129), kRed);
  // A hidden object has a window that stays hidden and is not in the page.
  CWndObject* hidden = page.FindWindowByObjectId(306);
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->IsWindowVisible());
  EXPECT_EQ(At(210, 20), RGB(255, 255, 255));
  hidden->Show();
  host.RunUntilIdle();
  EXPECT_EQ(At(210, 20), kRed);
  // A key pressed on the page runs its keystroke action.
  view.records.clear();
  host.PressKey(VK_RETURN);
  host.RunUntilIdle();
  EXPECT_EQ(Texts(), std::vector<std::string>{"Key"});
}

}  // namespace

namespace {

TEST_F(PageWindow, RendererLeavesAlonePagesItCannotDrawAndDestinationsWithoutPicture) {
  // A destination without a picture refuses every copy: nothing is drawn
  // and nothing breaks.
  auto empty = DC::CreateMemory();
  const std::shared_ptr<Bitmap> stock = empty->GetTarget();
  RenderPageToDC(empty.get(), nullptr, Page(12), -1, -1, 0, 0, true, false);
  EXPECT_EQ(empty->GetTarget(), stock) << "the destination keeps the picture it had";
  RenderPageToDC(nullptr, nullptr, Page(12), -1, -1, 0, 0, true, false);
  // Sizes of none, and a page of odd objects, into a real picture.
  auto picture = Bitmap::CreateColor(50, 50);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(picture);
  dc->FillSolidRect(RECT{0, 0, 50, 50}, RGB(1, 2, 3));
  RenderPageToDC(dc.get(), nullptr, Page(12), 0, 10, 0, 0, true, false);
  RenderPageToDC(dc.get(), nullptr, Page(12), 10, -5, 0, 0, true, false);
  EXPECT_EQ(ColorFromPixel(picture->PixelAt(5, 5)), RGB(1, 2, 3));
  RenderPageToDC(dc.get(), nullptr, Page(13), 40, 40, 5, 5, true, false);
  EXPECT_EQ(ColorFromPixel(picture->PixelAt(44, 44)), kPageBlue);
  EXPECT_EQ(ColorFromPixel(picture->PixelAt(46, 46)), RGB(1, 2, 3));
}

TEST_F(PageWindow, LiveWindowsDecideWhatARenderForPrintingShows) {
  Show(15);
  auto picture = Bitmap::CreateColor(300, 200);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(picture);
  // The hidden image is left out; shown through its window, it is printed.
  RenderPageToDC(dc.get(), &page, Page(15), -1, -1, 0, 0, false, true);
  EXPECT_EQ(ColorFromPixel(picture->PixelAt(210, 20)), RGB(255, 255, 255));
  page.FindWindowByObjectId(306)->Show();
  host.RunUntilIdle();
  RenderPageToDC(dc.get(), &page, Page(15), -1, -1, 0, 0, false, true);
  EXPECT_EQ(ColorFromPixel(picture->PixelAt(210, 20)), kRed);
  // A transition snapshot follows the objects' own flags.
  RenderPageToDC(dc.get(), &page, Page(15), -1, -1, 0, 0, true, false);
  EXPECT_EQ(ColorFromPixel(picture->PixelAt(210, 20)), RGB(255, 255, 255));
}

}  // namespace

namespace {

// The entry transition as painted: at its start the old page as it was; half
// way (box in, speed 10: 50 steps of 10 ms) the new page's outer bands as
// the page will look, a button without a picture showing the page under it,
// and the old page in the middle; at the end the new page, loaded once.
TEST_F(PageWindow, EntryTransitionRevealsTheNewPageStepByStepThenLoadsIt) {
  Show(12);
  const int shown = view.pagesShown;
  const COLORREF middle = At(150, 100);
  ASSERT_NE(middle, kGreen);
  page.SetPage(Page(14));
  host.RunUntilIdle();
  EXPECT_EQ(At(89, 69), kRed) << "the old page's image";
  EXPECT_EQ(At(40, 110), kGreen) << "the old page's button";
  EXPECT_EQ(At(20, 15), At(20, 15 + 20)) << "nothing of the new page yet";
  EXPECT_EQ(page.GetPage(), Page(12));
  host.Advance(250);
  // Half way: bands 75 pixels wide at the sides and 50 high at top and bottom.
  struct Case {
    int x, y;
    COLORREF want;
    const char* what;
  };
  const COLORREF lime = RGB(0, 255, 0);
  const Case half[] = {
      {20, 15, lime, "the button without a picture shows the page"},
      {5, 100, lime, "left band"},
      {295, 100, lime, "right band"},
      {150, 5, lime, "top band"},
      {150, 195, lime, "bottom band"},
      {150, 100, middle, "old page in the middle"},
      {89, 69, kRed, "the old image in the middle"},
  };
  for (const Case& c : half) EXPECT_EQ(At(c.x, c.y), c.want) << c.what;
  EXPECT_EQ(page.GetPage(), Page(12));
  host.Advance(260);
  EXPECT_EQ(page.GetTransitionType(), 0);
  EXPECT_EQ(page.GetPage(), Page(14));
  EXPECT_EQ(view.pagesShown, shown + 1);
  EXPECT_EQ(At(150, 100), lime);
  EXPECT_EQ(At(20, 15), lime) << "the loaded page's button without a picture";
  // The same page again, without force, starts nothing.
  page.SetPage(Page(14));
  EXPECT_EQ(page.GetTransitionType(), 0);
}

// A page whose picture was given back at rest (the learner read it for a
// while) still leaves by its successor's transition, from the old page.
TEST_F(PageWindow, APageAtRestLeavesByTheTransitionToo) {
  Show(12);
  const COLORREF middle = At(150, 100);
  CWndPage::RestPictures();
  ASSERT_TRUE(page.IsPictureAtRest());
  page.SetPage(Page(14));
  host.RunUntilIdle();
  EXPECT_NE(page.GetTransitionType(), 0);
  EXPECT_EQ(page.GetPage(), Page(12));
  EXPECT_EQ(At(89, 69), kRed) << "the old page's image";
  host.Advance(250);
  EXPECT_EQ(At(5, 100), RGB(0, 255, 0)) << "left band of the new page";
  EXPECT_EQ(At(150, 100), middle) << "old page in the middle";
  host.Advance(260);
  EXPECT_EQ(page.GetPage(), Page(14));
}

// A page of another size is centred, and the view's scroll sizes are its
// size, before its transition runs: the wipe shows at the page's final place.
TEST_F(PageWindow, ASmallerPageIsPlacedBeforeItsTransition) {
  Show(12);
  page.SetPage(Page(17));
  host.RunUntilIdle();
  EXPECT_EQ(view.scrollSize.cx, 200);
  EXPECT_EQ(view.scrollSize.cy, 100);
  EXPECT_EQ(page.GetRectInParent(), (RECT{100, 100, 300, 200}));
  host.Advance(250);
  auto shot = host.Screenshot(view.GetSafeHwnd());
  // Wipe to the right, half way: the left 100 pixels of the page are blue.
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(100 + 5, 100 + 50)), kBlue);
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(100 + 95, 100 + 95)), kBlue);
  EXPECT_NE(ColorFromPixel(shot->PixelAt(100 + 150, 100 + 50)), kBlue);
  host.Advance(260);
  EXPECT_EQ(page.GetPage(), Page(17));
  shot = host.Screenshot(view.GetSafeHwnd());
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(100 + 150, 100 + 50)), kBlue);
  EXPECT_EQ(page.GetRectInParent(), (RECT{100, 100, 300, 200}));
}

TEST_F(PageWindow, AnotherPageDuringATransitionEndsIt) {
  Show(12);
  page.SetPage(Page(14));
  host.Advance(100);
  page.SetPage(Page(13));
  host.RunUntilIdle();
  EXPECT_EQ(page.GetTransitionType(), 0);
  EXPECT_EQ(page.GetPage(), Page(13));
  EXPECT_EQ(At(280, 190), kPageBlue);
}

}  // namespace

namespace {

// The GIF animator composes its frames on a worker thread, so its waits
// run in real time (bounded).
using testsupport::WaitFor;

TEST_F(PageWindow, GifButtonsAndIndicatorsAnimateOnTheClock) {
  Show(16);
  auto* button = dynamic_cast<CWndButton*>(page.FindWindowByObjectId(401));
  auto* indicator = dynamic_cast<CWndButton*>(page.FindWindowByObjectId(402));
  ASSERT_NE(button, nullptr);
  ASSERT_NE(indicator, nullptr);
  ASSERT_NE(button->GetRunningAnimation(), nullptr);
  ASSERT_NE(indicator->GetRunningAnimation(), nullptr) << "the visited page shows the normal image";
  // Frame 1 (red), then after its 100 ms frame 2 (blue), in both.
  EXPECT_TRUE(WaitFor(host, [&] { return At(20, 20) == kRed && At(60, 20) == kRed; }));
  host.Advance(100);
  EXPECT_TRUE(WaitFor(host, [&] { return At(20, 20) == kBlue && At(60, 20) == kBlue; }));
  // Hovering shows the still over image and stops the animation; leaving
  // plays it again from its first frame.
  host.MouseMove(Screen(20, 20));
  host.RunUntilIdle();
  EXPECT_EQ(At(20, 20), kPurple);
  EXPECT_EQ(button->GetRunningAnimation(), nullptr);
  host.MouseMove(Screen(200, 150));
  EXPECT_TRUE(WaitFor(host, [&] { return At(20, 20) == kRed; }));
  EXPECT_NE(button->GetRunningAnimation(), nullptr);
  // The page behind stays white.
  EXPECT_EQ(At(40, 20), RGB(255, 255, 255));
}

}  // namespace
