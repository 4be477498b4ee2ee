// The conditions of an action item, form field or radio group, joined by AND
// or OR. A disabled list (the default, for owners without conditions) is
// true.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "model/BaseObject.h"
#include "objects/ConditionItem.h"

class CBinaryFile;
class CPlate;
class CTitleData;
class TiXmlElement;

// Bits of CConditionList::m_nFlags.
constexpr uint32_t CONDLIST_ENABLED = 0x1;
constexpr uint32_t CONDLIST_MULTIITEM = 0x10;
constexpr uint32_t CONDLIST_AND = 0x10000;

class CConditionList {
 public:
  CConditionList() = default;
  CConditionList(const CConditionList& other) { CopyFrom(other); }
  CConditionList& operator=(const CConditionList& other) {
    CopyFrom(other);
    return *this;
  }
  virtual ~CConditionList() = default;

  virtual void DropReferences(const RemovedObjectSet& removed);
  // Answers the bytes consumed.
  virtual uint32_t ReadBinary(CTitleData* title, CBinaryFile& file);
  virtual uint32_t GetRecordSize() const;

  // The owner's "conditionlist" element: an enabled list (OR unless
  // "all_of_the_conditions"). Throws CXMLParsingError on malformed values.
  void ReadXml(CTitleData* title, const TiXmlElement* element);
  // Takes the other list's flags and copies of its items.
  void CopyFrom(const CConditionList& other);
  // Object conditions: the stored ids become objects of the title's tree.
  void ResolveObjects(CTitleData* title);

  // `page` is the page on which the owner is shown.
  bool Evaluate(CPlate* page);
  // Only the status conditions count, all of them.
  bool EvaluateStatusOnly(CPlate* page);

  bool IsEnabled() const { return (m_nFlags & CONDLIST_ENABLED) != 0; }
  bool operator==(const CConditionList& other) const;
  bool operator!=(const CConditionList& other) const { return !(*this == other); }

  std::vector<std::unique_ptr<CConditionItem>> m_items;
  uint32_t m_nFlags = CONDLIST_AND;
};
