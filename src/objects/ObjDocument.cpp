/*
 * Reads a document object from XML or a binary record: the base part comes first, then the
 * bibliographic reference, the only field this class adds.
 */
#include "objects/ObjDocument.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/XmlReaders.h"
#include "model/RecordReader.h"

CObjDocument::CObjDocument(CTitleData* title, CBaseObject* parent, CRes* resource, const WString& name)
    : CCWObject(title, parent, CONTENT_DOCUMENT, resource, name), m_reference(title) {}

uint32_t CObjDocument::GetRecordSize() const { return CCWObject::GetRecordSize() + m_reference.GetRecordSize() + 4; }

void CObjDocument::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
    if (XmlNameIs(c, "reference")) m_reference.ReadXml(title, c);
}

uint32_t CObjDocument::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  // A record that ends with the base part is valid and leaves the reference as it was.
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore())
    return r.Consumed();
  // The reference reads from the file itself, so its byte count is added to keep the record's
  // total right.
  if (r.HasMore()) r.Add(m_reference.ReadBinary(file));
  return r.Consumed();
}
