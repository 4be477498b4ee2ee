// The group of one question (or one choice of a question graded per choice)
// on a test results page (tag TRQG): the objects that show the number, the
// question, the learner's answer, the correct answer and the link back.
#pragma once
#include <cstdint>

#include "model/BaseObject.h"

class CTestResultsQuestionGroup : public CBaseObject {
 public:
  explicit CTestResultsQuestionGroup(CTitleData* title, CBaseObject* parent = nullptr,
                                     const WString& name = WString());

  uint32_t GetRecordSize() const override { return 0; }

  // Object ids as read; the pointers after references are resolved.
  int32_t m_nQuestionId = 0;
  CBaseObject* m_pQuestion = nullptr;
  int32_t m_nChoiceIndex = -1;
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
  int32_t m_nAnswerHeight = 0;
};
