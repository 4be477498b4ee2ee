// A question placed on a page (tag OQST): a group that names the page objects
// making up the question, owns its choices, expected typed answers, drop
// zones and feedback actions, and keeps the learner's answer as text in a
// title variable. The answer is graded by question type.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "objects/ActionItem.h"
#include "objects/GroupObject.h"
#include "objects/QuestionChoice.h"
#include "objects/QuestionDropZone.h"
#include "objects/SortDWordArray.h"
#include "platform/text/WString.h"

class CVariable;

// QuestionType: the index of the name in kQuestionTypeNames.
enum QuestionType : int32_t {
  QTYPE_INVALID = 0,
  QTYPE_TRUEFALSE = 1,
  QTYPE_MULTCHOICE = 2,
  QTYPE_SHORTANSWER = 3,
  QTYPE_ESSAY = 4,
  QTYPE_FILLBLANK = 5,
  QTYPE_MATCHING = 6,
  QTYPE_DRAGDROP = 7,
  QTYPE_INSTRUCTIONS = 8,
  QTYPE_HOTSPOT = 9,
  QTYPE_LIKERT = 10,
  QTYPE_ORDINAL = 11,
  QTYPE_LIKERTTABLE = 12,
  QTYPE_NUMBERENTRY = 13,
  QTYPE_MULTRESPONSE = 14,
  QTYPE_RANKSEQUENCE = 15,
};
extern const char16_t* const kQuestionTypeNames[16];

// Bits of CObjQuestion::m_nQuestionFlags.
constexpr uint32_t QFLAG_ALLOWMULTIPLE = 0x1;
constexpr uint32_t QFLAG_FEEDBACK = 0x2;
constexpr uint32_t QFLAG_GRADEINDIVIDUALLY = 0x4;
constexpr uint32_t QFLAG_PERSIST = 0x8;
constexpr uint32_t QFLAG_SURVEY = 0x10;
constexpr uint32_t QFLAG_LIKERTAGREE = 0x20;
constexpr uint32_t QFLAG_LIKERTCLARITY = 0x40;
constexpr uint32_t QFLAG_LIKERTCLEAN = 0x80;
constexpr uint32_t QFLAG_LIKERTDIFFICULTY = 0x100;
constexpr uint32_t QFLAG_LIKERTEXPECTATION = 0x200;
constexpr uint32_t QFLAG_LIKERTIMPORTANCE = 0x400;
constexpr uint32_t QFLAG_LIKERTBACKGROUND1BAR = 0x800;
constexpr uint32_t QFLAG_LIKERTBACKGROUND2BAR = 0x1000;
constexpr uint32_t QFLAG_LIKERTBACKGROUNDNONE = 0x2000;
constexpr uint32_t QFLAG_LIKERTINCLUDENA = 0x4000;
constexpr uint32_t QFLAG_IMMEDIATEFEEDBACK = 0x8000;
constexpr uint32_t QFLAG_DROPLISTBOX = 0x10000;
constexpr uint32_t QFLAG_LIKERTCUSTOM = 0x20000;
constexpr uint32_t QFLAG_LIKERTHIDECHOICETEXT = 0x40000;
constexpr uint32_t QFLAG_MAXATTEMPTS = 0x80000;
constexpr uint32_t QFLAG_FEEDBACKFORCHOICE = 0x100000;
constexpr uint32_t QFLAG_MULTILINE = 0x200000;
constexpr uint32_t QFLAG_CASESENSITIVE = 0x400000;
constexpr uint32_t QFLAG_ANYANSWER = 0x800000;
constexpr uint32_t QFLAG_LIKERTINTEREST = 0x1000000;
constexpr uint32_t QFLAG_LIKERTLIKEABILITY = 0x2000000;
constexpr uint32_t QFLAG_LIKERTRELEVANCE = 0x4000000;
constexpr uint32_t QFLAG_LIKERTSATISFACTION = 0x8000000;
constexpr uint32_t QFLAG_LIKERTQUALITY = 0x10000000;
constexpr uint32_t QFLAG_LIKERTNUMERIC = 0x20000000;
constexpr uint32_t QFLAG_TRANSPARENTAREA = 0x40000000;

// One drop-down list of a question as the page runtime sees it when the
// learner picks an entry: nothing selected, or the selected entry's text and
// the choice or object that the entry stands for.
struct QuestionListPick {
  bool selected = false;
  WString text;
  CQuestionChoice* choice = nullptr;
  CBaseObject* object = nullptr;
};

class CObjQuestion : public CGroupObject {
 public:
  explicit CObjQuestion(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString(),
                        int32_t type = QTYPE_TRUEFALSE);
  ~CObjQuestion() override;

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  void ResolveReferences(CTitleData* title) override;
  void DropReferences(const RemovedObjectSet& removed) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  void DeleteDropZones();
  // The drop zone at `index`, or none.
  CQuestionDropZone* GetDropZone(uint32_t index) const;
  void AppendDropZone(std::unique_ptr<CQuestionDropZone> zone) { m_dropZones.push_back(std::move(zone)); }
  // Drag and drop: right distractors go, left distractors become pairs that
  // belong on no zone, and drag items without a name are numbered after the
  // largest numeric name.
  void NormalizeDragDropChoices();
  // Hot spot: a choice without a value gets its position.
  void NumberHotSpotChoices();

  // The learner's answer (empty without an answer variable).
  WString GetAnswer() const;
  // Writes the answer variable; nothing without one.
  void SetAnswer(const WString& answer);

  // Grading. Index -1 grades the whole question, another index one choice
  // (counted only for questions graded individually).
  bool IsAnswerCorrect(int32_t index);
  int32_t GetMaxPoints() const;
  int32_t CountCorrectChoices() const;
  bool IsChoiceInDropZone(const CQuestionChoice* choice, const CQuestionDropZone* zone) const;

  // Answer text from the learner's actions.
  void AnswerWithChoice(CBaseObject* clicked, const std::vector<CBaseObject*>* selected);
  void AnswerFromDropLists(const QuestionListPick& source, const std::vector<QuestionListPick>& lists);
  void ComposeAnswer();
  void ApplyAnswerText();
  bool IsChoiceInAnswer(CBaseObject* button);
  const WStringArray& GetChoiceOrder();
  int32_t GetChoiceRank(const WString& answer, int32_t index);
  int32_t GetChoiceRankByObject(CBaseObject* button);
  void GetDropListText(CBaseObject* button, WString& out);
  CQuestionChoice* FindChoiceByObject(const CBaseObject* object) const;
  CQuestionChoice* FindChoiceByValue(const WString& text, bool left) const;
  CQuestionDropZone* FindDropZoneByName(const WString& name) const;

  // Results.
  void GetAnswerExpression(WString& out);
  bool GetChoiceAnswerText(int32_t index, WString* out) const;

  // Answer state.
  void ResetAnswer();
  void StartTimer();
  void AccumulateTime();

  // The choice's display text, or the name of its image object when the
  // text is empty and the image is a content object (with `needResource`,
  // only when that image has a resource).
  static WString GetChoiceText(const CQuestionChoice* choice, bool needResource = false);

  bool HasFlag(uint32_t flag) const { return (m_nQuestionFlags & flag) != 0; }
  bool IsSurveyQuestion() const { return HasFlag(QFLAG_SURVEY); }

  int32_t m_nQuestionType = QTYPE_TRUEFALSE;
  int32_t m_nTextId = 0;
  CBaseObject* m_pText = nullptr;
  int32_t m_nImageId = 0;
  CBaseObject* m_pImage = nullptr;
  uint32_t m_nQuestionFlags = 0;
  int32_t m_nMaxLength = 0;
  CActionItem m_correctAction;
  CActionItem m_incorrectAction;
  int32_t m_nCorrectFeedbackMethod = 0;
  int32_t m_nIncorrectFeedbackMethod = 0;
  CVariable* m_pAnswerVar = nullptr;
  std::vector<std::unique_ptr<CQuestionChoice>> m_choices;
  std::vector<std::unique_ptr<CQuestionDropZone>> m_dropZones;
  WStringArray m_answers;
  int32_t m_nEntryId = 0;
  CBaseObject* m_pEntry = nullptr;
  int32_t m_nDropListId = 0;
  CBaseObject* m_pDropList = nullptr;
  WString m_strQuestionText;
  int32_t m_nWeight = 1;
  int32_t m_nDistractorCount = 0;
  int64_t m_nTimeSpent = 0;  // seconds
  int64_t m_tInteraction = 0;
  int64_t m_tStart = 0;
  int32_t m_bTiming = 0;
  // The matching choice picked first (or the item dragged) and its column.
  CQuestionChoice* m_pCurrentDragItem = nullptr;
  int32_t m_nDragDirection = 0;
  // Set when a processquestion action stored the answer; cleared by a new
  // answer and at each page load.
  int32_t m_bProcessed = 0;
  // The answer the last immediate judgement saw.
  WString m_strLastEvaluated;
  int32_t m_nMaxAttempts = 1;
  CActionItem m_attemptsAction;
  int32_t m_nAttemptsFeedbackMethod = 0;
  int32_t m_bRandomize = 0;
  int32_t m_nAttemptsMade = 0;
  CVariable* m_pAttemptsVar = nullptr;
  int32_t m_nLineWidth = 2;
  COLORREF m_crLine = 0xFF0000;
  int32_t m_bShowOutline = 0;
  int32_t m_bSnapToCenter = 1;
  CSortDWordArray m_likertIds;
  WStringArray m_shuffledTexts;

 private:
  void ApplyChoiceRules(CTitleData* title, CQuestionChoice* choice);
  // The feedback action of one side (true: correct), feedback turned on.
  CActionItem& FeedbackOn(bool correct);
  int32_t& FeedbackMethod(bool correct);
  // The choice's own action becomes the feedback of its side, shown as an
  // action (method 3).
  void TakeChoiceFeedback(const CQuestionChoice& choice);
  void CreateAttemptsVariable(CTitleData* title);
};

// The generator of the shuffled choice order; seeded once from the clock.
class Random15;
Random15& QuestionRandom();

// Registers "objquestion", "surveyobjquestion" and legacy OQST records with
// the title loaders.
void RegisterQuestionObjectMakers();
