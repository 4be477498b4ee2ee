/*
 * Reads the settings peculiar to each kind of form field on top of those that CObjFormBase
 * handles. In XML each class lets the base read the element first, then walks the children again
 * for its own names. In a binary record the shared part comes first with its own length word and
 * the class's values follow without names, so the order of the reads must match the record. A list
 * also owns its items and can join the texts of the selected ones.
 */
#include "objects/ObjFormFields.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/XmlReaders.h"
#include "model/RecordReader.h"

namespace {

// A field record: its length word, then the form-field part within it.
uint32_t ReadFieldPart(CObjFormBase& field, CTitleData* title, CRecordReader& r) {
  // The qualified call bypasses virtual dispatch; a plain field.ReadBinary would enter the derived
  // reader again, which calls this function.
  r.Part([&](uint32_t part) { return field.CObjFormBase::ReadBinary(title, r.File(), part); });
  return r.Consumed();
}

}  // namespace

// ---- Entry field ----

CObjFormEntry::CObjFormEntry(CTitleData* title, CBaseObject* parent, const WString& name)
    : CObjFormBase(title, parent, FIELD_ENTY, name) {}

void CObjFormEntry::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CObjFormBase::ReadXml(title, element);
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "default")) m_strInitialText = XmlGetText(c);
    else if (XmlNameIs(c, "numchars")) m_nMaxChars = XmlGetInt(c);
    else if (XmlNameIs(c, "bgcolor")) m_crBackground = XmlGetColor(c);
  }
}

uint32_t CObjFormEntry::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  ReadFieldPart(*this, title, r);
  r.I32(m_nMaxChars);
  r.String(m_strInitialText);
  r.U32(m_crBackground);
  return r.Consumed();
}

// ---- List items and lists ----

uint32_t CCheckListItem::ReadBinary(CTitleData* title, CBinaryFile& file) {
  // No outer length is handed in, so the reader gets the largest limit and the item's own length
  // word decides whether a text follows.
  CRecordReader r(file, 0xFFFFFFFFu);
  uint32_t word = 0;
  r.U32(word);
  r.I32(m_bSelected);
  // A length word of 4 covers just the selected word, so no text is read; 5 or more means that one
  // follows.
  if (word > 4) r.String(m_strText);
  return r.Consumed();
}

void CCheckListItem::ReadXml(CTitleData* title, const TiXmlElement* element) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
    if (XmlNameIs(a, "selected")) m_bSelected = XmlGetBool(a) ? 1 : 0;
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
    if (XmlNameIs(c, "itemtext")) m_strText = XmlGetText(c);
}

CObjFormList::CObjFormList(CTitleData* title, CBaseObject* parent, uint32_t subKind, const WString& name)
    : CObjFormBase(title, parent, subKind, name) {}

void CObjFormList::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CObjFormBase::ReadXml(title, element);
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "listitem")) {
      auto item = std::make_unique<CCheckListItem>();
      item->ReadXml(title, c);
      // Items are appended to those already in the list, while ReadBinary clears the list first.
      m_items.push_back(std::move(item));
    } else if (XmlNameIs(c, "bgcolor")) {
      m_crBackground = XmlGetColor(c);
    }
  }
}

uint32_t CObjFormList::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  ReadFieldPart(*this, title, r);
  uint32_t count = 0;
  if (r.U32(count)) {
    // The old items are dropped only once a count has been read.
    m_items.clear();
    // Every item takes at least 8 bytes, so the record bounds the count.
    for (uint32_t n = 0; n < count && r.HasMore(); ++n) {
      auto item = std::make_unique<CCheckListItem>();
      r.Add(item->ReadBinary(title, file));
      m_items.push_back(std::move(item));
    }
  }
  r.U32(m_crBackground);
  return r.Consumed();
}

WString CObjFormList::GetSelectedText() const {
  WString text;
  bool first = true;
  for (const auto& item : m_items) {
    if (!item->m_bSelected) continue;
    // The flag, not an empty result, tells the first item apart: with multiselect on, a selected
    // item without text followed by a selected C gives ",C".
    if (!first) text += u",";
    text += item->m_strText;
    first = false;
    if (!HasFlag(FIELDFLAG_MULTISELECT)) break;
  }
  return text;
}

// ---- Radio buttons and check boxes ----

CObjFormRadio::CObjFormRadio(CTitleData* title, CBaseObject* parent, uint32_t subKind, const WString& name)
    : CObjFormBase(title, parent, subKind, name) {}

void CObjFormRadio::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CObjFormBase::ReadXml(title, element);
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
    if (XmlNameIs(c, "label")) m_strLabel = XmlGetText(c);
}

uint32_t CObjFormRadio::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  ReadFieldPart(*this, title, r);
  r.String(m_strLabel);
  return r.Consumed();
}
