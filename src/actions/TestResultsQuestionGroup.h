// The group of one question (or one choice of a question graded per choice)
// on a test results page (tag TRQG): the objects that show the number, the
// question, the learner's answer, the correct answer and the link back.
#pragma once
#include <cstdint>

#include "model/TitleNodes.h"
#include "objects/GroupObject.h"

class CObjQuestion;
class CTestResults;

// Whether the question has one group per choice on a results page (graded
// per choice, of a type whose choices are answered one by one), each group
// showing the learner's answer for its own choice.
bool HasChoiceGroups(const CObjQuestion* q);

class CTestResultsQuestionGroup : public CGroupObject, public ITestNode {
 public:
  explicit CTestResultsQuestionGroup(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  // The ids into objects; the link's first action hands its goto on to the
  // main view when the page runs in a popup window.
  void ResolveReferences(CTitleData* title) override;
  void DropReferences(const RemovedObjectSet& removed) override;

  // Moves the group's content objects by the change of position; -1 leaves
  // the group out of the page. Answers the old position.
  int32_t SetGroupTop(int32_t y);
  bool IsLeftOut() const override { return m_nTop == -1; }
  // Writes the number and the learner's answer into their text objects; the
  // objects below the answer follow its change of height.
  void UpdateTexts(CTestResults* page, int32_t number);

  // Object ids as read; the pointers after references are resolved.
  int32_t m_nQuestionId = 0;
  CBaseObject* m_pQuestion = nullptr;
  int32_t m_nChoiceIndex = -1;  // 1-based; -1 the whole question
  int32_t m_nNumberObjectId = 0;
  CBaseObject* m_pNumberObject = nullptr;
  int32_t m_nNumberTextObjectId = 0;
  CBaseObject* m_pNumberTextObject = nullptr;
  int32_t m_nQuestionTextObjectId = 0;
  CBaseObject* m_pQuestionTextObject = nullptr;
  int32_t m_nStudentAnswerObjectId = 0;
  CBaseObject* m_pStudentAnswerObject = nullptr;
  int32_t m_nCorrectAnswerObjectId = 0;
  CBaseObject* m_pCorrectAnswerObject = nullptr;
  int32_t m_nLinkObjectId = 0;
  CBaseObject* m_pLinkObject = nullptr;
  // Position given by the layout; -1 leaves the group out of the page.
  int32_t m_nTop = 0;
  // Height of the answer text as designed, measured at its first update.
  int32_t m_nAnswerHeight = 0;
};
