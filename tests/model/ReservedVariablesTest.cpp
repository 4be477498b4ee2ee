/*
 * Checks how a title gets its built-in, score and page variables, and how VAR and RAND expressions
 * in text are expanded. Tests build a small title from XML with LoadTree, put stored variables
 * straight into m_variables, then call CreateReservedVariables and look at what was added, kept,
 * renamed or dropped. The page tests go on to GetPageList, which fills the title's page list and
 * numbers, and then UpdatePageVariables, which writes them into the variables. That order matters:
 * the variables must exist and the pages must be numbered before a page is shown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TreeFixture.h"
#include "model/ReservedVariables.h"
#include "model/Variable.h"
#include "platform/sys/StringTable.h"
#include "platform/text/ManualClock.h"

namespace {

// Date texts in these tests are those of the C locale.
const bool kCLocale = [] { return setenv("LC_ALL", "C", 1) == 0; }();

// Appends to m_variables directly, past the matching that AddVariable does, so a test can set up
// duplicates, stale entries and odd flags as a stored title might hold them. An id of 0 keeps the
// one the constructor gave. The order of calls is the order in the list, which the expansion test
// depends on.
CVariable* AddStored(CTitleData& title, const char16_t* name, const char16_t* value, uint32_t flags,
                     int32_t reference = 0, int32_t id = 0) {
  auto* v = new CVariable(&title, name, value, flags, reference);
  if (id) v->m_nId = id;
  title.m_variables.push_back(v);
  return v;
}

// The built-in variables are compared with ReservedVariableTable row by row, so a new row is
// covered without a change here. The fixed list of ids and names further down guards the table
// itself against a changed id or name.
TEST(ReservedVariables, EveryTitleHasTheBuiltInVariables) {
  CTitleData title;
  ASSERT_TRUE(LoadTree(title, "<t><title id='5'/></t>").errors.empty());
  title.m_bLoading = 1;
  title.CreateReservedVariables(1);
  title.m_bLoading = 0;
  for (const ReservedVariableInfo& info : ReservedVariableTable()) {
    CVariable* v = title.FindVariableById(info.id);
    ASSERT_NE(v, nullptr) << info.id;
    EXPECT_EQ(v->m_strName, LoadResString(info.nameStringId));
    EXPECT_EQ(v->m_dwFlags, info.flags) << info.id;
    // Only the page variables refer to the title object, here id 5; the others hold 0.
    // PageInTitle, -258, lies in the range and gives 5, while CurrentDate, -264, lies just below
    // it and gives 0.
    EXPECT_EQ(v->m_nReferenceId, info.id >= RVID_CURRENT_PAGE_NAME && info.id <= RVID_PAGE_IN_SECTION ? 5 : 0);
    EXPECT_TRUE(v->m_strValue.IsEmpty());
  }
  struct Named {
    int32_t id;
    const char16_t* name;
  } names[] = {{-254, u"PageInSection"},  {-258, u"PageInTitle"},           {-263, u"CurrentPageName"},
               {-264, u"CurrentDate"},    {-266, u"ElapsedTime"},           {-268, u"BrowserType"},
               {-285, u"AICC_Lesson_ID"}, {-287, u"AICC_Student_Language"}, {-286, u"CMI_Completion_Status"},
               {-1000, u"PublishDate"}};
  for (const Named& n : names) EXPECT_EQ(title.FindVariableById(n.id)->m_strName, n.name);
  EXPECT_EQ(title.FindVariableByName(u"CurrentDate")->m_dwFlags, VARF_RESERVED | VARF_CURRDATETIME | VARF_READONLY);

  // Made again after the load, nothing is duplicated.
  const size_t count = title.m_variables.size();
  title.CreateReservedVariables(0);
  EXPECT_EQ(title.m_variables.size(), count);
}

// A stored variable that already has a built-in name stops the built-in one from being made.
// CurrentDate is stored with id 40, so a lookup by the reserved id finds nothing and
// VAR(CurrentDate) gives the user's text. PublishDate is stored under its own reserved id and
// stays the same object with its value.
TEST(ReservedVariables, AUserVariableKeepsABuiltInName) {
  CTitleData title;
  ASSERT_TRUE(LoadTree(title, "<t><title id='1'/></t>").errors.empty());
  AddStored(title, u"CurrentDate", u"mine", 0, 0, 40);
  auto* publish = AddStored(title, u"PublishDate", u"2024", VARF_RESERVED | VARF_PUBLISHDATE, 0, RVID_PUBLISH_DATE);
  title.CreateReservedVariables(0);
  EXPECT_EQ(title.FindVariableById(RVID_CURRENT_DATE), nullptr);
  EXPECT_EQ(title.FindVariableByName(u"PublishDate"), publish);
  EXPECT_EQ(publish->m_strValue, u"2024");
  EXPECT_EQ(title.ExpandVarAndRand(u"[VAR(CurrentDate)]"), u"[mine]");
}

// A score's name joins the names from the test down to the section with underscores, turns spaces
// and dots into underscores and ends in _Score. Section 5 thus gives Quiz, Part_1, a_b, Score. A
// survey gets no score of its own, but a section inside it does, with the survey's name in front.
TEST(ReservedVariables, ScoreVariablesOfTestsAndSections) {
  CTitleData title;
  ASSERT_TRUE(LoadTree(title,
                       "<t><title id='1'/><chapter id='2' parent='1'><name>Ch</name></chapter>"
                       "<test id='3' parent='2'><name>Quiz</name></test>"
                       "<testsection id='4' parent='3'><name>Part 1</name></testsection>"
                       "<testsection id='5' parent='4'><name>a.b</name></testsection>"
                       "<survey id='6' parent='1'><name>Poll</name></survey>"
                       "<testsection id='7' parent='6'><name>S</name></testsection></t>")
                  .errors.empty());
  // A stored score of section 4 under an old name is renamed, not duplicated.
  CVariable* old = AddStored(title, u"Old_Score", u"40", VARF_RESERVED | VARF_AUTOMATIC | VARF_AUTOSCORE, 4);
  title.CreateReservedVariables(0);
  struct Case {
    const char16_t* name;
    int32_t reference;
  } cases[] = {{u"Quiz_Score", 3}, {u"Quiz_Part_1_Score", 4}, {u"Quiz_Part_1_a_b_Score", 5}, {u"Poll_S_Score", 7}};
  for (const Case& c : cases) {
    CVariable* v = title.FindVariableByName(c.name);
    ASSERT_NE(v, nullptr) << WString(c.name).ToUtf8();
    EXPECT_EQ(v->m_nReferenceId, c.reference);
    EXPECT_EQ(v->m_dwFlags, VARF_RESERVED | VARF_AUTOMATIC | VARF_AUTOSCORE);
  }
  // The same object must come back under the new name: it was recognised by its reference id 4,
  // not by its name, so the learner's 40 survives. A score made fresh starts at 0 instead.
  EXPECT_EQ(title.FindVariableByName(u"Quiz_Part_1_Score"), old);
  EXPECT_EQ(old->m_strValue, u"40");
  EXPECT_EQ(title.FindVariableByName(u"Quiz_Score")->m_strValue, u"0");
  EXPECT_EQ(title.FindVariableByName(u"Poll_Score"), nullptr);
  // A user variable with a score's name blocks it.
  CTitleData other;
  ASSERT_TRUE(LoadTree(other, "<t><title id='1'/><test id='2' parent='1'><name>T</name></test></t>").errors.empty());
  CVariable* user = AddStored(other, u"t_score", u"x", 0);
  other.CreateReservedVariables(0);
  // FindVariableByName ignores case, so T_Score finds the user's t_score. Its flags staying 0
  // shows that it was not turned into a score variable.
  EXPECT_EQ(other.FindVariableByName(u"T_Score"), user);
  EXPECT_EQ(user->m_dwFlags, 0u);
}

// The same rules as for a few variables, on long lists: 40 tests with ids 100 to 139 and 100
// unrelated variables. Test number t has id 100 + t, so the stored score with reference 109
// belongs to T9 and must become T9_Score.
TEST(ReservedVariables, ScoreVariablesAmongManyVariablesAndTests) {
  CTitleData title;
  std::string xml = "<t><title id='1'/>";
  for (int t = 0; t < 40; ++t)
    xml += "<test id='" + std::to_string(100 + t) + "' parent='1'><name>T" + std::to_string(t) + "</name></test>";
  xml += "<test id='200' parent='1'><name>Dup</name></test><test id='201' parent='1'><name>dup</name></test></t>";
  ASSERT_TRUE(LoadTree(title, xml.c_str()).errors.empty());
  for (int v = 0; v < 100; ++v) AddStored(title, WString::Format(u"V%d", v).c_str(), u"", 0);
  CVariable* user = AddStored(title, u"t7_SCORE", u"mine", 0);
  CVariable* old = AddStored(title, u"Old_Score", u"40", VARF_RESERVED | VARF_AUTOMATIC | VARF_AUTOSCORE, 109);
  CVariable* accented = AddStored(title, u"\u00C9t\u00E9", u"", 0);
  title.CreateReservedVariables(0);

  for (int t = 0; t < 40; ++t) {
    const WString name = WString::Format(u"T%d_Score", t);
    CVariable* v = title.FindVariableByName(name);
    ASSERT_NE(v, nullptr) << t;
    if (t == 7) {
      // A user variable of that name in other case blocks the score.
      EXPECT_EQ(v, user);
      continue;
    }
    EXPECT_EQ(v->m_nReferenceId, 100 + t);
    EXPECT_EQ(v->m_strName, name);
    // Checked in both directions: the stored score is used for T9 and for no other test.
    EXPECT_EQ(v == old, t == 9) << t;
  }
  EXPECT_EQ(old->m_strValue, u"40");
  EXPECT_EQ(user->m_dwFlags, 0u);
  EXPECT_EQ(accented->m_strName, u"\u00C9t\u00E9");
  // Two tests whose names differ in case each get a score variable.
  std::vector<int32_t> dup;
  // The list is walked by hand because a lookup by name returns one variable and could not show
  // that both exist. The reference ids come out in the order of the tests in the tree.
  for (CVariable* v : title.m_variables)
    if (v->m_strName.EqualsNoCase(u"Dup_Score")) dup.push_back(v->m_nReferenceId);
  EXPECT_EQ(dup, (std::vector<int32_t>{200, 201}));
  // Made again, nothing is duplicated.
  const size_t count = title.m_variables.size();
  title.CreateReservedVariables(0);
  EXPECT_EQ(title.m_variables.size(), count);
}

// Holds a variable and forgets it when told that it was removed.
struct Holder : CBaseObject {
  Holder(CTitleData* t, CVariable* v) : CBaseObject(t, nullptr, TAG_CWOB, WString()), held(v) {}
  void DropReferences(const RemovedObjectSet& removed) override {
    // Compares addresses and does not look into the removed objects. The base class is called
    // afterwards so that it can drop its own references too.
    if (removed.count(held)) held = nullptr;
    CBaseObject::DropReferences(removed);
  }
  uint32_t GetKind() const override { return 15; }  // a progress bar
  CVariable* held;
};

// An automatic variable stays only while the object it refers to exists and is of the kind its
// flags name. Here orphan points at the absent id 99, and wrong is a question variable pointing at
// a radio group. The autonumber variable goes as well, while loose, which names no kind of object,
// stays.
TEST(ReservedVariables, StaleVariablesGoAfterLoadingAndObjectsForgetThem) {
  CTitleData title;
  ASSERT_TRUE(LoadTree(title,
                       "<t><title id='1'/><page id='2' parent='1'/><radiogroup id='3' parent='2'/>"
                       "<objquestion id='4' parent='2'/><test id='5' parent='1'/></t>")
                  .errors.empty());
  const uint32_t A = VARF_RESERVED | VARF_AUTOMATIC;
  CVariable* orphan = AddStored(title, u"orphan", u"", A | VARF_FORM, 99);
  AddStored(title, u"wrong", u"", A | VARF_QUESTION, 3);
  AddStored(title, u"num", u"", VARF_AUTONUMBER);
  CVariable* form = AddStored(title, u"form", u"", A | VARF_FORM | VARF_PERSIST | 0x4, 3);
  CVariable* question = AddStored(title, u"question", u"", A | VARF_QUESTION, 4);
  CVariable* bar = AddStored(title, u"bar", u"", A | VARF_PROGRESSBAR, 0);
  CVariable* loose = AddStored(title, u"loose", u"", A, 0);
  CVariable* user = AddStored(title, u"user", u"1", VARF_PERSIST);
  user->m_dwState |= VARSTATE_CHANGED;
  auto* holder = new Holder(&title, orphan);
  title.m_pRoot->GetChildren()[0]->AppendChild(holder);
  // The bar's reference could not be given when it was stored, since the id of its object is known
  // only once the holder exists. Left at 0 it would refer to no object.
  bar->m_nReferenceId = holder->GetId();
  // A second holder, nested in the first, keeps a variable that survives. It shows that only
  // pointers to removed variables are cleared.
  auto* keeper = new Holder(&title, form);
  holder->AppendChild(keeper);

  title.CreateReservedVariables(0);
  // By name: the freed variables' addresses may be taken by new ones.
  for (const char* gone : {"orphan", "wrong", "num"})
    EXPECT_EQ(title.FindVariableByName(WString::FromUtf8(gone)), nullptr) << gone;
  EXPECT_EQ(holder->held, nullptr);
  EXPECT_EQ(keeper->held, form);
  // The 0x4 bit stored with this variable is not in 0x15000000: flags of a variable that fits its
  // object are set anew, not kept as stored.
  EXPECT_EQ(form->m_dwFlags, 0x15000000u);
  EXPECT_EQ(question->m_dwFlags, 0x19000000u);
  EXPECT_EQ(bar->m_dwFlags, 0x11000040u);
  EXPECT_EQ(loose->m_dwFlags, A);
  EXPECT_EQ(title.FindVariableByName(u"user"), user);
  // The changed mark set above is cleared by the call, even on a user variable that is otherwise
  // left alone.
  EXPECT_FALSE(user->IsChanged());
}

// AddVariable returns an existing reserved variable when the name or the id matches, null when a
// user variable has the name, and otherwise a new one. The reference id must agree for a match by
// name: Attempts with reference 44 is not the stored one with 0.
TEST(ReservedVariables, AddVariableMatchesByNameScoreOrId) {
  CTitleData title;
  CVariable* reserved = AddStored(title, u"Attempts", u"0", VARF_RESERVED, 0, 12);
  CVariable* user = AddStored(title, u"Plain", u"", 0);
  EXPECT_EQ(title.AddVariable(u"attempts", u"5", VARF_RESERVED, 0, 0), reserved);
  EXPECT_EQ(title.AddVariable(u"plain", u"5", VARF_RESERVED, 0, 0), nullptr);
  EXPECT_EQ(title.AddVariable(u"Other", u"", VARF_RESERVED, 0, 12), reserved);
  // A name match with another reference id goes on and makes a new one.
  CVariable* made = title.AddVariable(u"Attempts", u"7", VARF_RESERVED, 44, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, reserved);
  EXPECT_EQ(made->m_strValue, u"7");
  EXPECT_EQ(made->m_nReferenceId, 44);
  CVariable* withId = title.AddVariable(u"New", u"", VARF_RESERVED, 0, -500);
  EXPECT_EQ(withId->m_nId, -500);
  // Two stored variables plus made and withId; the calls that matched or were refused added
  // nothing.
  EXPECT_EQ(title.m_variables.size(), 4u);
  (void)user;

  // Names compare without regard to case, letters beyond ASCII too; other
  // characters whose codes differ by the case bit stay different.
  AddStored(title, u"Ärger", u"", 0);
  AddStored(title, u"a@b", u"", 0);
  EXPECT_EQ(title.AddVariable(u"äRGER", u"", VARF_RESERVED, 0, 0), nullptr);
  // The characters @ and ` are 0x40 and 0x60, apart by 0x20 just as A and a are. Folding case by
  // that bit alone would take a`b for a@b and return null here.
  EXPECT_NE(title.AddVariable(u"a`b", u"", VARF_RESERVED, 0, 0), nullptr);
  EXPECT_EQ(title.AddVariable(u"A@B", u"", VARF_RESERVED, 0, 0), nullptr);
}

struct PageVariables : ::testing::Test {
  CTitleData title;
  // 86400 seconds is one day after the start of 1970, which gives the January 2, 1970 expected for
  // CurrentDate.
  ManualClock clock{86400};
  void SetUp() override {
    SetClock(&clock);
    ASSERT_TRUE(LoadTree(title,
                         "<t><title id='1'><name>T</name></title>"
                         "<chapter id='2' parent='1'><name>C1</name></chapter>"
                         "<section id='3' parent='2'><name>S1</name></section>"
                         "<page id='4' parent='3'><name>P1</name></page>"
                         "<page id='5' parent='3'><name>P2</name></page>"
                         "<page id='6' parent='2'><name>P3</name></page>"
                         "<page id='8' parent='1'><name>P4</name></page>"
                         "<test id='9' parent='1'><name>Quiz</name></test>"
                         "<page id='10' parent='9'><name>Q1</name></page></t>")
                    .errors.empty());
    title.CreateReservedVariables(1);
    // With no list passed, the pages go into the title's own list and are numbered.
    // UpdatePageVariables needs those numbers.
    title.GetPageList(nullptr, nullptr, 1, false);
  }
  // The clock is a member of the fixture, so it must be unset before the fixture is destroyed, or
  // later code would read a dead object.
  void TearDown() override { SetClock(nullptr); }
  // Goes down from the highest id, so index 0 is PageInSection and index 9 the page name. Indexes
  // 0 to 5 are pairs of position and count for section, chapter and title; 6 to 9 are the names of
  // title, chapter, section and page.
  std::vector<std::u16string> Values() {
    std::vector<std::u16string> out;
    for (int32_t id = RVID_PAGE_IN_SECTION; id >= RVID_CURRENT_PAGE_NAME; --id)
      out.push_back(title.FindVariableById(id)->m_strValue.str());
    return out;
  }
};

TEST_F(PageVariables, NumbersAndNamesOfThePageShown) {
  title.UpdatePageVariables(Find(title, 5));
  // Page 5 is second of 2 in S1 (pages 4, 5), second of 3 in C1 (4, 5, 6) and second of 5 in the
  // title (4, 5, 6, 8, 10).
  EXPECT_EQ(Values(), (std::vector<std::u16string>{u"2", u"2", u"2", u"3", u"2", u"5", u"T", u"C1", u"S1", u"P2"}));
  EXPECT_TRUE(title.FindVariableById(RVID_PAGE_IN_TITLE)->m_aFrames.empty());
  EXPECT_EQ(title.FindVariableById(RVID_AICC_LESSON_ID)->m_strValue, u"A001");
  EXPECT_EQ(title.FindVariableById(RVID_CURRENT_DATE)->m_strValue, u"January 2, 1970");

  // A page directly under the title has no chapter and no section.
  title.UpdatePageVariables(Find(title, 8));
  const auto v = Values();
  EXPECT_EQ(v[1], u"0");
  EXPECT_EQ(v[3], u"0");
  // Index 4 is the position in the title: pages 4, 5 and 6 come before page 8, so it is fourth.
  EXPECT_EQ(v[4], u"4");
  EXPECT_EQ(v[7], u"");
  EXPECT_EQ(v[8], u"");
  EXPECT_EQ(v[9], u"P4");

  // In a test that draws at random the section numbers are 0.
  Find<CTest>(title, 9)->m_nRandomCount = 1;
  title.UpdatePageVariables(Find(title, 10));
  EXPECT_EQ(Values()[0], u"0");
  EXPECT_EQ(Values()[1], u"0");
  // For a page in a test, the test's name stands where the chapter's name would be.
  EXPECT_EQ(Values()[7], u"Quiz");
}

TEST(PageVariablesInFrames, KeepOneValuePerFrameAndUnit) {
  CTitleData title;
  ASSERT_TRUE(LoadTree(title,
                       "<t><title id='1' framestyle='contentmain'/>"
                       "<frame id='2' parent='1'/><page id='3' parent='2'><name>A</name></page>"
                       "<frame id='4' parent='1'/><page id='5' parent='4'><name>B</name></page>"
                       "<assignableunit id='6' parent='1'><systemid>U9</systemid></assignableunit>"
                       "<page id='7' parent='6'/></t>")
                  .errors.empty());
  title.CreateReservedVariables(1);
  title.GetPageList(nullptr, nullptr, 1, false);
  title.UpdatePageVariables(Find(title, 3));
  title.UpdatePageVariables(Find(title, 5));
  title.UpdatePageVariables(Find(title, 3));
  CVariable* name = title.FindVariableById(RVID_CURRENT_PAGE_NAME);
  // m_aFrames and m_astrFrameValues run in parallel. Page 3 is shown twice, yet its frame has one
  // entry: the second update writes to the slot already there. m_strValue holds the latest value
  // of any frame, here A again.
  EXPECT_EQ(name->m_aFrames, (std::vector<CBaseObject*>{Find(title, 2), Find(title, 4)}));
  EXPECT_EQ(name->m_astrFrameValues, (WStringArray{u"A", u"B"}));
  EXPECT_EQ(name->m_strValue, u"A");

  // Modify reads the value of the frame the action runs in.
  CVariable copy(&title);
  // Page 5 lies in frame 4, so B is read although m_strValue is A at this point.
  copy.Modify(MODVAR_SET, name, Find(title, 5), WString());
  EXPECT_EQ(copy.m_strValue, u"B");

  title.UpdatePageVariables(Find(title, 7));
  EXPECT_EQ(title.FindVariableById(RVID_AICC_LESSON_ID)->m_strValue, u"U9");
  // Page 7 is in an assignable unit outside both frames and adds a third entry beside theirs.
  EXPECT_EQ(name->m_aFrames.size(), 3u);
}

// Variables are replaced in the order of the list, one pass, and RAND is worked out after them. So
// early, stored before late, has its inner VAR expanded, while back comes after Score and keeps
// its text. RAND expressions go on only while they follow each other directly or after a space;
// other text between them ends it, as in the case with y.
TEST(Expansion, VarAndRand) {
  CTitleData title;
  AddStored(title, u"Score", u"80", 0);
  AddStored(title, u"lo", u"1", 0);
  AddStored(title, u"hi", u"3", 0);
  AddStored(title, u"r", u"RAND(5,5)", 0);
  AddStored(title, u"early", u"<VAR(late)>", 0);
  AddStored(title, u"late", u"L", 0);
  AddStored(title, u"back", u"<VAR(Score)>", 0);
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"You scored VAR(Score)%", u"You scored 80%"},
      {u"VAR(score)", u"VAR(score)"},  // names are matched with their case
      {u"VAR(missing) VAR(Score)", u"VAR(missing) 80"},
      {u"VAR(early)", u"<L>"},          // later variables expand a value
      {u"VAR(back)", u"<VAR(Score)>"},  // earlier ones do not
      {u"VAR(r)", u"5"},
      {u"RAND(VAR(lo),VAR(lo))", u"1"},
      {u"x RAND(1,1) y RAND(2,2)", u"x 1 y RAND(2,2)"},
      {u"RAND(1,1)RAND(2,2)", u"12"},
      {u"RAND(1,1) RAND(2,2)", u"1 2"},
      {u"RAND(1,1) RAND(2)", u"1 RAND(2)"},
      {u"no expressions (here)", u"no expressions (here)"},
      {u"RAND()", u"RAND()"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(title.ExpandVarAndRand(c.in), c.out) << WString(c.in).ToUtf8();

  // A fixed seed makes the draws the same in each run.
  VariableRandom().Seed(5);
  for (int i = 0; i < 20; ++i) {
    const WString twice = title.ExpandVarAndRand(u"RAND(1,6)-RAND(1,6)");
    const int dash = twice.Find(u'-');
    ASSERT_GT(dash, 0);
    // Two RAND expressions with the same text share one draw, so both sides of the dash must be
    // equal. This holds even though the dash would stop a different second expression.
    EXPECT_EQ(twice.Left(dash), twice.Mid(dash + 1));
    // The variables give RAND(1, 3), which also shows that a space after the comma is accepted and
    // that both bounds are within the range.
    const int n = std::stoi(title.ExpandVarAndRand(u"RAND(VAR(lo), VAR(hi))").ToUtf8());
    EXPECT_TRUE(n >= 1 && n <= 3) << n;
  }
}

}  // namespace
