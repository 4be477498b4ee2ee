// Tables of contents, table-of-contents menus, progress bars, reference
// lists and test timers on the navigation fixture title as the loader reads
// it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/Test.h"
#include "model/LoaderHarness.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ObjMenu.h"
#include "objects/ObjProgressBar.h"
#include "objects/ObjReferenceList.h"
#include "objects/ObjTOC.h"
#include "objects/ObjTestTimer.h"

namespace {

class NavigationTitle : public ::testing::Test {
 protected:
  void SetUp() override {
    title.m_strTitleFolder = WString::FromUtf8(TitleFixture(""));
    ASSERT_TRUE(title.Load(WString::FromUtf8(TitleFixture("navigation.xml"))));
    ASSERT_TRUE(harness.messages.empty()) << harness.messages.front();
    title.GetPageList(nullptr, nullptr, 1, false);
  }

  template <class T = CBaseObject>
  T* Object(int32_t id) {
    T* object = dynamic_cast<T*>(title.m_pRoot->FindById(id));
    EXPECT_TRUE(object) << id;
    return object;
  }
  CPlate* Page(int32_t id) { return Object<CPlate>(id); }

  // "Name[Sub, Sub[...]], Name" of a list of items.
  static std::string Outline(const MenuItemList& items) {
    std::string text;
    for (const auto& item : items) {
      if (!text.empty()) text += ", ";
      text += item->m_strText.ToUtf8();
      if (!item->m_subItems.empty()) text += "[" + Outline(item->m_subItems) + "]";
    }
    return text;
  }

  struct BarState {
    int32_t step, range, position;
    bool operator==(const BarState&) const = default;
  };
  BarState State(int32_t barId, int32_t position, int32_t pageId) {
    BarState s{-9, -9, position};
    GetProgressBarState(&title, Object<CObjProgressBar>(barId), &s.step, &s.range, &s.position,
                        pageId ? Page(pageId) : nullptr);
    return s;
  }

  LoaderHarness harness;
  CTitleData title;
};

TEST_F(NavigationTitle, TableOfContentsMenusListContainersAndPages) {
  auto* withPages = Object<CObjMenu>(33);
  ASSERT_TRUE(withPages);
  EXPECT_TRUE(withPages->IsTocWithPages(&title));
  MenuItemList items;
  withPages->BuildTocItems(&title, items);
  EXPECT_EQ(Outline(items),
            "Basics[Start[Welcome, Second], Third, Extra[Fourth, Fifth]], "
            "Quiz[Final Test[Question One, Question Two]], Goodbye");
  const CActionItem& leadsTo = items[0]->m_subItems[0]->m_subItems[1]->m_action;
  EXPECT_EQ(leadsTo.m_nKind, ACTION_GOTO);
  EXPECT_EQ(leadsTo.m_nTarget, TARGET_CHAPSECTPAGE);
  EXPECT_EQ(leadsTo.m_pTargetObject, Page(14));

  // Without pages, and with a section excluded (its contents go with it).
  auto* containers = Object<CObjMenu>(34);
  ASSERT_TRUE(containers);
  EXPECT_TRUE(containers->IsTocMenu(&title));
  EXPECT_FALSE(containers->IsTocWithPages(&title));
  EXPECT_EQ(containers->m_excluded.m_pages, std::vector<CBaseObject*>{Page(16)});
  MenuItemList fewer;
  containers->BuildTocItems(&title, fewer);
  EXPECT_EQ(Outline(fewer), "Basics[Start], Quiz[Final Test]");

  // A table-of-contents menu on the title object of an AICC title is a
  // plain menu.
  title.m_nTitleType = TITLETYPE_AICC;
  EXPECT_TRUE(containers->IsTocMenu(&title));
  containers->m_pParent->RemoveChild(containers);
  title.m_pRoot->AppendChild(containers);
  EXPECT_FALSE(containers->IsTocMenu(&title));
}

TEST_F(NavigationTitle, ScopeOfTablesOfContents) {
  auto* toc = Object<CObjTOC>(30);
  ASSERT_TRUE(toc);
  EXPECT_EQ(toc->m_nAppearance, TOCLOOK_INDENTEDLIST);
  EXPECT_EQ(toc->m_bShowPages, 0);
  EXPECT_EQ(toc->GetScopePlate(&title), Page(11));

  struct Case {
    int32_t from;
    ObjectTypeTag scope;
    int32_t covered;
  };
  const Case cases[] = {
      {13, TAG_CHAP, 11}, {13, TAG_SECT, 12}, {15, TAG_SECT, 11},  // stops at the chapter
      {21, TAG_TEST, 20}, {21, TAG_TSEC, 20}, {21, TAG_CHAP, 20},  // a test stops a chapter scope
      {24, TAG_CHAP, 10}, {13, TAG_TITL, 10}, {24, TAG_TITL, 10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetScopePlate(&title, Page(c.from), c.scope, nullptr), Page(c.covered)) << c.from << " " << c.scope;

  // Shown in frames: the frame object when it is one of the title's
  // children.
  title.m_pRoot->m_nFrameStyle = FRAMESTYLE_CONTENTMAIN;
  EXPECT_EQ(GetScopePlate(&title, Page(13), TAG_TITL, Page(19)), Page(19));
  EXPECT_EQ(GetScopePlate(&title, Page(13), TAG_TITL, Page(13)), Page(10));
}

TEST_F(NavigationTitle, PageProgressBars) {
  // Five pages in the chapter; the second is shown.
  EXPECT_EQ(State(31, 0, 14), (BarState{1, 5, 2}));
  EXPECT_EQ(State(32, 0, 14), (BarState{1, 5, 4}));
  EXPECT_EQ(State(31, 0, 13), (BarState{1, 5, 1}));
  // Drawn outside a page: a sample position.
  EXPECT_EQ(State(31, -1, 0), (BarState{1, 5, 3}));
  EXPECT_EQ(State(31, 4, 0), (BarState{1, 5, 0}));
  // The whole title without the excluded section and the results page:
  // Welcome, Second, Third, two questions, Goodbye.
  EXPECT_EQ(State(35, 0, 24), (BarState{1, 6, 6}));
  EXPECT_EQ(State(35, 0, 21), (BarState{1, 6, 4}));
  // A page outside the bar's pages keeps the position it was given.
  EXPECT_EQ(State(35, 2, 17), (BarState{1, 6, 2}));
}

TEST_F(NavigationTitle, CustomAndTimerBars) {
  auto* bar = Object<CObjProgressBar>(37);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->m_nBarFlags, BARFLAG_DEFAULTBAR | BARFLAG_CUSTOM);
  EXPECT_FALSE(bar->IsTimed());
  EXPECT_EQ(State(37, 3, 24), (BarState{1, 10, 7}));
  SetProgressBarVariable(bar, 9);
  EXPECT_EQ(title.FindVariableById(50)->m_strValue, u"9");
  EXPECT_EQ(State(37, -1, 24), (BarState{1, 10, 9}));

  bar->m_pVariable = nullptr;
  bar->m_nBarFlags |= BARFLAG_DRAIN;
  EXPECT_EQ(State(37, 3, 24), (BarState{1, 10, 7}));
  EXPECT_EQ(State(37, -1, 24), (BarState{1, 10, 6}));
  bar->m_nRange = 0;
  EXPECT_EQ(State(37, 3, 24), (BarState{1, 1, 0}));

  bar->m_nBarFlags = BARFLAG_TIMER;
  EXPECT_TRUE(bar->IsTimed());
  EXPECT_EQ(State(37, -1, 24), (BarState{1000, 10000, 6666}));
}

TEST_F(NavigationTitle, ReferenceLists) {
  auto text = [this](int32_t listId) {
    WString out(u"old");
    EXPECT_TRUE(BuildReferenceListText(&title, Object<CObjReferenceList>(listId), out));
    return out.ToUtf8();
  };
  // The section's banner shows on both pages of the section: once, where it
  // was last met.
  const std::string chapter = "Mercator, \"World\", 1569.\r\n\r\nStudio, \"Shared\".\r\n\r\n\"Atlas\".\r\n\r\n";
  EXPECT_EQ(text(41), chapter);
  EXPECT_EQ(text(42), chapter);
  // Scope section on a page directly in the chapter lists nothing.
  EXPECT_EQ(text(44), "");

  auto* list = Object<CObjReferenceList>(41);
  list->m_nScope = TAG_PAGE;
  Object(40)->m_nLastUpdated = 500;
  Object(45)->m_nLastUpdated = 700;
  Object(43)->m_nLastUpdated = 900;
  WString out;
  uint32_t latest = 1;
  BuildReferenceListText(&title, list, out, nullptr, nullptr, &latest);
  EXPECT_EQ(out.ToUtf8(), "Studio, \"Shared\".\r\n\r\nMercator, \"World\", 1569.\r\n\r\n");
  EXPECT_EQ(latest, 700u);

  list->m_nScope = TAG_TITL;
  BuildReferenceListText(&title, list, out, nullptr, nullptr, &latest);
  EXPECT_EQ(out.ToUtf8(), "Studio, \"Shared\".\r\n\r\nMercator, \"World\", 1569.\r\n\r\n\"Atlas\".\r\n\r\n");
  EXPECT_EQ(latest, 900u);
}

TEST_F(NavigationTitle, TestTimerOfTheTest) {
  auto* timer = Object<CObjTestTimer>(36);
  auto* test = Object<CTest>(20);
  ASSERT_TRUE(timer && test);
  EXPECT_EQ(test->m_pTestTimer, timer);
  EXPECT_EQ(timer->m_pTimerVariable, title.FindVariableById(51));
  EXPECT_TRUE(timer->IsTimed());
  // Restarting the test arms its timer: counting up from 0, paused by its
  // variable.
  timer->m_nCurrentTime = 42;
  test->Restart(&title);
  EXPECT_EQ(timer->m_nCurrentTime, 0);
  EXPECT_EQ(timer->m_bPaused, 1);
  EXPECT_FALSE(timer->Tick());
  EXPECT_EQ(timer->FormatTime(), u"00:00");
}

}  // namespace

TEST_F(NavigationTitle, PageProgressBarsFollowChangesToTheTitle) {
  EXPECT_EQ(State(31, 0, 14), (BarState{1, 5, 2}));
  // A page added before the shown one, then one taken out again: the counts
  // of the same bar follow at once.
  auto* added = new CPlate(&title, nullptr, TAG_PAGE, u"Added");
  Page(12)->InsertChild(0, added);
  EXPECT_EQ(State(31, 0, 14), (BarState{1, 6, 3}));
  EXPECT_EQ(State(31, 0, 17), (BarState{1, 6, 5}));
  Page(12)->RemoveChild(added);
  delete added;
  EXPECT_EQ(State(31, 0, 14), (BarState{1, 5, 2}));
  // A section moved to another chapter leaves this chapter's count.
  auto* extra = Page(16);
  Page(11)->RemoveChild(extra);
  Page(19)->AppendChild(extra);
  EXPECT_EQ(State(31, 0, 14), (BarState{1, 3, 2}));
}
