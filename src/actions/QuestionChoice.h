// One choice, matching pair or drag item of a question object: the page
// objects that show it, whether it is correct, how a number answer is
// compared, where it may be dropped, its action item and the learner's
// answer for it.
#pragma once
#include <cstdint>
#include <vector>

#include "actions/ActionItem.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"

class CBaseObject;
class CVariable;

// Bits of m_nChoiceFlags.
constexpr uint32_t CHOICEFLAG_ITEM = 0x1;
constexpr uint32_t CHOICEFLAG_CORRECT = 0x2;
constexpr uint32_t CHOICEFLAG_IMMEDIATE = 0x4;

// ChoiceType
enum ChoiceType : int32_t {
  CHOICE_INVALID = 0,
  CHOICE_PAIR = 1,
  CHOICE_LEFTDISTRACTOR = 2,
  CHOICE_RIGHTDISTRACTOR = 3,
};

// NumberRelation
enum NumberRelation : int32_t {
  RELATION_INVALID = 0,
  RELATION_EQUALTO = 1,
  RELATION_BETWEENINCLUDING = 2,
  RELATION_BETWEENEXCLUDING = 3,
  RELATION_GREATERTHAN = 4,
  RELATION_GREATERTHANEQUAL = 5,
  RELATION_LESSTHAN = 6,
  RELATION_LESSTHANEQUAL = 7,
  RELATION_NOTEQUALTO = 8,
};

class CQuestionChoice {
 public:
  CQuestionChoice() = default;
  CQuestionChoice(const CQuestionChoice&) = delete;
  CQuestionChoice& operator=(const CQuestionChoice&) = delete;
  virtual ~CQuestionChoice() = default;

  virtual uint32_t GetRecordSize() const { return 0; }

  uint32_t m_nChoiceFlags = 0;
  WString m_strChoiceName;
  int32_t m_nChoiceValue = 0;
  // Object ids as read; the pointers after references are resolved.
  int32_t m_nTextObjectId = 0;
  CBaseObject* m_pTextObject = nullptr;
  int32_t m_nImageObjectId = 0;
  CBaseObject* m_pImageObject = nullptr;
  int32_t m_nButtonObjectId = 0;
  CBaseObject* m_pButtonObject = nullptr;
  CActionItem m_choiceItem;
  int32_t m_nFeedbackMethod = 0;
  std::vector<uint32_t> m_possibleZones;
  RECT m_rcPoint{};
  int32_t m_nDropWidth = 0;
  int32_t m_nDropHeight = 0;
  int32_t m_bCenterPoint = 0;
  int32_t m_nChoiceType = CHOICE_PAIR;
  int32_t m_nRightTextObjectId = 0;
  CBaseObject* m_pRightTextObject = nullptr;
  int32_t m_nRightImageObjectId = 0;
  CBaseObject* m_pRightImageObject = nullptr;
  WString m_strDisplayText;
  WString m_strChoiceText;
  WString m_strChoiceTextRight;
  int32_t m_answerState[4] = {0, 0, 0, 0};
  int32_t m_nRelationship = RELATION_INVALID;
  CVariable* m_pValueVar = nullptr;   // may hold -1 as read
  CVariable* m_pValue2Var = nullptr;  // may hold -1 as read
};
