// One condition of a condition list: a comparison on a title variable (with a
// text or another variable), the correctness of the question a variable
// belongs to, the pass of the test it scores, or the visited state of a
// container.
#pragma once
#include <cstdint>

#include "model/BaseObject.h"
#include "platform/text/WString.h"

class CBinaryFile;
class CPlate;
class CTitleData;
class CVariable;
class TiXmlElement;

// ConditionType
enum ConditionType : int32_t {
  CONDTYPE_VARIABLE = 0,
  CONDTYPE_OBJECT = 1,
  CONDTYPE_THISPAGE = 2,
  CONDTYPE_THISSECT = 3,
  CONDTYPE_THISCHAP = 4,
  CONDTYPE_THISTSECT = 5,
  CONDTYPE_THISTEST = 6,
};

// ConditionOperator: the index of the name in kConditionOperatorNames.
enum ConditionOperator : int32_t {
  CONDOP_NONE = 0,
  CONDOP_EQUAL = 1,
  CONDOP_NOTEQUAL = 2,
  CONDOP_LESSTHAN = 3,
  CONDOP_LESSTHANOREQUAL = 4,
  CONDOP_GREATERTHAN = 5,
  CONDOP_GREATERTHANOREQUAL = 6,
  CONDOP_CONTAINS = 7,
  CONDOP_DOESNOTCONTAIN = 8,
  CONDOP_ISCORRECT = 9,
  CONDOP_ISNOTCORRECT = 10,
  CONDOP_ISEMPTY = 11,
  CONDOP_ISNOTEMPTY = 12,
  CONDOP_ISPASSED = 13,
  CONDOP_ISNOTPASSED = 14,
  CONDOP_ISNOTSTARTED = 15,
  CONDOP_ISINPROGRESS = 16,
  CONDOP_ISCOMPLETED = 17,
};
// The 18 operator names, then an empty string.
extern const char16_t* const kConditionOperatorNames[19];

class CConditionItem {
 public:
  CConditionItem() = default;
  CConditionItem(const CConditionItem&) = default;
  CConditionItem& operator=(const CConditionItem&) = default;
  virtual ~CConditionItem() = default;

  // Reads a legacy item record; `limit` is the length of the enclosing list.
  // Answers the bytes consumed.
  virtual uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t limit);
  virtual uint32_t GetRecordSize() const { return 0; }
  virtual void DropReferences(const RemovedObjectSet& removed);

  // A "condition" element; throws CXMLParsingError for an unknown operator.
  void ReadXml(CTitleData* title, const TiXmlElement* element);

  // Whether the item can be evaluated. A variable that is no longer one of
  // the title's becomes -1. Without a title the loaded title counts.
  bool IsValid(CTitleData* title = nullptr);
  bool IsValidOfType(int32_t type, CTitleData* title = nullptr) { return m_nType == type && IsValid(title); }
  // `page` is the page on which the owner is shown.
  bool Evaluate(CPlate* page);

  // The title whose variables and tree conditions count: the one that the
  // application settings hold.
  static CTitleData* LoadedTitle();

  bool operator==(const CConditionItem& other) const;
  bool operator!=(const CConditionItem& other) const { return !(*this == other); }

  int32_t m_nType = CONDTYPE_VARIABLE;
  CVariable* m_pVariable = nullptr;  // may hold -1
  int32_t m_nObjectId = 0;
  CBaseObject* m_pObject = nullptr;  // after the list's ResolveObjects
  int32_t m_nOperator = CONDOP_NONE;
  CVariable* m_pCompareVariable = nullptr;  // may hold -1
  WString m_strLiteral;

 private:
  bool EvaluateVariable(CTitleData* title);
  bool EvaluateStatus(CPlate* page);
};
