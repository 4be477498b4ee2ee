// The tree control driven by injected mouse and keyboard input in the
// headless host: selection, expansion, notifications with their causes, and
// a large tree that draws only the rows in view.
#include "../support/PaintedText.h"
#include "UiTestSupport.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/TreeCtrl.h"

namespace uitest {
namespace {

// Logs the tree's notifications as "sel:<cause>:<new text>" and
// "exp:<code>:<text>".
class TreeParent : public ui::Window {
 public:
  std::vector<std::string> notes;
  ui::TreeCtrl* tree = nullptr;

 protected:
  bool OnNotify(const NMHDR* header, intptr_t* result) override {
    auto* n = reinterpret_cast<const ui::TreeNotify*>(header);
    const std::string text = tree && n->itemNew ? tree->GetItemText(n->itemNew).ToUtf8() : "-";
    if (n->hdr.code == ui::TVN_SELCHANGED) notes.push_back("sel:" + std::to_string(n->action) + ":" + text);
    if (n->hdr.code == ui::TVN_ITEMEXPANDED) notes.push_back("exp:" + std::to_string(n->action) + ":" + text);
    *result = 0;
    return true;
  }
};

// Counts the rows it draws.
class CountingTree : public ui::TreeCtrl {
 public:
  int drawn = 0;

 protected:
  void DrawRow(DC* dc, ui::HTREEITEM item, const RECT& row, bool selected) override {
    ++drawn;
    ui::TreeCtrl::DrawRow(dc, item, row, selected);
  }
};

class Tree : public UiTest {
 protected:
  void Make(CountingTree& t) {
    ASSERT_TRUE(parent.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(0, 0, 300, 200), nullptr, 0));
    parent.tree = &t;
    ASSERT_TRUE(t.CreateEx(
        0, u"", u"",
        WS_CHILD | WS_VISIBLE | ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT | ui::TVS_SHOWSELALWAYS,
        Rc(0, 0, 200, 160), &parent, 100));
  }
  // Screen point in the middle of the text of row `row`.
  POINT Row(CountingTree& t, int row, int depth = 0) {
    const int h = t.GetItemHeight();
    return POINT{LONG((depth + 1) * t.GetIndent() + 10), LONG(row * h + h / 2)};
  }
  POINT Button(CountingTree& t, int row) {
    const int h = t.GetItemHeight();
    return POINT{LONG(t.GetIndent() / 2), LONG(row * h + h / 2)};
  }

  TreeParent parent;
};

// A branch opened by a selection from the program moves the rows below it:
// all of them are painted again, not only the selected row's.
TEST_F(Tree, RowsBelowABranchOpenedBySelectingArePaintedAgain) {
  CountingTree t;
  Make(t);
  auto a = t.InsertItem(u"Alpha", nullptr);
  auto first = t.InsertItem(u"First", a);
  t.InsertItem(u"Second", a);
  t.InsertItem(u"Beta", nullptr);
  t.InsertItem(u"Gamma", nullptr);
  t.UpdateWindow();
  auto painted = [&] {
    t.UpdateWindow();
    auto shot = host.Screenshot(t.GetSafeHwnd());
    auto* font = reinterpret_cast<const std::shared_ptr<Font>*>(t.SendMessage(WM_GETFONT));
    return painted::Outline(
        painted::FindTexts(*shot, RECT{0, 0, 200, 160}, *font, {"Alpha", "First", "Second", "Beta", "Gamma"}),
        t.GetIndent());
  };
  EXPECT_EQ(painted(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  t.SelectItem(first);
  EXPECT_EQ(painted(), (std::vector<std::string>{"Alpha", " First", " Second", "Beta", "Gamma"}));
}

TEST_F(Tree, MouseAndKeyboardSelectAndExpandWithTheirCauses) {
  CountingTree t;
  Make(t);
  auto a = t.InsertItem(u"A", nullptr);
  t.InsertItem(u"A1", a);
  auto a2 = t.InsertItem(u"A2", a);
  auto b = t.InsertItem(u"B", nullptr);
  auto b1 = t.InsertItem(u"B1", b);
  t.InsertItem(u"C", nullptr);
  host.RunUntilIdle();
  EXPECT_EQ(t.GetVisibleRowCount(), 3u);

  host.Click(Row(t, 1));     // B
  host.Click(Button(t, 0));  // opens A
  host.RunUntilIdle();
  EXPECT_EQ(t.GetVisibleRowCount(), 5u);
  for (UINT key : {VK_DOWN, VK_UP, VK_UP, VK_LEFT, VK_LEFT, VK_RIGHT, VK_RIGHT, VK_END, VK_HOME}) host.PressKey(key);
  host.RunUntilIdle();
  const std::vector<std::string> want = {
      "sel:1:B",                          // click
      "exp:2:A",                          // button
      "sel:2:C", "sel:2:B",  "sel:2:A2",  // down, up, up
      "sel:2:A", "exp:1:A",               // left: parent, then collapse
      "exp:2:A", "sel:2:A1",              // right: expand, then first child
      "sel:2:C", "sel:2:A",               // end, home
  };
  EXPECT_EQ(parent.notes, want);

  // Selecting from the program opens the parents and says so without a
  // learner's cause; clearing it leaves nothing selected.
  parent.notes.clear();
  EXPECT_FALSE(t.IsExpanded(b));
  t.SelectItem(b1);
  EXPECT_TRUE(t.IsExpanded(b));
  EXPECT_EQ(t.GetSelectedItem(), b1);
  t.SelectItem(nullptr);
  EXPECT_EQ(t.GetSelectedItem(), nullptr);
  EXPECT_EQ(parent.notes, (std::vector<std::string>{"sel:0:B1", "sel:0:-"}));

  // The selected row shows in the highlight colour; a collapsed item's
  // children take no row.
  t.SelectItem(a2);
  t.Expand(b, ui::TVE_COLLAPSE);
  host.RunUntilIdle();
  RECT r;
  ASSERT_TRUE(t.GetItemRect(a2, &r, true));
  auto shot = host.Screenshot(t.GetSafeHwnd());
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(r.left + 1, (r.top + r.bottom) / 2)), ui::GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_FALSE(t.GetItemRect(b1, &r, false));
}

TEST_F(Tree, LargeTreeDrawsOnlyTheRowsInViewAndScrollsToTheSelection) {
  CountingTree t;
  Make(t);
  std::vector<ui::HTREEITEM> items;
  ui::HTREEITEM chapter = nullptr;
  for (int i = 0; i < 20000; ++i) {
    if (i % 100 == 0) chapter = t.InsertItem(WString::Format(u"Chapter %d", i / 100), nullptr);
    items.push_back(t.InsertItem(WString::Format(u"Page %d", i), chapter));
  }
  host.RunUntilIdle();
  const int rowsInView = 160 / t.GetItemHeight() + 1;
  EXPECT_LE(t.drawn, rowsInView);

  t.drawn = 0;
  t.SelectItem(items[15050]);
  host.RunUntilIdle();
  RECT r;
  ASSERT_TRUE(t.GetItemRect(items[15050], &r, false));
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, 160);
  EXPECT_GT(t.drawn, 0);
  EXPECT_LE(t.drawn, rowsInView + 1);

  // The wheel and Page Down move by rows; nothing is drawn twice per paint.
  t.SetFocus();
  const int first = t.GetFirstVisibleRow();
  host.Wheel(-120, POINT{50, 50});
  host.RunUntilIdle();
  EXPECT_EQ(t.GetFirstVisibleRow(), first + 3);
  host.PressKey(VK_NEXT);
  host.RunUntilIdle();
  EXPECT_NE(t.GetSelectedItem(), items[15050]);
  t.DeleteAllItems();
  EXPECT_EQ(t.GetCount(), 0u);
  EXPECT_EQ(t.GetSelectedItem(), nullptr);
}

}  // namespace
}  // namespace uitest
