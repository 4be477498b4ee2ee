/*
 * Builds the text of a reference list in two stages. ObjectsInScope first gathers the objects of
 * the page, section, chapter or title that the list covers; AddReferences then appends an entry
 * for each reference those objects hold, in the order they were gathered. The text is made afresh
 * on each call, and the list object itself supplies only its scope and, when no page is given, its
 * place in the tree.
 */
#include "objects/ObjReferenceList.h"

#include <tinyxml.h>

#include <algorithm>
#include <unordered_set>

#include "common/NameTable.h"
#include "common/XmlReaders.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/Reference.h"
#include "model/TitleData.h"
#include "objects/ObjAnimImage.h"
#include "objects/ObjDocument.h"
#include "objects/ObjImage.h"
#include "objects/ObjMedia.h"
#include "objects/ObjText.h"

namespace {

// Objects shown on the page, its own and the inherited ones.
void AddShownObjects(CPlate* page, std::vector<CBaseObject*>& list) {
  if (!page) return;
  CPlate::CollectPageObjects(page, list, 0);
  CPlate::RemoveExcludedObjects(page, list);
}

// Keeps the last occurrence of every object.
void RemoveEarlierDuplicates(std::vector<CBaseObject*>& list) {
  // Going from the back, the first successful insert of an object is its last occurrence. That
  // leaves kept in reverse, so it is turned round again at the end: A B A C gives B A C. An object
  // shown on several pages is thus listed once.
  std::unordered_set<CBaseObject*> seen;
  std::vector<CBaseObject*> kept;
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (seen.insert(*it).second) kept.push_back(*it);
  list.assign(kept.rbegin(), kept.rend());
}

void AddSubtree(CBaseObject* object, std::vector<CBaseObject*>& list) {
  list.push_back(object);
  for (CBaseObject* child : object->GetChildren()) AddSubtree(child, list);
}

CBaseObject* FindAncestor(CBaseObject* from, ObjectTypeTag tag, std::initializer_list<ObjectTypeTag> stops) {
  for (CBaseObject* o = from; o; o = o->GetParent()) {
    if (o->GetType() == tag) return o;
    if (std::find(stops.begin(), stops.end(), o->GetType()) != stops.end()) return nullptr;
  }
  return nullptr;
}

std::vector<CBaseObject*> ObjectsInScope(CTitleData* title, ObjectTypeTag scope, CPlate* page,
                                         const std::vector<CBaseObject*>& pageList) {
  std::vector<CBaseObject*> list;
  if (scope == TAG_PAGE) {
    AddShownObjects(page, list);
  } else if (scope == TAG_TITL) {
    if (title && title->m_pRoot) AddSubtree(title->m_pRoot, list);
  } else if (scope == TAG_CHAP) {
    CBaseObject* chapter = FindAncestor(page, TAG_CHAP, {TAG_TITL});
    // The page list must hold chapters as well as pages, since a chapter's pages are those that
    // follow it up to the next chapter. In C1, P1, P2, C2, P3, a page of C1 gives P1 and P2. A
    // chapter that is not in the list gives no objects.
    auto at = std::find(pageList.begin(), pageList.end(), chapter);
    if (!chapter || at == pageList.end()) return list;
    for (++at; at != pageList.end() && (*at)->GetType() != TAG_CHAP; ++at)
      if ((*at)->GetType() == TAG_PAGE) AddShownObjects(static_cast<CPlate*>(*at), list);
    RemoveEarlierDuplicates(list);
  } else if (scope == TAG_SECT) {
    CBaseObject* section = FindAncestor(page, TAG_SECT, {TAG_TITL, TAG_FRAM, TAG_CHAP, TAG_ASSU});
    if (!section) return list;
    // Only direct children are looked at: objects on the section itself and its pages, but not the
    // sections nested in it.
    for (CBaseObject* child : section->GetChildren()) {
      if (child->GetType() == TAG_CWOB) list.push_back(child);
      else if (child->GetType() == TAG_PAGE) AddShownObjects(static_cast<CPlate*>(child), list);
    }
    RemoveEarlierDuplicates(list);
  }
  return list;
}

// The references an object shows: its own one, or a text's list.
std::vector<const CReference*> ReferencesOf(CBaseObject* object) {
  std::vector<const CReference*> refs;
  if (object->GetType() != TAG_CWOB) return refs;
  if (auto* text = dynamic_cast<CObjText*>(object)) {
    for (const auto& r : text->m_references) refs.push_back(r.get());
  } else if (auto* image = dynamic_cast<CObjImage*>(object)) {
    if (image->m_reference.m_bPresent) refs.push_back(&image->m_reference);
  } else if (auto* document = dynamic_cast<CObjDocument*>(object)) {
    if (document->m_reference.m_bPresent) refs.push_back(&document->m_reference);
  } else if (auto* media = dynamic_cast<CMediaObject*>(object)) {
    if (media->m_reference.m_bPresent) refs.push_back(&media->m_reference);
  } else if (auto* anim = dynamic_cast<CObjAnimImage*>(object)) {
    if (anim->m_reference.m_bPresent) refs.push_back(&anim->m_reference);
  }
  return refs;
}

void AppendEntry(WString& text, const CReference& ref) {
  // The entry is built apart from the text so that the separator test sees this reference alone.
  // With only an author and a date the result is "Author, Date." with no empty places between
  // commas.
  WString entry;
  auto add = [&entry](const WString& part) {
    if (part.IsEmpty()) return;
    if (!entry.IsEmpty()) entry += u", ";
    entry += part;
  };
  add(ref.m_strAuthor);
  // The title is tested here because, once quoted, an empty one would no longer look empty to add.
  if (!ref.m_strTitle.IsEmpty()) add(WString(u"\"") + ref.m_strTitle + WString(u"\""));
  add(ref.m_strPublisher);
  add(ref.m_strDate);
  text += entry;
  text += u".\r\n\r\n";
}

void AddReferences(CBaseObject* object, bool withChildren, WString& text, uint32_t* latest) {
  const std::vector<const CReference*> refs = ReferencesOf(object);
  for (const CReference* ref : refs) AppendEntry(text, *ref);
  if (!refs.empty() && latest) *latest = std::max(*latest, object->m_nLastUpdated);
  if (withChildren)
    for (CBaseObject* child : object->GetChildren()) AddReferences(child, true, text, latest);
}

}  // namespace

CObjReferenceList::CObjReferenceList(CTitleData* title, CBaseObject* parent, const WString& name)
    : CCWObject(title, parent, CONTENT_REFERENCELIST, nullptr, name), CTextStyleObj(0xFFFFFF, 0) {}

void CObjReferenceList::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  if (const TiXmlAttribute* a = XmlFindAttribute(element, "scope")) {
    // The order must match the names on the next line, as the index of the name picks the tag.
    static const ObjectTypeTag tags[] = {TAG_TITL, TAG_CHAP, TAG_SECT, TAG_PAGE};
    m_nScope = tags[RequireNameIndex(a, {"title", "chapter", "section", "page"})];
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) ReadStyleElement(c);
}

uint32_t CObjReferenceList::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore()) return 4;
  // The record holds the tag itself, not an index into a table as the XML path uses.
  r.U32(m_nScope);
  return r.Consumed();
}

bool BuildReferenceListText(CTitleData* title, CObjReferenceList* list, WString& text, CPlate* page,
                            const std::vector<CBaseObject*>* pageList, uint32_t* latest) {
  // Both outputs are reset before the null test, so a null list gives empty text and a time of 0.
  text = WString();
  if (latest) *latest = 0;
  if (!list) return true;
  if (!page) page = CPlate::GetContainer(list->GetParent());
  static const std::vector<CBaseObject*> none;
  // Only the chapter scope reads this list. With neither a given list nor a title it is empty, and
  // a chapter then yields nothing.
  const std::vector<CBaseObject*>& pages = pageList ? *pageList : title ? title->m_pageList : none;
  const bool whole = list->m_nScope == TAG_TITL;
  // For the whole title the gathered list already holds every object of the tree, so going down
  // into children again would repeat their references. The other scopes do go down.
  for (CBaseObject* object : ObjectsInScope(title, list->m_nScope, page, pages))
    AddReferences(object, !whole, text, latest);
  return true;
}
