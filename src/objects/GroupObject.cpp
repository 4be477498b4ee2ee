/*
 * Reads what group objects have in common: the base object's data, the transition and, from XML
 * only, the visible, on-top and read-last settings. Absent attributes leave those members as they
 * were.
 */
#include "objects/GroupObject.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/RecordReader.h"

bool IsGroupTag(ObjectTypeTag tag) {
  return tag == TAG_FORM || tag == TAG_OGRP || tag == TAG_RGRP || tag == TAG_OQST || tag == TAG_TRQG;
}

CGroupObject::CGroupObject(CTitleData* title, CBaseObject* parent, ObjectTypeTag tag, const WString& name)
    : CBaseObject(title, parent, tag, name) {}

void CGroupObject::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CBaseObject::ReadXml(title, element);
  m_transition.ReadXml(title, element);
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "visible")) m_bVisible = XmlGetBool(a);
    else if (XmlNameIs(a, "ontop")) m_bOnTop = XmlGetBool(a);
    else if (XmlNameIs(a, "readlast")) m_bReadLast = XmlGetBool(a);
  }
}

uint32_t CGroupObject::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  r.Part([&](uint32_t part) { return CBaseObject::ReadBinary(title, file, part); });
  // The transition may use only what the base part left: of 100 bytes with 60 consumed, 40. A
  // record that ends with the base part leaves the transition untouched.
  if (r.HasMore()) r.Add(m_transition.ReadBinary(title, file, length - r.Consumed()));
  return r.Consumed();
}
