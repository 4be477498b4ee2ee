// One choice, matching pair or drag item of a question object: the page
// objects that show it, whether it is correct, how a number answer is
// compared, where it may be dropped, its action item and the learner's
// answer for it.
#pragma once
#include <cstdint>
#include <vector>

#include "objects/ActionItem.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"

class CBaseObject;
class CBinaryFile;
class CObjQuestion;
class CQuestionDropZone;
class CTitleData;
class CVariable;
class TiXmlElement;

// Bits of m_nChoiceFlags.
constexpr uint32_t CHOICEFLAG_ITEM = 0x1;
constexpr uint32_t CHOICEFLAG_CORRECT = 0x2;
constexpr uint32_t CHOICEFLAG_IMMEDIATE = 0x4;

// Feedback methods of a choice (m_nFeedbackMethod) and of a question's
// correct and incorrect feedback.
constexpr int32_t FEEDBACKMETHOD_NONE = 0;
constexpr int32_t FEEDBACKMETHOD_ACTION = 3;  // the feedback action is used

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

// Names of ChoiceType and NumberRelation by code.
extern const char16_t* const kChoiceTypeNames[4];
extern const char16_t* const kNumberRelationNames[9];

class CQuestionChoice {
 public:
  CQuestionChoice() = default;
  // Copies what assignment copies; the copy starts without answer state.
  CQuestionChoice(const CQuestionChoice& other) { *this = other; }
  // Copies every stored field; not the centre-point mark, the display text
  // or the answer state.
  CQuestionChoice& operator=(const CQuestionChoice& other);
  virtual ~CQuestionChoice() = default;

  // Answers the bytes consumed.
  virtual uint32_t ReadBinary(CTitleData* title, CObjQuestion* question, CBinaryFile& file);
  virtual uint32_t GetRecordSize() const { return 0; }
  virtual void ResolveReferences(CTitleData* title, CObjQuestion* question, int32_t questionType);

  // An "objchoice" element; throws CXMLParsingError on malformed values.
  void ReadXml(CTitleData* title, CObjQuestion* question, const TiXmlElement* element);
  // An "objmatchingpair" element.
  void ReadMatchingPairXml(CTitleData* title, const TiXmlElement* element);

  // Clears the answer state and reloads the display text.
  void ResetState();
  // The rectangle to redraw for the choice (or its right column), grown by 2.
  void GetBoundingRect(RECT* rc, bool rightColumn) const;

  bool HasFlag(uint32_t flag) const { return (m_nChoiceFlags & flag) != 0; }
  bool IsCorrect() const { return HasFlag(CHOICEFLAG_CORRECT); }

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
  // Answer state, kept by the question: the partner a matching line is being
  // drawn to, the choice whose right item this choice's left item is linked
  // to, the reverse link, and the zone a drag item lies on. Not owned.
  CQuestionChoice* m_pPendingPartner = nullptr;
  CQuestionChoice* m_pMatchedPartner = nullptr;
  CQuestionChoice* m_pMatchedBy = nullptr;
  CQuestionDropZone* m_pDroppedZone = nullptr;
  int32_t m_nRelationship = RELATION_INVALID;
  CVariable* m_pValueVar = nullptr;   // may hold -1 as read
  CVariable* m_pValue2Var = nullptr;  // may hold -1 as read
};
