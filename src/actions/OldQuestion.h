// The question page of the older question form: a container (tag QUST) that
// carries the question's type, text, image, choices, matching pairs,
// feedback and one action item.
#pragma once
#include <cstdint>
#include <vector>

#include "model/Plate.h"
#include "objects/ActionItem.h"

class CRes;

// QuestionType values of a question page.
enum OldQuestionType : int32_t {
  OLDQUESTION_INVALID = 0,
  OLDQUESTION_TRUEFALSE = 1,
  OLDQUESTION_MULTCHOICE = 2,
  OLDQUESTION_SHORTANSWER = 3,
  OLDQUESTION_ESSAY = 4,
  OLDQUESTION_FILLBLANK = 5,
  OLDQUESTION_MATCHING = 6,
  OLDQUESTION_DRAGDROP = 7,
  OLDQUESTION_INSTRUCTIONS = 8,
};

// ImageAlign
enum ImageAlign : int32_t {
  IMAGEALIGN_ABOVE = 0,
  IMAGEALIGN_BELOW = 1,
  IMAGEALIGN_LEFT = 2,
  IMAGEALIGN_RIGHT = 3,
};

// The most answer values a question page keeps, whatever count its file gives.
constexpr uint32_t kMaxAnswerValues = 1024;

class COldQuestion : public CPlate {
 public:
  // Inherit mode none, choice texts "True" and "False".
  explicit COldQuestion(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  // A "question" element; throws CXMLParsingError for an unknown
  // "questiontype" or "imagealign".
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  // The item's target object (whatever its target) and second object.
  void ResolveReferences(CTitleData* title) override;
  void DropReferences(const RemovedObjectSet& removed) override;
  // The question page itself.
  CPlate* FindFirstPage() override { return this; }

  // Empties the answer (matching and drag and drop: one -1 per choice) and
  // takes the current time as the start.
  void ResetAnswer();

  int32_t m_nStoredValue = 0;
  CActionItem m_actionItem;
  int32_t m_nQuestionType = OLDQUESTION_TRUEFALSE;
  WString m_strQuestionText;
  int32_t m_bHasImage = 0;
  CRes* m_pImage = nullptr;  // may hold -1 as read
  int32_t m_nImageAlign = IMAGEALIGN_RIGHT;
  uint32_t m_nNumChoices = 3;
  uint32_t m_nMaxLength = 0;
  int32_t m_bAllowMultiple = 0;
  std::vector<uint32_t> m_feedbackMarks;
  WStringArray m_feedbackTexts;
  std::vector<uint32_t> m_choiceValues{1, 0};
  WStringArray m_choiceTexts;
  std::vector<CRes*> m_choiceImages;
  std::vector<uint32_t> m_choiceImageAligns;
  std::vector<uint32_t> m_choicePoints;
  WStringArray m_rightTexts;
  std::vector<CRes*> m_rightImages;
  std::vector<uint32_t> m_rightImageAligns;
  int32_t m_bGradeIndividually = 0;
  WString m_strAnswer;
  std::vector<uint32_t> m_answerValues;
  int32_t m_nAnswerState1 = 0;
  int32_t m_nAnswerState2 = 0;
  int64_t m_startTime = 0;

 private:
  void ClearLists();
  void ReadChoiceXml(CTitleData* title, const TiXmlElement* element);
  // A true/false question keeps two choice texts: "True" and "False" fill
  // what is missing.
  void CompleteTrueFalseTexts();
};
