// Frame sets of the framed fixture title with its layout and frame sides
// changed in memory: panes where the layout puts them, frames that claim a
// taken pane or no pane at all, the nested splitter of the banner layouts,
// and the active pane following the frame last used.
#include <gtest/gtest.h>

#include "PageTitleTest.h"
#include "runtime/WndTitle.h"

namespace {

class FrameLayout : public PageTitleTest {
 protected:
  void SetUp() override {
    LoadTitle("frames/", "frames/course.xml");
    root = title.m_pRoot;
    contents = Page(2);
    main = Page(5);
    // A third frame, for the layouts with three.
    extra = new CPlate(&title, root, TAG_FRAM, WString(u"Extra"));
    extra->m_nWidth = 100;
    extra->m_nHeight = 100;
    root->AppendChild(extra);
  }
  void TearDown() override {
    set.reset();
    PageTitleTest::TearDown();
  }
  // Lays the title out with `layout` and the sides of the three frames.
  void Lay(int layout, uint32_t a, uint32_t b, uint32_t c) {
    root->m_nFrameStyle = layout;
    contents->m_nFrameSides = a;
    main->m_nFrameSides = b;
    extra->m_nFrameSides = c;
    set = std::make_unique<CWndTitle>();
    ASSERT_TRUE(set->CreateFrames(&view, root));
  }
  // "frame id:row,column[n]" for each pane in list order.
  std::string Panes() {
    std::string out;
    for (const auto& p : set->Panes()) {
      out += (out.empty() ? "" : " ") + std::to_string(p->frame == extra ? 9 : p->frame->GetId()) + ":" +
             std::to_string(p->row) + "," + std::to_string(p->column) + (p->nested ? "n" : "");
    }
    return out;
  }

  CPlate* root = nullptr;
  CPlate* contents = nullptr;
  CPlate* main = nullptr;
  CPlate* extra = nullptr;
  std::unique_ptr<CWndTitle> set;
};

constexpr uint32_t L = FRAMESIDE_LEFT, R = FRAMESIDE_RIGHT, T = FRAMESIDE_TOP, B = FRAMESIDE_BOTTOM;

TEST_F(FrameLayout, FramesGoWhereTheLayoutSaysAndClaimEachPaneOnce) {
  struct Case {
    const char* name;
    int layout;
    uint32_t a, b, c;
    const char* panes;
  };
  const Case cases[] = {
      {"content and main", 1, L, R, 0, "2:0,0 5:0,1"},
      {"two frames claim the left pane", 1, L, L, R, "2:0,0 9:0,1"},
      {"header and main", 3, T, B, 0, "2:0,0 5:1,0"},
      {"no frame fits the layout", 3, L, R, 0, ""},
      {"four corners, a frame flagged only top gets none", 4, T | L, T, B | R, "2:0,0 9:1,1"},
      // The banner is a page pane only; the container holds left and right.
      {"banner with two below", 2, T | L, L, R, "2:0,0 5:0,0n 9:0,1n"},
      {"banner without the left frame: no container", 2, T, R, 0, "2:0,0"},
      {"left with two beside", 8, L, T, R, "2:0,0 5:0,0n 9:1,0n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(c.layout, c.a, c.b, c.c);
    EXPECT_EQ(Panes(), c.panes);
    // Every pane of the grid has a window, a frame's or an empty one.
    for (int r = 0; r < set->GetRowCount(); ++r)
      for (int col = 0; col < set->GetColumnCount(); ++col) {
        ui::Window* pane = set->GetDlgItem(set->PaneId(r, col));
        ASSERT_NE(pane, nullptr) << r << "," << col;
        EXPECT_EQ(pane->GetRectInParent(), set->GetPaneRect(r, col));
      }
  }
}

TEST_F(FrameLayout, PlacesPanesCentresAndFollowsTheActiveFrame) {
  Lay(1, L, R, 0);
  EXPECT_EQ(set->GetRectInParent(), (RECT{0, 0, 400, 300}));
  EXPECT_EQ(set->PaneOfFrame(main)->GetRectInParent(), (RECT{150, 0, 400, 300}));
  EXPECT_EQ(view.scrollSize, (SIZE{400, 300}));
  // A wider view centres the frame set; a narrower one leaves it at 0.
  set->CenterInView(600, 500);
  EXPECT_EQ(set->GetRectInParent(), (RECT{100, 100, 500, 400}));
  set->CenterInView(300, 200);
  EXPECT_EQ(set->GetRectInParent().left, 0);
  // Thick frames put a bar between the panes.
  root->m_bThickFrame = 1;
  Lay(1, L, R, 0);
  EXPECT_EQ(set->PaneOfFrame(contents)->GetRectInParent().right, 150);
  EXPECT_EQ(set->PaneOfFrame(main)->GetRectInParent().left, 156);

  // The frame that gets the focus becomes the active one; nested panes too.
  EXPECT_EQ(set->GetActivePane(), nullptr);
  set->PaneOfFrame(main)->SetFocus();
  EXPECT_EQ(set->ActivePageWindow(), set->PaneOfFrame(main));
  Lay(2, T, L, R);
  set->PaneOfFrame(extra)->SetFocus();
  int row = -1, column = -1;
  EXPECT_EQ(set->GetActivePane(&row, &column), set->PaneOfFrame(extra));
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(set->GetPaneContainer()->splitter.GetActivePane(), set->PaneOfFrame(extra));
}

}  // namespace
