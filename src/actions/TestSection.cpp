/*
 * Reads a section's children and random count, then answers which pages it contributes and which
 * one comes first. CollectPages fills m_pages when the section draws for itself, and FindFirstPage
 * later looks there, so the collecting call has to come before the search. When a random count is
 * set but m_pages is empty, the search is handed to an enclosing test or section. m_pages holds
 * bare pointers, which DropReferences must clear out as objects are removed.
 */
#include "actions/TestSection.h"

#include <tinyxml.h>

#include "actions/Test.h"
#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/RecordReader.h"

namespace {

bool IsNestedSectionContainer(ObjectTypeTag tag) {
  return tag == TAG_CHAP || tag == TAG_SECT || tag == TAG_TITL || tag == TAG_TEST || tag == TAG_TSEC || tag == TAG_ASSU;
}

template <class List>
CPlate* SearchEntries(const List& entries) {
  // Null entries are skipped. A nested container with no page may answer itself, as CTestSection
  // does, so its result counts only when it is a page; otherwise the search goes on to the next
  // entry.
  for (CBaseObject* entry : entries) {
    if (!entry) continue;
    if (entry->m_nType == TAG_PAGE) return static_cast<CPlate*>(entry);
    if (IsNestedSectionContainer(entry->m_nType)) {
      CPlate* page = static_cast<CPlate*>(entry)->FindFirstPage();
      if (page && page->m_nType == TAG_PAGE) return page;
    }
  }
  return nullptr;
}

}  // namespace

CTestSection::CTestSection(CTitleData* title, CBaseObject* parent, const WString& name)
    : CPlate(title, parent, TAG_TSEC, name) {}

void CTestSection::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CPlate::ReadXml(title, element);
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
    if (XmlNameIs(c, "numberrandomquestions")) m_nRandomCount = XmlGetInt(c);
}

uint32_t CTestSection::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  r.Part([&](uint32_t part) { return CPlate::ReadBinary(title, file, part); });
  r.I32(m_nRandomCount);
  r.U32(m_nLegacyWord);
  return r.Consumed();
}

void CTestSection::DropReferences(const RemovedObjectSet& removed) {
  // If this empties m_pages while a random count is set, FindFirstPage goes to the enclosing test
  // or section again.
  std::erase_if(m_pages, [&](CPlate* page) { return removed.count(page) != 0; });
  CPlate::DropReferences(removed);
}

CPlate* CTestSection::FindFirstPage() {
  CPlate* found = nullptr;
  if (m_nRandomCount != 0 && m_pages.empty() && !m_children.empty()) {
    // The enclosing test or section drew the pages.
    CBaseObject* parent = m_pParent;
    // A draw that lists this section again would come back here: the guard
    // ends that loop with the section itself.
    if (parent && (parent->m_nType == TAG_TEST || parent->m_nType == TAG_TSEC)) {
      // The section is no page, so a SearchEntries loop that receives it moves on to its next
      // entry.
      if (m_bSearching) return this;
      m_bSearching = true;
      CPlate* page = static_cast<CPlate*>(parent)->FindFirstPage();
      m_bSearching = false;
      return page;
    }
    found = SearchEntries(m_children);
  } else if (m_nRandomCount != 0) {
    found = SearchEntries(m_pages);
  } else {
    found = SearchEntries(m_children);
  }
  return found ? found : this;
}

void CTestSection::CollectPages(std::vector<CPlate*>& list, bool all) {
  // Cleared in every mode: after a call with `all` true, no earlier draw is left for FindFirstPage
  // to use.
  m_pages.clear();
  // Nested sections draw first, and this section draws from their results. With a count of 3, four
  // pages of its own and a nested section drawing 2, the pool holds at most 6 pages.
  if (m_nRandomCount != 0 && !all) {
    std::vector<CPlate*> pool;
    for (CBaseObject* child : m_children) {
      if (child->m_nType == TAG_PAGE) pool.push_back(static_cast<CPlate*>(child));
      else if (auto* section = dynamic_cast<CTestSection*>(child)) section->CollectPages(pool, false);
    }
    m_pages = DrawRandomPages(pool, m_nRandomCount, m_nId);
    list.insert(list.end(), m_pages.begin(), m_pages.end());
    return;
  }
  for (CBaseObject* child : m_children) {
    if (child->m_nType == TAG_PAGE) list.push_back(static_cast<CPlate*>(child));
    else if (auto* section = dynamic_cast<CTestSection*>(child)) section->CollectPages(list, all);
  }
}
