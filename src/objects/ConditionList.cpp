/*
 * Loads a list of conditions from XML or a binary record, copies and compares it, and works out
 * whether it holds. Either reader fills m_items and m_nFlags, and Evaluate then relies on the flag
 * bits, not on the number of items, to decide how to join them. ResolveObjects turns the ids of
 * object conditions into pointers.
 */
#include "objects/ConditionList.h"

#include <tinyxml.h>

#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/LegacyValues.h"
#include "model/Plate.h"
#include "model/TitleData.h"

void CConditionList::CopyFrom(const CConditionList& other) {
  // Copying onto itself would clear the very items to be copied.
  if (&other == this) return;
  m_items.clear();
  m_nFlags = other.m_nFlags;
  for (const auto& item : other.m_items) m_items.push_back(std::make_unique<CConditionItem>(*item));
}

void CConditionList::ReadXml(CTitleData* title, const TiXmlElement* element) {
  m_nFlags = CONDLIST_ENABLED;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
    if (XmlNameIs(a, "all_of_the_conditions") && XmlGetBool(a)) m_nFlags |= CONDLIST_AND;
  int read = 0;
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (!XmlNameIs(c, "condition")) continue;
    auto item = std::make_unique<CConditionItem>();
    item->ReadXml(title, c);
    m_items.push_back(std::move(item));
    ++read;
  }
  // Evaluate looks past the first item only when this bit is set.
  if (read > 1) m_nFlags |= CONDLIST_MULTIITEM;
}

uint32_t CConditionList::ReadBinary(CTitleData* title, CBinaryFile& file) {
  const uint32_t length = ReadUInt32(file);
  m_nFlags = ReadUInt32(file);
  // Eight bytes are just the length and flags words, so no count follows.
  if (length <= 8) return 8;
  const uint32_t count = ReadUInt32(file);
  uint32_t consumed = 12;
  // Whichever runs out first, the length or the count, ends the list.
  for (uint32_t n = 0; consumed < length && n < count; ++n) {
    auto item = std::make_unique<CConditionItem>();
    consumed += item->ReadBinary(title, file, length);
    m_items.push_back(std::move(item));
  }
  return consumed;
}

uint32_t CConditionList::GetRecordSize() const {
  uint32_t size = 12;
  for (const auto& item : m_items) size += item->GetRecordSize();
  return size;
}

void CConditionList::ResolveObjects(CTitleData* title) {
  for (auto& item : m_items)
    if (item->m_nType == CONDTYPE_OBJECT) item->m_pObject = FindObjectOrNone(title, item->m_nObjectId);
}

void CConditionList::DropReferences(const RemovedObjectSet& removed) {
  for (auto& item : m_items) item->DropReferences(removed);
}

bool CConditionList::Evaluate(CPlate* page) {
  if (!IsEnabled()) return true;
  // An enabled list without items is true here.
  if (!(m_nFlags & CONDLIST_MULTIITEM)) return m_items.empty() || m_items.front()->Evaluate(page);
  const bool all = (m_nFlags & CONDLIST_AND) != 0;
  for (auto& item : m_items) {
    const bool result = item->Evaluate(page);
    if (all && !result) return false;
    if (!all && result) return true;
  }
  // AND met no false item, or OR no true one: two false items under OR give false, two true ones
  // under AND give true.
  return all;
}

bool CConditionList::EvaluateStatusOnly(CPlate* page) {
  if (!IsEnabled()) return true;
  // Items are joined by AND here whatever the flags say; variable conditions are passed over.
  for (auto& item : m_items)
    if (item->m_nType != CONDTYPE_VARIABLE && !item->Evaluate(page)) return false;
  return true;
}

bool CConditionList::operator==(const CConditionList& other) const {
  if (m_nFlags != other.m_nFlags || m_items.size() != other.m_items.size()) return false;
  for (size_t i = 0; i < m_items.size(); ++i)
    if (*m_items[i] != *other.m_items[i]) return false;
  return true;
}
