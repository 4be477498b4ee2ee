// The scrolling view: scroll bars appear only when the content does not fit,
// clicks on the bars' arrows and tracks scroll by a line and a page, the
// thumb drags, the position stays in its range and the children follow it.
#include "UiTestSupport.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SystemMetrics.h"

namespace uitest {
namespace {

class ScrollViewTest : public UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame.CreateEx(0, u"", u"frame", WS_POPUP | WS_VISIBLE, Rc(100, 100, 300, 200), nullptr, 0));
    ASSERT_TRUE(view.CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE, Rc(0, 0, 200, 100), &frame, 1));
    ASSERT_TRUE(content.CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE, Rc(0, 0, 400, 300), &view, 2));
    host.RunUntilIdle();
  }
  // A point on a bar part, in screen coordinates.
  POINT On(int bar, ui::ScrollView::Part part) {
    RECT w{};
    view.GetWindowRect(&w);
    for (int y = w.top; y < w.bottom; ++y)
      for (int x = w.left; x < w.right; ++x)
        if (view.PartAt(bar, POINT{x, y}) == part) return POINT{x, y};
    ADD_FAILURE() << "no such part";
    return POINT{0, 0};
  }

  ui::Window frame;
  ui::ScrollView view;
  ui::Window content;
};

TEST_F(ScrollViewTest, BarsOnlyWhenTheContentDoesNotFit) {
  const int bar = ui::GetSystemMetrics(SM_CXVSCROLL);
  struct Case {
    SIZE total;
    bool h, v;
  };
  const Case cases[] = {
      {{200, 100}, false, false},  // exactly the client area
      {{150, 300}, false, true},   // taller only: room left for the bar
      {{190, 300}, true, true},    // taller, and too wide once the bar takes its room
      {{400, 90}, true, true},     // wider, and too tall once the bar takes its room
      {{400, 60}, true, false},    // wider only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.total.cx) + "x" + std::to_string(c.total.cy));
    view.SetScrollSizes(ui::MM_TEXT, c.total);
    EXPECT_EQ((view.GetStyle() & WS_HSCROLL) != 0, c.h);
    EXPECT_EQ((view.GetStyle() & WS_VSCROLL) != 0, c.v);
    RECT client{};
    view.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 200 - (c.v ? bar : 0));
    EXPECT_EQ(client.Height(), 100 - (c.h ? bar : 0));
  }
}

TEST_F(ScrollViewTest, ClicksOnTheBarScrollByLineAndPageAndTheChildrenFollow) {
  view.SetScrollSizes(ui::MM_TEXT, SIZE{400, 300}, SIZE{50, 40}, SIZE{10, 7});
  host.RunUntilIdle();
  host.Click(On(ui::SB_VERT, ui::ScrollView::Part::LineDown));
  host.RunUntilIdle();
  EXPECT_EQ(view.GetScrollPosition().y, 7);
  EXPECT_EQ(content.GetRectInParent().top, -7);
  host.Click(On(ui::SB_VERT, ui::ScrollView::Part::PageDown));
  host.RunUntilIdle();
  EXPECT_EQ(view.GetScrollPosition().y, 47);
  host.Click(On(ui::SB_HORZ, ui::ScrollView::Part::PageDown));
  host.RunUntilIdle();
  EXPECT_EQ(view.GetScrollPosition().x, 50);
  EXPECT_EQ(content.GetRectInParent().left, -50);
  host.Click(On(ui::SB_VERT, ui::ScrollView::Part::LineUp));
  host.RunUntilIdle();
  EXPECT_EQ(view.GetScrollPosition().y, 40);
  EXPECT_EQ(content.GetRectInParent().top, -40);
}

TEST_F(ScrollViewTest, DraggingTheThumbScrollsInProportion) {
  view.SetScrollSizes(ui::MM_TEXT, SIZE{400, 300}, SIZE{50, 40}, SIZE{10, 7});
  host.RunUntilIdle();
  const POINT grab = On(ui::SB_HORZ, ui::ScrollView::Part::Thumb);
  host.MouseDown(grab);
  host.MouseMove(POINT{grab.x + 20, grab.y + 30});
  host.RunUntilIdle();
  const int moved = view.GetScrollPosition().x;
  EXPECT_GT(moved, 20);  // the track is shorter than the content
  EXPECT_EQ(view.GetScrollPosition().y, 0);
  EXPECT_EQ(content.GetRectInParent().left, -moved);
  // Past the end of the track: the last position; after the release the
  // mouse moves nothing.
  host.MouseMove(POINT{grab.x + 1000, grab.y});
  host.MouseUp(POINT{grab.x + 1000, grab.y});
  host.RunUntilIdle();
  EXPECT_EQ(view.GetScrollPosition().x, view.GetScrollLimit(ui::SB_HORZ));
  host.MouseMove(POINT{grab.x, grab.y});
  host.RunUntilIdle();
  EXPECT_EQ(view.GetScrollPosition().x, view.GetScrollLimit(ui::SB_HORZ));
}

TEST_F(ScrollViewTest, PositionStaysInItsRange) {
  view.SetScrollSizes(ui::MM_TEXT, SIZE{400, 300});
  const int limitX = view.GetScrollLimit(ui::SB_HORZ), limitY = view.GetScrollLimit(ui::SB_VERT);
  view.ScrollToPosition(POINT{100000, 100000});
  EXPECT_EQ(view.GetScrollPosition().x, limitX);
  EXPECT_EQ(view.GetScrollPosition().y, limitY);
  view.SendMessage(WM_VSCROLL, ui::SB_LINEDOWN);
  EXPECT_EQ(view.GetScrollPosition().y, limitY);
  view.ScrollToPosition(POINT{-5, -5});
  EXPECT_EQ(view.GetScrollPosition().x, 0);
  EXPECT_EQ(view.GetScrollPosition().y, 0);
  // Content that shrinks to fit takes the position back to the origin.
  view.ScrollToPosition(POINT{limitX, limitY});
  view.SetScrollSizes(ui::MM_TEXT, SIZE{100, 50});
  EXPECT_EQ(view.GetScrollPosition().x, 0);
  EXPECT_EQ(view.GetScrollPosition().y, 0);
  EXPECT_EQ(content.GetRectInParent().left, 0);
  EXPECT_EQ(view.GetStyle() & (WS_HSCROLL | WS_VSCROLL), 0u);
}

}  // namespace
}  // namespace uitest
