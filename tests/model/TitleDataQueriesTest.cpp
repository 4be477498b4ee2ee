#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "TreeFixture.h"
#include "actions/Test.h"
#include "objects/ActionItem.h"
#include "platform/text/ManualClock.h"

namespace {

// A content object of a given kind (7: reference list).
struct KindObject : CBaseObject {
  KindObject(CTitleData* t, uint32_t kind) : CBaseObject(t, nullptr, TAG_CWOB, WString()), kind(kind) {}
  uint32_t GetKind() const override { return kind; }
  uint32_t kind;
};

// Chapter C1 (section S1 with pages 4 and 5, page 6), an empty chapter 7,
// page 8 directly under the title, test 9 (page 10, test section 11 with page
// 12, results page 13) and page 14.
constexpr const char* kBook =
    "<t><title id='1'><name>T</name></title>"
    "<chapter id='2' parent='1'><name>C1</name></chapter>"
    "<section id='3' parent='2'><name>S1</name></section>"
    "<page id='4' parent='3'><name>P1</name></page>"
    "<page id='5' parent='3'><name>P2</name></page>"
    "<page id='6' parent='2'><name>P3</name></page>"
    "<chapter id='7' parent='1'><name>Empty</name></chapter>"
    "<page id='8' parent='1'><name>P4</name></page>"
    "<test id='9' parent='1'><name>Quiz</name></test>"
    "<page id='10' parent='9'/>"
    "<testsection id='11' parent='9'><name>Part 1</name></testsection>"
    "<page id='12' parent='11'/>"
    "<testresults id='13' parent='9'/>"
    "<page id='14' parent='1'/></t>";

struct Book : ::testing::Test {
  CTitleData title;
  void SetUp() override {
    ASSERT_TRUE(LoadTree(title, kBook).errors.empty());
    title.GetPageList(nullptr, nullptr, 1, false);
  }
  CPlate* P(int32_t id) { return Find(title, id); }
  CPlate* Go(int32_t target, int32_t from, int32_t runFlags = 0, CBaseObject* object = nullptr,
             const CTitleData* holder = nullptr) {
    CActionItem item;
    item.m_nKind = ACTION_GOTO;
    item.m_nTarget = target;
    item.m_nRunFlags = runFlags;
    item.m_pTargetObject = object;
    return title.FindNavigationTarget(item.Navigation(), P(from), holder);
  }
  int32_t GoId(int32_t target, int32_t from, int32_t runFlags = 0, CBaseObject* object = nullptr,
               const CTitleData* holder = nullptr) {
    CPlate* p = Go(target, from, runFlags, object, holder);
    return p ? p->m_nId : 0;
  }
};

TEST_F(Book, OwnPageListInReadingOrderWithNumbers) {
  EXPECT_EQ(Ids(title.m_pageList), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14}));
  struct Numbers {
    int32_t id, inTitle, inChapter, inSection, first, last;
  } want[] = {
      {1, 8, 3, 3, 1, 8},  // the title counts its scope
      {2, 0, 3, 0, 1, 3},  // C1 holds pages
      {3, 0, 0, 2, 1, 2},  // S1 holds pages
      {4, 1, 1, 1, 0, 0},  {5, 2, 2, 2, 0, 0},  {6, 3, 3, 0, 0, 0},
      {7, 4, 1, 1, 4, 4},                       // an empty chapter takes a number itself
      {8, 5, 2, 2, 0, 0},  {9, 0, 2, 0, 6, 7},  // the test's drawn pages
      {10, 6, 1, 0, 0, 0}, {12, 7, 2, 1, 0, 0}, {14, 8, 3, 3, 0, 0},
  };
  for (const Numbers& n : want) {
    CPlate* p = P(n.id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_nNumInTitle, n.inTitle) << n.id;
    EXPECT_EQ(p->m_nNumInChapter, n.inChapter) << n.id;
    EXPECT_EQ(p->m_nNumInSection, n.inSection) << n.id;
    if (n.first) {
      EXPECT_EQ(p->m_nFirstNumber, n.first) << n.id;
      EXPECT_EQ(p->m_nLastNumber, n.last) << n.id;
    }
  }
}

TEST_F(Book, ListsOfOtherCallersNumberNothing) {
  // Spoil the numbers, then build lists of our own.
  // Containers too: the empty chapter and a chapter holding pages.
  for (int32_t id : {4, 8, 12, 7, 2}) P(id)->m_nNumInTitle = 77;
  P(11)->m_nNumInSection = 55;
  std::vector<CBaseObject*> list;
  EXPECT_EQ(title.GetPageList(nullptr, &list, 1, false), 11);
  EXPECT_EQ(Ids(list), Ids(title.m_pageList));
  for (int32_t id : {4, 8, 12, 7, 2}) EXPECT_EQ(P(id)->m_nNumInTitle, 77) << id;
  EXPECT_EQ(P(11)->m_nNumInSection, 55);
  EXPECT_EQ(P(2)->m_nFirstNumber, -1);
  EXPECT_EQ(P(9)->m_nFirstNumber, -1);

  // Mode 0 walks the test's children, results page included; a chapter as
  // start is listed first when asked.
  std::vector<CBaseObject*> all;
  title.GetPageList(nullptr, &all, 0, false);
  EXPECT_EQ(Ids(all), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  std::vector<CBaseObject*> chapter;
  title.GetPageList(P(2), &chapter, 1, true);
  EXPECT_EQ(Ids(chapter), (std::vector<int32_t>{2, 3, 4, 5, 6}));
  // Appends without emptying.
  title.GetPageList(P(3), &chapter, 1, false);
  EXPECT_EQ(Ids(chapter), (std::vector<int32_t>{2, 3, 4, 5, 6, 4, 5}));
}

TEST_F(Book, NavigationTargets) {
  P(12)->AppendChild(new KindObject(&title, 7));  // a reference list on page 12
  struct Case {
    int32_t target, from, runFlags, want;
  } cases[] = {
      {TARGET_NEXTPAGE, 4, 0, 5},     {TARGET_NEXTPAGE, 6, 0, 7},    // the empty chapter is its own first page
      {TARGET_NEXTPAGE, 8, 0, 10},                                   // a test gives its first drawn page
      {TARGET_NEXTPAGE, 10, 0, 12},   {TARGET_NEXTPAGE, 10, 1, 14},  // made by the executor: passes over the test
      {TARGET_NEXTPAGE, 8, 1, 10},    {TARGET_NEXTPAGE, 14, 0, 0},     {TARGET_PREVPAGE, 8, 0, 7},
      {TARGET_PREVPAGE, 5, 0, 4},     {TARGET_PREVPAGE, 4, 0, 0},      {TARGET_NEXTCHAPTER, 4, 0, 7},
      {TARGET_NEXTCHAPTER, 8, 0, 10}, {TARGET_NEXTCHAPTER, 12, 0, 0},  {TARGET_PREVCHAPTER, 10, 0, 7},
      {TARGET_PREVCHAPTER, 4, 0, 0},  {TARGET_PREVCHAPTER, 8, 0, 0},  // not inside a chapter
      {TARGET_NEXTSECTION, 4, 0, 0},  {TARGET_PREVSECTION, 5, 0, 0},   {TARGET_FIRSTPAGE, 12, 0, 4},
      {TARGET_BACK, 12, 0, 12},       {TARGET_CURRPAGE, 13, 0, 13},  // no list needed
      {TARGET_NEXTREFPAGE, 8, 0, 12}, {TARGET_NEXTREFPAGE, 12, 0, 12}, {TARGET_NEXTREFPAGE, 14, 0, 0},
      {TARGET_URL, 4, 0, 0},          {TARGET_NEXTPAGE, 13, 0, 0},  // the current page is not listed
  };
  for (const Case& c : cases) EXPECT_EQ(GoId(c.target, c.from, c.runFlags), c.want) << c.target << " from " << c.from;

  EXPECT_EQ(GoId(TARGET_CHAPSECTPAGE, 14, 0, P(2)), 4);
  EXPECT_EQ(GoId(TARGET_CUSTOMMSG, 14, 0, P(7)), 7);
  EXPECT_EQ(GoId(TARGET_CHAPSECTPAGE, 14, 0, P(12)->GetChildren()[0]), 0);
  EXPECT_EQ(GoId(TARGET_CHAPSECTPAGE, 14, 0, MinusOnePtr<CBaseObject>()), 0);
  EXPECT_EQ(GoId(TARGET_CHAPSECTPAGE, 14, 0, nullptr), 0);

  // Another holder's list: in the mode-0 list the results page is passed over.
  CTitleData holder;
  title.GetPageList(nullptr, &holder.m_pageList, 0, false);
  EXPECT_EQ(GoId(TARGET_NEXTPAGE, 12, 0, nullptr, &holder), 14);
  holder.m_pageList.clear();
}

TEST_F(Book, NavigationFollowsTheTitleAsItChanges) {
  EXPECT_EQ(GoId(TARGET_NEXTPAGE, 4), 5);
  EXPECT_EQ(GoId(TARGET_PREVPAGE, 6), 5);
  // Page 5 moves to the end of the title and the list is made again.
  CPlate* five = P(5);
  P(3)->RemoveChild(five);
  title.m_pRoot->AppendChild(five);
  title.m_pageList.clear();
  title.GetPageList(nullptr, nullptr, 1, false);
  EXPECT_EQ(GoId(TARGET_NEXTPAGE, 4), 6);
  EXPECT_EQ(GoId(TARGET_PREVPAGE, 6), 4);
  EXPECT_EQ(GoId(TARGET_NEXTPAGE, 14), 5);
  EXPECT_EQ(GoId(TARGET_PREVPAGE, 5), 14);
  // A list emptied without a rebuild lists nothing.
  title.m_pageList.clear();
  EXPECT_EQ(GoId(TARGET_NEXTPAGE, 4), 0);
  EXPECT_EQ(title.PageListPosition(P(4)), CTitleData::kNotListed);
}

// A test's draw puts its pages in its places of the list and changes no
// tree: every plate is found where the list now holds it, or not at all, and
// what is kept over the trees stays.
TEST_F(Book, PlacesFollowATestsDrawsThatChangeNoTree) {
  auto* test = Find<CTest>(title, 9);
  test->m_nRandomCount = 1;
  title.m_pageList.clear();
  title.GetPageList(nullptr, nullptr, 1, false);
  const uint64_t trees = TreeStamp();
  // The draws are seeded by the clock's ticks.
  ManualClock clock(1700000000);
  SetClock(&clock);
  struct Restore {
    ~Restore() { SetClock(nullptr); }
  } restore;
  std::set<int32_t> drawn;
  for (int draw = 0; draw < 40; ++draw) {
    const uint64_t draws = DrawnPagesStamp();
    clock.Advance(uint32_t(draw) * 7 + 1);
    test->Restart(&title);
    EXPECT_EQ(TreeStamp(), trees);
    EXPECT_NE(DrawnPagesStamp(), draws);
    ASSERT_EQ(test->m_pages.size(), 1u);
    drawn.insert(test->m_pages.front()->m_nId);
    const std::vector<CBaseObject*>& list = title.m_pageList;
    for (int32_t id = 2; id <= 14; ++id) {
      const auto it = std::find(list.begin(), list.end(), P(id));
      EXPECT_EQ(title.PageListPosition(P(id)), it == list.end() ? CTitleData::kNotListed : size_t(it - list.begin()))
          << "page " << id << " after draw " << draw;
    }
  }
  EXPECT_EQ(drawn, (std::set<int32_t>{10, 12}));
}

// An object listed twice is found at its first place; a list its holder set
// by hand is searched.
TEST_F(Book, PlacesOfAnObjectListedTwiceAndOfAListSetByHand) {
  title.GetPageList(P(3), nullptr, 1, true);  // section 3 once more at the end
  EXPECT_EQ(Ids(title.m_pageList), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 3, 4, 5}));
  EXPECT_EQ(title.PageListPosition(P(4)), 2u);
  EXPECT_EQ(GoId(TARGET_NEXTPAGE, 5), 6);
  title.m_pageList = {P(8), P(4)};
  EXPECT_EQ(title.PageListPosition(P(4)), 1u);
  EXPECT_EQ(title.PageListPosition(P(5)), CTitleData::kNotListed);
  EXPECT_EQ(GoId(TARGET_PREVPAGE, 4), 8);
}

TEST_F(Book, TrackedPages) {
  std::vector<CBaseObject*> list{P(5)};
  EXPECT_TRUE(IsTrackedPage(P(4), list));
  EXPECT_FALSE(IsTrackedPage(P(5), list));
  EXPECT_FALSE(IsTrackedPage(P(13), list));
  EXPECT_FALSE(IsTrackedPage(nullptr, list));
  EXPECT_TRUE(IsTrackedPage(P(12), list));
  Find<CTest>(title, 9)->m_nRandomCount = 1;
  EXPECT_FALSE(IsTrackedPage(P(12), list));
  EXPECT_FALSE(IsTrackedPage(P(10), list));
}

// Two frames; numbering restarts in each and navigation stays in its frame.
TEST(TreeQueries, FramesAreScopesOfTheirOwn) {
  CTitleData title;
  ASSERT_TRUE(LoadTree(title,
                       "<t><title id='1' framestyle='contentmain'/>"
                       "<frame id='2' parent='1'/><page id='3' parent='2'/><page id='4' parent='2'/>"
                       "<frame id='5' parent='1'/><page id='6' parent='5'/><page id='7' parent='5'/></t>")
                  .errors.empty());
  title.GetPageList(nullptr, nullptr, 1, false);
  EXPECT_EQ(Ids(title.m_pageList), (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Find(title, 4)->m_nNumInTitle, 2);
  EXPECT_EQ(Find(title, 6)->m_nNumInTitle, 1);
  EXPECT_EQ(Find(title, 5)->m_nNumInTitle, 2);

  auto go = [&](int32_t target, int32_t from, CBaseObject* object = nullptr) {
    CActionItem item;
    item.m_nTarget = target;
    item.m_pTargetObject = object;
    CPlate* p = title.FindNavigationTarget(item.Navigation(), Find(title, from));
    return p ? p->m_nId : 0;
  };
  EXPECT_EQ(go(TARGET_NEXTPAGE, 4), 0);
  EXPECT_EQ(go(TARGET_PREVPAGE, 6), 0);
  EXPECT_EQ(go(TARGET_FIRSTPAGE, 7), 6);
  EXPECT_EQ(go(TARGET_CHAPSECTPAGE, 3, Find(title, 7)), 7);
  EXPECT_EQ(go(TARGET_CUSTOMMSG, 3, Find(title, 7)), 0);
  EXPECT_EQ(go(TARGET_CUSTOMMSG, 3, Find(title, 4)), 4);
}

TEST(TreeQueries, ResolvesContainerLinksAfterLoading) {
  CTitleData title;
  ASSERT_TRUE(LoadTree(title,
                       "<t><title id='1'/>"
                       "<assignableunit id='2' parent='1' prereqtype='default'><prereq id='3'/></assignableunit>"
                       "<assignableunit id='3' parent='1' prereqtype='default'/>"
                       "<assignableunit id='4' parent='1' prereqtype='any'>"
                       "<prereq id='2'/><prereq id='5'/><prereq id='99'/><uncheckedprereq id='3'/></assignableunit>"
                       "<page id='5' parent='4'><excluded id='6'/><excluded id='99'/></page>"
                       "<text id='6' parent='4'/></t>")
                  .errors.empty());
  title.ResolveTreeLinks(title.m_pRoot);
  auto* u1 = Find<CAssignableUnit>(title, 2);
  auto* u2 = Find<CAssignableUnit>(title, 3);
  auto* u3 = Find<CAssignableUnit>(title, 4);
  EXPECT_EQ(u1->m_nPrereqType, PREREQ_ALL);
  EXPECT_TRUE(u1->m_prerequisites.empty());
  EXPECT_EQ(u2->m_nPrereqType, PREREQ_ALL);
  EXPECT_EQ(u2->m_prerequisites, std::vector<CAssignableUnit*>{u1});
  EXPECT_EQ(u3->m_nPrereqType, PREREQ_ANY);
  EXPECT_EQ(u3->m_prerequisites, std::vector<CAssignableUnit*>{u1});
  EXPECT_EQ(u3->m_uncheckedPrerequisites, std::vector<CAssignableUnit*>{u2});
  EXPECT_EQ(Ids(Find(title, 5)->m_excluded), std::vector<int32_t>{6});
}

TEST(TreeQueries, ResolveTreeLinksVisitsEveryObjectInTreeOrder) {
  struct Recorder : CBaseObject {
    Recorder(CTitleData* t, std::vector<int32_t>* seen) : CBaseObject(t, nullptr, TAG_CWOB, WString()), seen(seen) {}
    void ResolveReferences(CTitleData* title) override { seen->push_back(m_nId); }
    std::vector<int32_t>* seen;
  };
  CTitleData title;
  std::vector<int32_t> seen;
  title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, u"T");
  CBaseObject* page = new CPlate(&title, nullptr, TAG_PAGE, u"P");
  title.m_pRoot->AppendChild(page);
  auto* a = new Recorder(&title, &seen);
  page->AppendChild(a);
  auto* b = new Recorder(&title, &seen);
  a->AppendChild(b);
  auto* c = new Recorder(&title, &seen);
  title.m_pRoot->AppendChild(c);
  // The tests and their sections are gathered in tree order on the way.
  CBaseObject* test = new CPlate(&title, nullptr, TAG_TEST, u"T");
  title.m_pRoot->AppendChild(test);
  CBaseObject* section = new CPlate(&title, nullptr, TAG_TSEC, u"S");
  test->AppendChild(section);
  CBaseObject* inner = new CPlate(&title, nullptr, TAG_TSEC, u"I");
  section->AppendChild(inner);
  auto* d = new Recorder(&title, &seen);
  inner->AppendChild(d);
  CBaseObject* second = new CPlate(&title, nullptr, TAG_TEST, u"U");
  title.m_pRoot->AppendChild(second);
  std::vector<CBaseObject*> holders;
  title.ResolveTreeLinks(title.m_pRoot, &holders);
  EXPECT_EQ(seen, (std::vector<int32_t>{a->m_nId, b->m_nId, c->m_nId, d->m_nId}));
  EXPECT_EQ(holders, (std::vector<CBaseObject*>{test, section, inner, second}));
  std::vector<CBaseObject*> collected;
  CTitleData::CollectScoreHolders(title.m_pRoot, collected);
  EXPECT_EQ(collected, holders);
}

}  // namespace
