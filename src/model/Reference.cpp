/*
 * Fills a bibliographic reference from XML or from a self-measured legacy record, and compares two
 * of them.
 */
#include "model/Reference.h"

#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/LegacyValues.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"

CReference::CReference(CTitleData* title) : m_nId(title ? title->NewObjectId() : 0) {}

// The id takes part, so two references with equal texts but different ids are unequal.
bool CReference::operator==(const CReference& other) const {
  if (this == &other) return true;
  return m_nId == other.m_nId && m_bPresent == other.m_bPresent && m_strAuthor == other.m_strAuthor &&
         m_strTitle == other.m_strTitle && m_strPublisher == other.m_strPublisher && m_strDate == other.m_strDate;
}

void CReference::ReadXml(CTitleData* title, const TiXmlElement* element) {
  // The element's existence is what marks the reference present, even when it has no children.
  m_bPresent = 1;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "id")) m_nId = XmlGetInt(a);
  }
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (XmlNameIs(child, "refauthor")) m_strAuthor = XmlGetText(child);
    else if (XmlNameIs(child, "reftitle")) m_strTitle = XmlGetText(child);
    else if (XmlNameIs(child, "refpub")) m_strPublisher = XmlGetText(child);
    else if (XmlNameIs(child, "refdate")) m_strDate = XmlGetText(child);
  }
}

uint32_t CReference::ReadBinary(CBinaryFile& file) {
  // The length counts its own 4 bytes, so length 8 holds just the id and length 12 adds the
  // present flag.
  const uint32_t length = ReadUInt32(file);
  m_nId = int32_t(ReadUInt32(file));
  if (length <= 8) return 8;
  m_bPresent = int32_t(ReadUInt32(file));
  if (length <= 12) return 12;
  // Starting the count at 12 keeps it in step with the bytes read above; once it reaches the
  // length, the remaining strings keep their values.
  CRecordReader record(file, length, 12);
  record.String(m_strAuthor);
  record.String(m_strTitle);
  record.String(m_strPublisher);
  record.String(m_strDate);
  return record.Consumed();
}
