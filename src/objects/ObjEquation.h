// An equation on a page: its rendered picture is the object's resource; the
// equation itself is kept as a second resource.
#pragma once
#include <cstdint>

#include "objects/CWObject.h"

class CObjEquation : public CCWObject {
 public:
  explicit CObjEquation(CTitleData* title, CBaseObject* parent = nullptr, CRes* resource = nullptr,
                        CRes* equation = nullptr, const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return CCWObject::GetRecordSize() + 8; }
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  void DropReferences(const RemovedObjectSet& removed) override {
    DropIfRemoved(m_pEquationRes, removed);
    CCWObject::DropReferences(removed);
  }

  CRes* m_pEquationRes = nullptr;  // may hold -1 as read
};
