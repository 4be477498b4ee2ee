// A reference list on a page: the bibliographic references of the objects
// of a page, section, chapter or the whole title, as plain text.
#pragma once
#include <cstdint>
#include <vector>

#include "objects/CWObject.h"
#include "objects/TextStyleObj.h"

class CObjReferenceList : public CCWObject, public CTextStyleObj {
 public:
  explicit CObjReferenceList(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return CCWObject::GetRecordSize() + 8; }
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  ObjectTypeTag m_nScope = TAG_TITL;
};

// The text of the list: one entry per reference of the objects in the
// list's scope seen from `page` (none: the list's parent), in the order of
// `pageList` (none: the title's). `latest`, when given, receives the largest
// last-updated time of the objects that gave references. Answers true.
bool BuildReferenceListText(CTitleData* title, CObjReferenceList* list, WString& text, CPlate* page = nullptr,
                            const std::vector<CBaseObject*>* pageList = nullptr, uint32_t* latest = nullptr);
