// Page lists, navigation targets and VAR and RAND expansion on the complete
// fixture title as the loader reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/LoaderHarness.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/ActionItem.h"

namespace {

// Loads the complete title anew for each test, so variables and numbers changed by one test cannot
// reach the next.
class FixtureTitle : public ::testing::Test {
 protected:
  void SetUp() override {
    title.m_strTitleFolder = WString::FromUtf8(TitleFixture(""));
    ASSERT_TRUE(title.Load(WString::FromUtf8(TitleFixture("complete.xml"))));
    // The returned list is not needed here. The call is made for the page list and the page
    // numbers it leaves in the title.
    title.GetPageList(nullptr, nullptr, 1, false);
  }

  // The cast is unchecked, so the id must belong to a plate.
  CPlate* Page(int32_t id) { return static_cast<CPlate*>(title.m_pRoot->FindById(id)); }

  std::string Target(int32_t target, int32_t from, bool runtime = false) {
    CActionItem item;
    item.m_nTarget = target;
    if (runtime) item.m_nRunFlags |= 1;  // made by the runtime for a test
    CPlate* page = title.FindNavigationTarget(item.Navigation(), Page(from));
    return page ? page->m_strName.ToUtf8() : "(none)";
  }

  // Declared before the title, so it is in place before loading and outlives the title.
  LoaderHarness harness;
  CTitleData title;
};

TEST_F(FixtureTitle, PageListInReadingOrderWithNumbers) {
  std::vector<std::string> names;
  // Entries tagged TAG_TRST are passed over, so the names below are not the complete list.
  for (CBaseObject* entry : title.m_pageList)
    if (entry->GetType() != TAG_TRST) names.push_back(entry->m_strName.ToUtf8());
  EXPECT_EQ(names, (std::vector<std::string>{"Welcome", "Hello", "Picture", "Empty Chapter", "Final Test",
                                             "First Question", "Second Question", "Goodbye", "Appendix"}));
  struct Numbers {
    int32_t id, inTitle, inChapter;
  };
  // The empty chapter takes a number of its own.
  for (const Numbers& n :
       {Numbers{12, 1, 1}, Numbers{16, 2, 2}, Numbers{18, 3, 1}, Numbers{20, 4, 1}, Numbers{21, 5, 2}}) {
    SCOPED_TRACE(n.id);
    EXPECT_EQ(Page(n.id)->m_nNumInTitle, n.inTitle);
    EXPECT_EQ(Page(n.id)->m_nNumInChapter, n.inChapter);
  }
}

TEST_F(FixtureTitle, NavigationTargets) {
  struct Case {
    int32_t target;
    int32_t from;
    bool runtime;
    const char* to;
  };
  // Page 12 is the first page and 25 the last, so going beyond either finds nothing. Going back
  // from 16 yields 16 itself, as no page was visited before it.
  const Case cases[] = {
      {TARGET_NEXTPAGE, 12, false, "Picture"},
      {TARGET_NEXTPAGE, 16, false, "Empty Chapter"},  // its first page is itself
      {TARGET_NEXTPAGE, 18, false, "First Question"},
      {TARGET_NEXTPAGE, 20, true, "Goodbye"},  // passes over the rest of the test
      {TARGET_NEXTPAGE, 25, false, "(none)"},
      {TARGET_PREVPAGE, 20, false, "Empty Chapter"},
      {TARGET_PREVPAGE, 12, false, "(none)"},
      {TARGET_NEXTCHAPTER, 12, false, "Empty Chapter"},
      {TARGET_NEXTCHAPTER, 18, false, "First Question"},
      {TARGET_PREVCHAPTER, 21, false, "Empty Chapter"},
      {TARGET_FIRSTPAGE, 23, false, "Hello"},
      {TARGET_BACK, 16, false, "Picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " from " << c.from);
    EXPECT_EQ(Target(c.target, c.from, c.runtime), c.to);
  }
}

TEST_F(FixtureTitle, VariablesAndRandomNumbersExpand) {
  // The current page and chapter variables come from this call, so it must precede the expansions.
  title.UpdatePageVariables(Page(16));
  // RAND(4,4) can only yield 4, which makes the text predictable. An unknown variable stays as
  // written.
  EXPECT_EQ(title.ExpandVarAndRand(WString(u"Hello, VAR(Learner)! RAND(4,4) of VAR(Missing)")).ToUtf8(),
            "Hello, friend! 4 of VAR(Missing)");
  EXPECT_EQ(title
                .ExpandVarAndRand(WString(u"VAR(CurrentPageName) in VAR(CurrentChapterName), "
                                          u"VAR(PageInChapter) of VAR(PagesInChapter)"))
                .ToUtf8(),
            "Picture in Welcome, 2 of 2");
  // The variable's value is its RAND expression until a reset draws it.
  for (int i = 0; i < 20; ++i) {
    // Expanding the variable yields a RAND expression that is then drawn as well. If it were left
    // as text, stoi would throw. Repeating it 20 times gives a draw outside 1 to 6 more chances to
    // show.
    const int n = std::stoi(title.ExpandVarAndRand(WString(u"VAR(Lucky)")).ToUtf8());
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 6);
  }
}

}  // namespace
