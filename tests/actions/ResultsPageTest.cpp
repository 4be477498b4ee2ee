// The results page of a test: status, score and name texts, one question
// group per question (per choice for questions graded per choice) stacked
// between header and footer groups, the include filters and the numbers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/RichTextMeasurer.h"
#include "actions/Test.h"
#include "actions/TestResults.h"
#include "actions/TestResultsQuestionGroup.h"
#include "model/AppCommon.h"
#include "model/Variable.h"
#include "objects/ObjGroup.h"
#include "objects/ObjText.h"
#include "objects/QuestionObject.h"

namespace {

// Texts are "{\rtf1 <text>}"; a text needs 20 units of height for every ten
// characters (at least 20).
class FixedMeasurer : public IRichTextMeasurer {
 public:
  std::string MeasureRtfText(const std::string& rtf, const WString* text, RECT& rect, const LOGFONTW& font) override {
    const std::string words = text ? text->ToUtf8() : Words(rtf);
    const int lines = std::max<int>(1, (int(words.size()) + 9) / 10);
    rect.bottom = std::max<LONG>(rect.bottom, rect.top + 20 * lines);
    widths.push_back(rect.right - rect.left);
    fontHeights.push_back(font.lfHeight);
    return "{\\rtf1 " + words + "}";
  }
  static std::string Words(const std::string& rtf) {
    const std::string head = "{\\rtf1 ";
    if (rtf.rfind(head, 0) != 0 || rtf.size() < head.size() + 1) return std::string();
    return rtf.substr(head.size(), rtf.size() - head.size() - 1);
  }
  std::vector<LONG> widths;
  std::vector<LONG> fontHeights;
};

std::string TextOf(const CBaseObject* object) {
  auto* text = dynamic_cast<const CObjText*>(object);
  return text ? FixedMeasurer::Words(std::string(text->m_strText.GetBytes(), size_t(text->m_strText.GetLength())))
              : std::string("?");
}

class ResultsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRichTextMeasurer(&measurer_);
    app_.m_strStudentName = u"Ada";
    title_.m_pRoot = new CPlate(&title_, nullptr, TAG_TITL, u"t");
    test_ = new CTest(&title_, nullptr, u"Quiz");
    title_.m_pRoot->AppendChild(test_);
    results_ = new CTestResults(&title_, nullptr, u"Results");
    results_->m_nWidth = 300;
    results_->m_nHeight = 100;
    test_->AppendChild(results_);

    // Header: score, name and the three status texts; footer anchored 30
    // units above the page's bottom edge.
    auto* header = new CObjGroup(&title_);
    header->m_nGroupFlags = GROUPFLAG_HEADER;
    results_->AppendChild(header);
    score_ = AddText(header, 10, 0, 100, 20, "score");
    name_ = AddText(header, 10, 20, 100, 20, "name");
    pass_ = AddText(header, 150, 0, 50, 20, "pass");
    fail_ = AddText(header, 150, 0, 50, 20, "fail");
    notGraded_ = AddText(header, 150, 0, 50, 20, "n/a");
    results_->m_pScore = score_;
    results_->m_pStudentName = name_;
    results_->m_pStatusPass = pass_;
    results_->m_pStatusFail = fail_;
    results_->m_pStatusNotGraded = notGraded_;
    footer_ = new CObjGroup(&title_);
    footer_->m_nGroupFlags = GROUPFLAG_FOOTER;
    CObjText* ok = AddText(footer_, 0, 30, 80, 30, "OK");
    ok->m_nObjectFlags |= CWFLAG_POSFROMBOTTOM;
  }
  void TearDown() override {
    if (!footer_->m_pParent) delete footer_;
    title_.Clear();
    SetRichTextMeasurer(nullptr);
  }

  CObjText* AddText(CBaseObject* parent, int32_t x, int32_t y, int32_t w, int32_t h, const std::string& words) {
    auto* text = new CObjText(&title_);
    text->m_nX = x;
    text->m_nY = y;
    text->m_nWidth = w;
    text->m_nHeight = h;
    text->m_strText = CUString(("{\\rtf1 " + words + "}").c_str());
    parent->AppendChild(text);
    return text;
  }
  // A fill-in-the-blank question (correct answer "yes") on a page of its
  // own, with its answer.
  CObjQuestion* AddQuestion(const char16_t* answer, int32_t type = QTYPE_FILLBLANK) {
    auto* page = new CPlate(&title_, nullptr, TAG_PAGE, u"p");
    test_->AppendChild(page);
    auto* var = new CVariable(&title_, WString::Format(u"A%d", int(title_.m_variables.size())), WString(), 0, 0);
    var->m_strValue = answer;
    title_.m_variables.push_back(var);
    auto* q = new CObjQuestion(&title_, nullptr, u"q", type);
    page->AppendChild(q);
    q->m_pAnswerVar = var;
    q->m_answers = {u"yes"};
    return q;
  }
  // A question group: number text at the top left, the answer text beside
  // it and the question text below the answer.
  CTestResultsQuestionGroup* AddGroup(CBaseObject* question, int32_t choiceIndex = -1) {
    auto* g = new CTestResultsQuestionGroup(&title_);
    results_->AppendChild(g);
    g->m_pQuestion = question;
    g->m_nChoiceIndex = choiceIndex;
    g->m_pNumberTextObject = AddText(g, 0, 0, 30, 20, "#");
    g->m_pStudentAnswerObject = AddText(g, 40, 0, 200, 20, "answer");
    g->m_pQuestionTextObject = AddText(g, 40, 20, 200, 20, "question");
    return g;
  }
  void Layout() {
    results_->AppendChild(footer_);  // the footer comes last among the children
    test_->SelectQuestions();
    results_->RequestLayout();
    results_->GetPageSize(&width_, &height_);
  }
  static int32_t Top(CBaseObject* object) { return static_cast<CCWObject*>(object)->GetTop(nullptr); }

  FixedMeasurer measurer_;
  CAppCommon app_;
  CTitleData title_;
  CTest* test_ = nullptr;
  CTestResults* results_ = nullptr;
  CObjText *score_ = nullptr, *name_ = nullptr, *pass_ = nullptr, *fail_ = nullptr, *notGraded_ = nullptr;
  CObjGroup* footer_ = nullptr;
  int32_t width_ = 0, height_ = 0;
};

TEST_F(ResultsPage, IncorrectQuestionsStackedBetweenHeaderAndFooter) {
  const char16_t* answers[] = {u"yes", u"no", u"yes", u"no", u""};
  std::vector<CTestResultsQuestionGroup*> groups;
  for (const char16_t* a : answers) groups.push_back(AddGroup(AddQuestion(a)));
  results_->m_nResultsFlags = RESULTSFLAG_DEFAULT & ~(RESULTSFLAG_INCLUDECORRECT | RESULTSFLAG_INCLUDEUNANSWERED);
  Layout();

  // Header: 2 of 5 is 40 %, failed; the learner's name.
  EXPECT_EQ(TextOf(score_), "40%");
  EXPECT_EQ(TextOf(name_), "Ada");
  EXPECT_EQ(fail_->m_bVisible, 1);
  EXPECT_EQ(pass_->m_bVisible, 0);
  EXPECT_EQ(notGraded_->m_bVisible, 0);
  // Texts of the page are measured to 20 units short of the page's width,
  // in the page's font.
  EXPECT_EQ(measurer_.widths.front(), 300 - 20 - 10);
  EXPECT_EQ(measurer_.fontHeights.front(), -13);

  // Groups 2, 4 and 5 keep their numbers and are stacked under the header
  // (40 high); each group is 40 high, the unanswered one needs 40 units for
  // its answer text and grows to 60.
  const int32_t tops[] = {-1, 40, -1, 80, 120};
  const char* numbers[] = {"#", "2", "#", "4", "5"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(groups[size_t(i)]->m_nTop, tops[i]) << i;
    EXPECT_EQ(TextOf(groups[size_t(i)]->m_pNumberTextObject), numbers[i]) << i;
  }
  EXPECT_EQ(TextOf(groups[1]->m_pStudentAnswerObject), "no");
  EXPECT_EQ(TextOf(groups[4]->m_pStudentAnswerObject), "(not answered)");
  EXPECT_EQ(Top(groups[1]->m_pNumberTextObject), 40);
  EXPECT_EQ(Top(groups[4]->m_pStudentAnswerObject), 120);
  EXPECT_EQ(static_cast<CCWObject*>(groups[4]->m_pStudentAnswerObject)->GetHeight(), 40);
  // The question text below the grown answer follows it down.
  EXPECT_EQ(Top(groups[4]->m_pQuestionTextObject), 120 + 20 + 20);
  EXPECT_EQ(Top(groups[0]->m_pNumberTextObject), -1);

  // Height: header 40, groups 40 + 40 + 60, the font's 13 * 5 / 4 and the
  // footer's 30.
  EXPECT_EQ(height_, 40 + 40 + 40 + 60 + 16 + 30);
  EXPECT_EQ(width_, 300);

  // Laid out again the groups stay where they are.
  results_->RequestLayout();
  int32_t w = 0, h = 0;
  results_->GetPageSize(&w, &h);
  EXPECT_EQ(h, height_);
  EXPECT_EQ(groups[3]->m_nTop, 80);
  EXPECT_EQ(Top(groups[3]->m_pNumberTextObject), 80);

  // Every question kept: the groups move to their new places, those left
  // out before come back.
  results_->m_nResultsFlags |= RESULTSFLAG_INCLUDECORRECT | RESULTSFLAG_INCLUDEUNANSWERED;
  results_->RequestLayout();
  results_->GetPageSize(&w, &h);
  const int32_t allTops[] = {40, 80, 120, 160, 200};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(groups[size_t(i)]->m_nTop, allTops[i]) << i;
    EXPECT_EQ(Top(groups[size_t(i)]->m_pNumberTextObject), allTops[i]) << i;
    EXPECT_EQ(TextOf(groups[size_t(i)]->m_pNumberTextObject), std::to_string(i + 1)) << i;
  }
  // Without a new request the stored size comes back.
  w = h = 0;
  results_->GetPageSize(&w, &h);
  EXPECT_EQ(h, 40 + 4 * 40 + 60 + 16 + 30);
}

TEST_F(ResultsPage, IncludeFilters) {
  std::vector<CTestResultsQuestionGroup*> groups;
  for (const char16_t* a : {u"yes", u"no", u""}) groups.push_back(AddGroup(AddQuestion(a)));
  struct Case {
    uint32_t include;
    bool kept[3];  // correct, wrong, unanswered
  };
  const Case cases[] = {
      {0x70, {true, true, true}},  {0x00, {false, false, false}}, {0x10, {true, false, false}},
      {0x20, {false, true, true}}, {0x40, {false, false, true}},  {0x50, {true, false, true}},
      {0x30, {true, true, true}},  {0x60, {false, true, true}},
  };
  bool first = true;
  for (const Case& c : cases) {
    results_->m_nResultsFlags = (RESULTSFLAG_DEFAULT & ~0x70u) | c.include;
    if (first) {
      Layout();
      first = false;
    } else {
      results_->RequestLayout();
      results_->GetPageSize(&width_, &height_);
    }
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(groups[size_t(i)]->m_nTop != -1, c.kept[i]) << std::hex << c.include << " group " << i;
  }
}

TEST_F(ResultsPage, GroupsPerChoiceAndStrayGroups) {
  CObjQuestion* plain = AddQuestion(u"yes");
  CObjQuestion* multi = AddQuestion(u"A,C", QTYPE_MULTRESPONSE);
  multi->m_nQuestionFlags |= QFLAG_GRADEINDIVIDUALLY;
  for (const char16_t* text : {u"A", u"B", u"C"}) {
    auto choice = std::make_unique<CQuestionChoice>();
    choice->m_strDisplayText = text;
    multi->m_choices.push_back(std::move(choice));
  }
  // Page order: a choice group of the second question first, then the
  // first question's group, then the other choice groups.
  CTestResultsQuestionGroup* a = AddGroup(multi, 1);
  CTestResultsQuestionGroup* whole = AddGroup(plain);
  CTestResultsQuestionGroup* b = AddGroup(multi, 2);
  CTestResultsQuestionGroup* c = AddGroup(multi, 3);
  CTestResultsQuestionGroup* stray = AddGroup(score_);  // names no question of the test
  Layout();

  EXPECT_EQ(whole->m_nTop, 40);
  EXPECT_EQ(TextOf(whole->m_pNumberTextObject), "1");
  // The group of choice A comes with its question; B and C follow it
  // directly in the page and come along.
  EXPECT_EQ(a->m_nTop, 80);
  EXPECT_EQ(TextOf(a->m_pNumberTextObject), "2");
  EXPECT_EQ(TextOf(a->m_pStudentAnswerObject), "A");
  EXPECT_EQ(b->m_nTop, 120);
  EXPECT_EQ(TextOf(b->m_pStudentAnswerObject), "(not answered) B");
  EXPECT_EQ(c->m_nTop, 180);
  EXPECT_EQ(TextOf(c->m_pNumberTextObject), "4");
  EXPECT_EQ(TextOf(c->m_pStudentAnswerObject), "C");
  EXPECT_EQ(stray->m_nTop, -1);
}

TEST_F(ResultsPage, NotGradedPagesOutsideTestsAndLargePages) {
  AddGroup(AddQuestion(u"yes"));
  AddQuestion(u"words", QTYPE_ESSAY);
  results_->m_nHeight = 900;
  Layout();
  EXPECT_EQ(notGraded_->m_bVisible, 1);
  EXPECT_EQ(fail_->m_bVisible, 0);
  EXPECT_EQ(TextOf(score_), "score");  // a score of -1 is not written
  EXPECT_EQ(height_, 900);             // the designed size is larger than the contents
  EXPECT_EQ(results_->m_nHeight, 900);

  // A results page outside a test stacks all its groups, numbered 0.
  auto* loose = new CTestResults(&title_, nullptr, u"loose");
  loose->m_nWidth = 200;
  loose->m_nHeight = 50;
  title_.m_pRoot->AppendChild(loose);
  auto* g1 = new CTestResultsQuestionGroup(&title_);
  loose->AppendChild(g1);
  g1->m_pNumberTextObject = AddText(g1, 0, 0, 30, 20, "#");
  auto* g2 = new CTestResultsQuestionGroup(&title_);
  loose->AppendChild(g2);
  g2->m_pNumberTextObject = AddText(g2, 0, 0, 30, 20, "#");
  int32_t w = 0, h = 0;
  loose->GetPageSize(&w, &h);
  EXPECT_EQ(g1->m_nTop, 0);
  EXPECT_EQ(g2->m_nTop, 20);
  EXPECT_EQ(TextOf(g2->m_pNumberTextObject), "0");
  EXPECT_EQ(h, 20 + 20 + 16);
  EXPECT_EQ(w, 200);
}

TEST_F(ResultsPage, ResettingTheTestRefreshesTheTexts) {
  AddGroup(AddQuestion(u"yes"));
  AddQuestion(u"yes");
  test_->SelectQuestions();
  test_->ResetAnswers();
  EXPECT_EQ(TextOf(score_), "100%");
  EXPECT_EQ(pass_->m_bVisible, 1);
  EXPECT_EQ(fail_->m_bVisible, 0);
  EXPECT_EQ(TextOf(name_), "Ada");
}

}  // namespace
