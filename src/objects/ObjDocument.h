// A document on a page: the document resource, which the page runtime opens
// or embeds, and a bibliographic reference.
#pragma once
#include <cstdint>

#include "model/Reference.h"
#include "objects/CWObject.h"

class CObjDocument : public CCWObject {
 public:
  explicit CObjDocument(CTitleData* title, CBaseObject* parent = nullptr, CRes* resource = nullptr,
                        const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  CReference m_reference;
};
