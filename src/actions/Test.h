// A test or survey: a container of question pages with its grading
// settings, random draw, result action and address, completion and cancel
// items, and the run-time lists of drawn pages and their questions.
#pragma once
#include <cstdint>
#include <vector>

#include "model/Plate.h"
#include "model/TitleNodes.h"
#include "objects/ActionItem.h"

class CObjQuestion;
class CTestResults;
class CTestSection;
class CVariable;

// Draws up to `count` entries of the pool without repetition, in drawing
// order; the generator is seeded with the tick count plus `seedId`.
std::vector<CPlate*> DrawRandomPages(const std::vector<CPlate*>& pool, int32_t count, int32_t seedId);

// ResultAction
enum ResultAction : int32_t {
  RESULT_NONE = 0,
  RESULT_EMAIL = 1,
  RESULT_SUBMIT = 2,
  RESULT_GDOCS = 3,
};

// ShowResultsType
constexpr int32_t SHOWRESULTS_NONE = 0;
constexpr int32_t SHOWRESULTS_YES = 1;    // as read; becomes one of the two below
constexpr int32_t SHOWRESULTS_TEXT = 10;  // plain-text report in the results dialog
constexpr int32_t SHOWRESULTS_PAGE = 20;  // the test's results page

class CTest : public CPlate, public ITestNode {
 public:
  // Inherit mode none; completion and cancel items go to the next page.
  explicit CTest(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  // A "test" or "survey" element (the survey flag is set before reading; a
  // survey ignores the grading settings). Throws CXMLParsingError for an
  // unknown "resultaction".
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  // Raises the test's time when an item acts on `object`.
  void PropagateLastUpdated(uint32_t time, CBaseObject* object) override;
  // SURV for a survey.
  uint32_t GetKind() const override;
  void DetachRuntime() override;
  void ResolveReferences(CTitleData* title) override;
  void DropReferences(const RemovedObjectSet& removed) override;
  // The first drawn page, else the test itself.
  CPlate* FindFirstPage() override;

  // Draws the pages of this run into m_pages (a random subset when the
  // random count is not 0, else all pages in order) and lists the question
  // objects on them in m_questions.
  void SelectQuestions();
  // Appends the PAGE children of a section and, recursively, of its
  // sections.
  static void AppendSectionPages(CPlate* section, std::vector<CPlate*>& list);

  // Percentage 0 to 100 rounded half up; -1 when the test cannot be graded.
  // With a section only the questions inside that test section count.
  int32_t GetScore(CPlate* section = nullptr) const;
  bool IsSurvey() const { return (m_nTestFlags & TESTFLAG_SURVEY) != 0; }
  bool IsAutoGrade() const { return m_bAutoGrade != 0; }
  bool IsGraded() const { return !IsSurvey() && m_bAutoGrade; }
  // Holds drawn questions with weight and none that is graded by hand.
  bool IsGradable() const;
  // 100 when the test can be graded and is graded automatically, else 0.
  int32_t GetMaxScore() const;
  // Not submitted, every question unanswered with no attempts made; the
  // results page shows the new state.
  void ResetAnswers();
  // Back to the unanswered state of a new run: the test's question and
  // score variables start again, the timer is re-armed, a new draw takes
  // the place of the old one in the page list, the visit marks go.
  void Restart(CTitleData* title);

  // The last results page among the children, or none.
  CTestResults* GetResultsPage() const;
  bool HasResultsPage() const;
  // Appends the drawn questions.
  void GetQuestions(std::vector<CObjQuestion*>& list) const;

  // The results reports (ResultsReport.cpp): markup and plain text, one line
  // at a time with CR LF ends. `variables` is the title's variables block
  // (markup: the inner variable blocks; text: name=value lines), appended
  // when the test includes variables; none leaves it out. Flag bit 0 of the
  // text report: for display (no time lines, no variables). Both answer 1.
  int BuildResultsXml(WString& out, int32_t elapsedSeconds, const WString* variables);
  int BuildResultsText(WString& out, int32_t elapsedSeconds, const WString* variables, uint32_t flags);

  WString m_strResultString;
  WString m_strSubject;
  int32_t m_nResultAction = RESULT_NONE;
  int32_t m_bAutoGrade = 0;
  int32_t m_bShowFeedback = 1;
  int32_t m_nShowResultsType = SHOWRESULTS_NONE;
  CActionItem m_completionItem;
  CActionItem m_cancelItem;
  int32_t m_bSubmitXml = 0;
  int32_t m_bShowAllQuestions = 0;
  int32_t m_bShowScoreOnly = 0;
  int32_t m_bForceAnswerAll = 1;
  int32_t m_nTimeLimit = 0;
  int32_t m_nRandomCount = 0;
  int32_t m_nPassingGrade = 75;
  int32_t m_bPromptForName = 1;
  uint32_t m_nTestFlags = TESTFLAG_PROMPTSUCCESS;
  CVariable* m_pResponseVar = nullptr;
  std::vector<CBaseObject*> m_questions;  // not owned
  std::vector<CPlate*> m_pages;           // not owned
  int32_t m_nTestTimerId = 0;             // as read
  CBaseObject* m_pTestTimer = nullptr;    // not owned

  // What the title model asks of a test.
  int32_t RandomQuestionCount() const override { return m_nRandomCount; }
  uint32_t TestFlags() const override { return m_nTestFlags; }
  int32_t MaxScore() const override { return GetMaxScore(); }
  bool IsPassed() const override { return GetScore() >= m_nPassingGrade; }
  void DrawQuestions() override { SelectQuestions(); }
  const std::vector<CPlate*>* DrawnPages() const override { return &m_pages; }
};
