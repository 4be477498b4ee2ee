#include "objects/ObjGroup.h"

#include <tinyxml.h>

#include "common/XmlReaders.h"
#include "model/RecordReader.h"

CObjGroup::CObjGroup(CTitleData* title, CBaseObject* parent, const WString& name)
    : CGroupObject(title, parent, TAG_OGRP, name) {}

void CObjGroup::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CGroupObject::ReadXml(title, element);
  m_nGroupFlags = 0;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    uint32_t bit = 0;
    if (XmlNameIs(a, "header")) bit = GROUPFLAG_HEADER;
    else if (XmlNameIs(a, "footer")) bit = GROUPFLAG_FOOTER;
    else continue;
    if (XmlGetBool(a)) m_nGroupFlags |= bit;
    else m_nGroupFlags &= ~bit;
  }
}

uint32_t CObjGroup::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  // The word before the group part is not its length: it is read and
  // dropped, and the group part runs to the record's end.
  uint32_t dropped = 0;
  if (!r.U32(dropped)) return r.Consumed();
  r.Add(CGroupObject::ReadBinary(title, file, r.Left()));
  r.U32(m_nGroupFlags);
  return r.Consumed();
}
