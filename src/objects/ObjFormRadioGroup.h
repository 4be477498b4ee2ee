// A radio group binds its radio buttons (its children) to one variable and
// is validated by the form like a field.
#pragma once
#include <cstdint>

#include "objects/GroupObject.h"
#include "objects/ObjFormBase.h"

// Bit of CObjFormRadioGroup::m_nGroupFlags.
constexpr uint32_t RADIOGROUPFLAG_PERSIST = 0x1;

class CObjFormRadioGroup : public CGroupObject, public ICondtionFormObj {
 public:
  explicit CObjFormRadioGroup(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  void DropReferences(const RemovedObjectSet& removed) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  CConditionList* GetConditionList() override { return &m_conditions; }
  const WString& GetConditionMessage() const override { return m_strConditionMessage; }

  CConditionList m_conditions;
  CVariable* m_pVariable = nullptr;  // not owned
  WString m_strConditionMessage;
  uint32_t m_nGroupFlags = 0;
  WString m_strVariableName;
};
