// Tests draw their pages, score their questions and go back to the
// unanswered state: scores of small tests built here, and a fixture title
// with random draws, test sections and a survey read by the title loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "actions/Test.h"
#include "actions/TestResults.h"
#include "actions/TestSection.h"
#include "actions/TitleObjectMakers.h"
#include "model/PageRuntimeServices.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/UserMessages.h"
#include "model/Variable.h"
#include "objects/QuestionObject.h"
#include "platform/text/ManualClock.h"

namespace {

struct QuestionSpec {
  int32_t type;
  int32_t weight;
  const char16_t* answer;  // fill-in-the-blank questions expect "yes"
};

class Scoring : public ::testing::Test {
 protected:
  void SetUp() override {
    title_.m_pRoot = new CPlate(&title_, nullptr, TAG_TITL, u"t");
    test_ = new CTest(&title_, nullptr, u"Test");
    title_.m_pRoot->AppendChild(test_);
  }
  void TearDown() override { title_.Clear(); }

  CPlate* AddPage(CPlate* parent) {
    auto* page = new CPlate(&title_, nullptr, TAG_PAGE, u"p");
    parent->AppendChild(page);
    return page;
  }
  CObjQuestion* AddQuestion(CPlate* page, const QuestionSpec& spec) {
    auto* var = new CVariable(&title_, WString::Format(u"Q%d", int(title_.m_variables.size())), WString(), 0, 0);
    var->m_strValue = spec.answer;
    title_.m_variables.push_back(var);
    auto* q = new CObjQuestion(&title_, nullptr, u"q", spec.type);
    page->AppendChild(q);
    q->m_nWeight = spec.weight;
    q->m_pAnswerVar = var;
    q->m_answers = {u"yes"};
    return q;
  }
  // A multiple-response question graded per choice: A and B are correct,
  // the answer names A only, so choices A and C are right and B is not.
  CObjQuestion* AddMultipleResponse(CPlate* page, int32_t weight) {
    CObjQuestion* q = AddQuestion(page, {QTYPE_MULTRESPONSE, weight, u"A"});
    q->m_nQuestionFlags |= QFLAG_GRADEINDIVIDUALLY;
    for (const char16_t* text : {u"A", u"B", u"C"}) {
      auto choice = std::make_unique<CQuestionChoice>();
      choice->m_strDisplayText = text;
      if (text[0] != u'C') choice->m_nChoiceFlags |= CHOICEFLAG_CORRECT;
      q->m_choices.push_back(std::move(choice));
    }
    return q;
  }

  CTitleData title_;
  CTest* test_ = nullptr;
};

TEST_F(Scoring, ScoresOfWholeQuestions) {
  const QuestionSpec yes{QTYPE_FILLBLANK, 1, u"yes"};
  const QuestionSpec no{QTYPE_FILLBLANK, 1, u"no"};
  struct Case {
    const char* what;
    std::vector<QuestionSpec> questions;
    bool multipleResponse;
    int32_t score;
    bool gradable;
  };
  const Case cases[] = {
      {"2 of 3", {yes, yes, no}, false, 67, true},
      {"1 of 2", {yes, no}, false, 50, true},
      {"1 of 8 rounds half up", {yes, no, no, no, no, no, no, no}, false, 13, true},
      {"per choice, 2 of 3 at weight 2", {}, true, 67, true},
      {"per choice with a wrong whole question", {no}, true, 57, true},
      {"instructions only", {{QTYPE_INSTRUCTIONS, 1, u""}}, false, 100, true},
      {"weighted essay", {yes, {QTYPE_ESSAY, 1, u"text"}}, false, -1, false},
      {"essay of weight 0", {yes, {QTYPE_ESSAY, 0, u"text"}}, false, 100, true},
      {"weighted likert", {{QTYPE_LIKERT, 1, u"3"}}, false, -1, true},
      {"weight 0 does not count", {{QTYPE_FILLBLANK, 0, u"yes"}, no}, false, 0, true},
      {"no questions", {}, false, 100, false},
  };
  for (const Case& c : cases) {
    CPlate* page = AddPage(test_);
    for (const QuestionSpec& q : c.questions) AddQuestion(page, q);
    if (c.multipleResponse) AddMultipleResponse(page, 2);
    test_->SelectQuestions();
    EXPECT_EQ(test_->GetScore(), c.score) << c.what;
    EXPECT_EQ(test_->IsGradable(), c.gradable) << c.what;
    test_->m_bAutoGrade = 1;
    EXPECT_EQ(test_->GetMaxScore(), c.gradable ? 100 : 0) << c.what;
    TearDown();
    SetUp();
  }
}

TEST_F(Scoring, SurveysAndSections) {
  CPlate* first = AddPage(test_);
  AddQuestion(first, {QTYPE_FILLBLANK, 1, u"yes"});
  auto* section = new CTestSection(&title_, nullptr, u"s");
  test_->AppendChild(section);
  CPlate* inside = AddPage(section);
  AddQuestion(inside, {QTYPE_FILLBLANK, 1, u"yes"});
  AddQuestion(inside, {QTYPE_FILLBLANK, 1, u"no"});
  auto* empty = new CTestSection(&title_, nullptr, u"e");
  test_->AppendChild(empty);
  AddQuestion(AddPage(empty), {QTYPE_FILLBLANK, 0, u"no"});
  test_->SelectQuestions();

  EXPECT_EQ(test_->GetScore(), 67);
  EXPECT_EQ(test_->GetScore(section), 50);
  EXPECT_EQ(test_->GetScore(empty), 100);
  test_->m_bAutoGrade = 1;
  EXPECT_TRUE(test_->IsGraded());
  test_->m_nTestFlags |= TESTFLAG_SURVEY;
  EXPECT_EQ(test_->GetScore(), -1);
  EXPECT_FALSE(test_->IsGradable());
  EXPECT_FALSE(test_->IsGraded());
  EXPECT_EQ(test_->GetMaxScore(), 0);
}

// The title loader's surroundings: messages recorded, media checks answered.
class LoaderServices : public IUserMessages, public IPageRuntimeServices {
 public:
  LoaderServices() {
    static const bool registered = (RegisterTitleObjectMakers(), true);
    (void)registered;
    SetUserMessages(this);
    SetPageRuntimeServices(this);
  }
  ~LoaderServices() override {
    SetUserMessages(nullptr);
    SetPageRuntimeServices(nullptr);
  }
  int ShowMessage(const WString& text, UINT) override {
    messages.push_back(text.ToUtf8());
    return IDOK;
  }
  bool CheckTitleMediaSupport(CTitleData*) override { return true; }
  bool CheckFlashAvailable(CTitleData*) override { return true; }
  void GetVisitedState(CBaseObject*, int32_t& state, int32_t) override { state = 0; }

  std::vector<std::string> messages;
};

class Quiz : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    ASSERT_TRUE(title_.Load(WString::FromUtf8(std::string(VENDULE_FIXTURES) + "/actions/quiz.xml")))
        << (services_.messages.empty() ? "" : services_.messages.front());
    title_.m_pageList.clear();
    title_.GetPageList(nullptr, nullptr, 1, false);
  }
  void TearDown() override {
    title_.Clear();
    SetClock(nullptr);
  }

  template <class T = CPlate>
  T* Find(int32_t id) {
    return dynamic_cast<T*>(title_.m_pRoot->FindById(id));
  }
  static std::vector<int32_t> Ids(const std::vector<CPlate*>& list) {
    std::vector<int32_t> ids;
    ids.reserve(list.size());
    for (const CPlate* p : list) ids.push_back(p->m_nId);
    return ids;
  }
  // The drawn pages as they stand in the page list, from the test's entry on.
  std::vector<int32_t> ListedAfter(int32_t testId, size_t count) {
    std::vector<int32_t> ids;
    auto& list = title_.m_pageList;
    auto at = std::find(list.begin(), list.end(), title_.m_pRoot->FindById(testId));
    for (++at; at != list.end() && ids.size() < count; ++at) ids.push_back((*at)->m_nId);
    return ids;
  }
  void Answer(CTest* test, std::vector<const char16_t*> answers) {
    for (size_t i = 0; i < test->m_questions.size() && i < answers.size(); ++i)
      static_cast<CObjQuestion*>(test->m_questions[i])->SetAnswer(answers[i]);
  }

  ManualClock clock_{1000000, 4242};
  LoaderServices services_;
  CTitleData title_;
};

TEST_F(Quiz, RandomDrawsSectionsAndTheirPlaceInThePageList) {
  auto* quiz = Find<CTest>(10);
  auto* exam = Find<CTest>(50);
  auto* survey = Find<CTest>(60);
  ASSERT_TRUE(quiz && exam && survey);

  // Three different pages from the quiz's pages and its test section's,
  // never from its ordinary section; the section keeps no draw of its own.
  const std::vector<int32_t> drawn = Ids(quiz->m_pages);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(std::set<int32_t>(drawn.begin(), drawn.end()).size(), 3u);
  for (int32_t id : drawn) EXPECT_TRUE(id == 11 || id == 12 || (id >= 21 && id <= 23)) << id;
  EXPECT_TRUE(Find<CTestSection>(20)->m_pages.empty());
  EXPECT_EQ(ListedAfter(10, 3), drawn);
  ASSERT_EQ(quiz->m_questions.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(quiz->m_questions[i]->m_pParent, quiz->m_pages[i]);
  EXPECT_EQ(quiz->FindFirstPage(), quiz->m_pages[0]);

  // The exam takes its pages in order, with the two pages its section drew
  // at the section's place.
  const std::vector<int32_t> examPages = Ids(exam->m_pages);
  ASSERT_EQ(examPages.size(), 4u);
  EXPECT_EQ(examPages.front(), 51);
  EXPECT_EQ(examPages.back(), 59);
  auto* pick = Find<CTestSection>(52);
  EXPECT_EQ(Ids(pick->m_pages), std::vector<int32_t>(examPages.begin() + 1, examPages.begin() + 3));
  EXPECT_NE(examPages[1], examPages[2]);
  EXPECT_EQ(pick->FindFirstPage(), pick->m_pages[0]);
  EXPECT_EQ(Ids(survey->m_pages), std::vector<int32_t>{61});

  // Drawn pages that are removed from the title leave the draws.
  CPlate* picked = pick->m_pages[0];
  title_.m_pRoot->DropReferences(RemovedObjectSet{picked, quiz->m_pages[0], quiz->m_questions[0]});
  EXPECT_EQ(pick->m_pages.size(), 1u);
  EXPECT_EQ(exam->m_pages.size(), 3u);
  EXPECT_EQ(quiz->m_pages.size(), 2u);
  EXPECT_EQ(quiz->m_questions.size(), 2u);
  quiz->SelectQuestions();
  exam->SelectQuestions();

  // The same tick count draws the same pages again.
  quiz->SelectQuestions();
  EXPECT_EQ(Ids(quiz->m_pages), drawn);

  // A count above the pool takes every page once; a negative one none.
  quiz->m_nRandomCount = 9;
  quiz->SelectQuestions();
  EXPECT_EQ(quiz->m_pages.size(), 5u);
  quiz->m_nRandomCount = -1;
  quiz->SelectQuestions();
  EXPECT_TRUE(quiz->m_pages.empty());
  EXPECT_TRUE(quiz->m_questions.empty());
  EXPECT_EQ(quiz->FindFirstPage(), quiz);
}

TEST_F(Quiz, ScoresPassMarkAndSurvey) {
  auto* quiz = Find<CTest>(10);
  auto* exam = Find<CTest>(50);
  auto* survey = Find<CTest>(60);
  Answer(quiz, {u"yes", u"Yes", u"no"});
  EXPECT_EQ(quiz->GetScore(), 67);
  EXPECT_TRUE(quiz->IsGraded());
  EXPECT_GE(quiz->GetScore(), quiz->m_nPassingGrade);
  Answer(quiz, {u"yes", u"", u""});
  EXPECT_EQ(quiz->GetScore(), 33);
  EXPECT_LT(quiz->GetScore(), quiz->m_nPassingGrade);

  Answer(exam, {u"yes", u"yes", u"no", u"no"});
  EXPECT_EQ(exam->GetScore(), 50);
  EXPECT_EQ(exam->GetScore(Find(52)), 50);
  EXPECT_EQ(exam->m_nPassingGrade, 75);

  Answer(survey, {u"yes"});
  EXPECT_EQ(survey->GetScore(), -1);
  EXPECT_FALSE(survey->IsGraded());
  EXPECT_EQ(survey->m_nPassingGrade, 75);  // the survey's own grade is not read
}

TEST_F(Quiz, ResetAndRestart) {
  auto* quiz = Find<CTest>(10);
  Answer(quiz, {u"yes", u"yes", u"yes"});
  quiz->m_nTestFlags |= TESTFLAG_SUBMITTED;
  for (CBaseObject* q : quiz->m_questions) static_cast<CObjQuestion*>(q)->m_nAttemptsMade = 2;
  quiz->ResetAnswers();
  EXPECT_FALSE(quiz->m_nTestFlags & TESTFLAG_SUBMITTED);
  for (CBaseObject* q : quiz->m_questions) EXPECT_EQ(static_cast<CObjQuestion*>(q)->m_nAttemptsMade, 0);

  // Restart: a new draw takes the old one's place in the page list and its
  // numbers; the question and score variables start again; nothing is
  // visited.
  CVariable* score = title_.FindVariableByName(u"Quiz_Score");
  ASSERT_NE(score, nullptr);
  score->m_strValue = u"100";
  Answer(quiz, {u"yes", u"yes", u"yes"});
  quiz->m_nTestFlags |= TESTFLAG_SUBMITTED;
  quiz->SetVisitState(2);
  const CPlate* first = quiz->m_pages.front();
  const int32_t inTitle = first->m_nNumInTitle, inChapter = first->m_nNumInChapter;
  auto& list = title_.m_pageList;
  const size_t at = size_t(std::find(list.begin(), list.end(), first) - list.begin());
  const size_t listSize = list.size();

  clock_.SetTicks(7);
  quiz->Restart(&title_);
  ASSERT_EQ(quiz->m_pages.size(), 3u);
  EXPECT_EQ(list.size(), listSize);
  for (size_t j = 0; j < 3; ++j) {
    EXPECT_EQ(list[at + j], quiz->m_pages[j]) << j;
    EXPECT_EQ(quiz->m_pages[j]->m_nNumInTitle, inTitle + int32_t(j));
    EXPECT_EQ(quiz->m_pages[j]->m_nNumInChapter, inChapter + int32_t(j));
  }
  EXPECT_EQ(score->m_strValue, u"0");
  for (CBaseObject* q : quiz->m_questions) EXPECT_EQ(static_cast<CObjQuestion*>(q)->GetAnswer(), u"");
  EXPECT_EQ(quiz->GetScore(), 0);
  EXPECT_FALSE(quiz->m_nTestFlags & TESTFLAG_SUBMITTED);
  EXPECT_EQ(quiz->m_nVisitState, 0);

  // The exam's answers are not touched by the quiz's restart.
  auto* exam = Find<CTest>(50);
  Answer(exam, {u"yes"});
  quiz->Restart(&title_);
  EXPECT_EQ(static_cast<CObjQuestion*>(exam->m_questions[0])->GetAnswer(), u"yes");
}

}  // namespace

namespace {

// The draw takes the generator's values in turn; a page already drawn gives
// way to the nearest undrawn one below it, or above it once none is left
// below. Seeds are the tick count plus the id.
TEST(RandomDraw, TakenPagesGiveWayDownThenUp) {
  std::vector<std::unique_ptr<CPlate>> pages;
  std::vector<CPlate*> pool;
  for (int i = 0; i < 5; ++i) {
    pages.push_back(std::make_unique<CPlate>(nullptr, nullptr, TAG_PAGE, WString()));
    pool.push_back(pages.back().get());
  }
  auto order = [&](const std::vector<CPlate*>& drawn) {
    std::vector<int> at;
    at.reserve(drawn.size());
    for (CPlate* p : drawn) at.push_back(int(std::find(pool.begin(), pool.end(), p) - pool.begin()));
    return at;
  };
  ManualClock clock(0);
  SetClock(&clock);
  struct Case {
    uint32_t ticks;
    int32_t id;
    size_t poolSize;
    int32_t count;
    std::vector<int> want;
  } cases[] = {
      // Seed 1 gives 41, 18467, 6334, 26500, 19169: the last one finds 4
      // taken and moves down to 3.
      {0, 1, 5, 5, {1, 2, 4, 0, 3}},
      // Seed 3 gives 48, 7196, 9294, 9091: the second finds 0 taken with
      // nothing below and moves up to 1.
      {2, 1, 4, 4, {0, 1, 2, 3}},
      {0, 1, 5, 2, {1, 2}},
  };
  for (const Case& c : cases) {
    clock.SetTicks(c.ticks);
    const std::vector<CPlate*> from(pool.begin(), pool.begin() + ptrdiff_t(c.poolSize));
    EXPECT_EQ(order(DrawRandomPages(from, c.count, c.id)), c.want) << c.ticks;
  }
  SetClock(nullptr);
}

}  // namespace
