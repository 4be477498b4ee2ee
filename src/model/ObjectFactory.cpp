#include "model/ObjectFactory.h"

#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/XmlReaders.h"
#include "common/XmlShape.h"
#include "model/AssignableUnit.h"
#include "model/Plate.h"
#include "model/TitleData.h"

namespace {

template <ObjectTypeTag Tag>
CBaseObject* MakePlate(CTitleData* title) {
  return new CPlate(title, nullptr, Tag, WString());
}

CBaseObject* MakeUnit(CTitleData* title) { return new CAssignableUnit(title, nullptr); }

void Read(CBaseObject* object, CTitleData* title, const TiXmlElement* element) { object->ReadXml(title, element); }

struct BuiltIn {
  const char* element;
  XmlObjectMaker maker;
};

const BuiltIn kBuiltIns[] = {
    {"title", {MakePlate<TAG_TITL>, Read}},   {"chapter", {MakePlate<TAG_CHAP>, Read}},
    {"section", {MakePlate<TAG_SECT>, Read}}, {"page", {MakePlate<TAG_PAGE>, Read}},
    {"frame", {MakePlate<TAG_FRAM>, Read}},   {"assignableunit", {MakeUnit, Read}},
};

bool WalkObjectElements(CTitleData& title, TiXmlElement* element, int recurse, ObjectMakerCache& makers) {
  bool failed = false;
  for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (title.m_bCancelRequest) return false;
    const XmlObjectMaker* maker = makers.Find(child->ValueStr());
    if (maker && !title.ReadXmlObject(*maker, child)) failed = true;
    // An element holding no element (a value) has nothing more to make.
    if ((recurse & 1) && child->FirstChildElement()) WalkObjectElements(title, child, recurse, makers);
  }
  return !failed;
}

// Takes a failed object out of the tree again and deletes it.
void DiscardMade(std::unique_ptr<CBaseObject>& object) {
  if (CBaseObject* parent = object->GetParent()) parent->RemoveChild(object.get());
  object.reset();
}

}  // namespace

const XmlObjectMaker* FindObjectMaker(std::string_view element) {
  for (const BuiltIn& b : kBuiltIns)
    if (element == b.element) return &b.maker;
  return FindXmlObjectMaker(element);
}

bool CTitleData::ReadXmlObject(const XmlObjectMaker& maker, const TiXmlElement* element) {
  std::unique_ptr<CBaseObject> object(maker.create(this));
  if (!object) return false;
  if (element->ValueStr() == "title") {
    // A second title element would replace the root that the objects read
    // so far hang from.
    if (m_pRoot) return false;
    // Bad data here ends the load; the object is deleted on the way out.
    maker.read(object.get(), this, element);
    m_pRoot = static_cast<CPlate*>(object.release());
    IndexSubtree(m_pRoot);
    return true;
  }
  try {
    maker.read(object.get(), this, element);
  } catch (const CXMLParsingError&) {
    DiscardMade(object);
    return false;
  } catch (...) {
    DiscardMade(object);
    throw;
  }
  // Without a parent nothing would own the object.
  if (!object->GetParent()) return false;
  object.release();
  return true;
}

void CTitleData::IndexObject(CBaseObject* object) {
  object->m_pIndexTitle = this;
  object->m_nIndexedId = object->m_nId;
  ObjectIdIndex::Holders& holders = m_idIndex.Enter(object->m_nId);
  if (holders.count++ == 0) holders.found = object;
}

void CTitleData::UnindexObject(CBaseObject* object) {
  if (object->m_pIndexTitle != this) return;
  object->m_pIndexTitle = nullptr;
  ObjectIdIndex::Holders* holders = m_idIndex.Find(object->m_nIndexedId);
  if (!holders) return;
  if (--holders->count == 0) {
    m_idIndex.Erase(holders);
  } else if (holders->found == object) {
    holders->found = nullptr;
  }
}

void CTitleData::ReserveIdIndex(size_t elements) {
  // An object's element holds about eight others (its values), so that the
  // index grows once instead of rehashing as the objects come.
  m_idIndex.Reserve(std::max<size_t>(m_idIndex.Size(), elements / 8));
}

void CTitleData::IndexSubtree(CBaseObject* object) {
  if (m_idIndex.Empty()) m_idIndex.Reserve(1024);
  // An object just read has no children yet: no walk.
  if (object->m_children.empty()) {
    if (object->m_pIndexTitle == this) return;
    if (object->m_pIndexTitle) object->m_pIndexTitle->UnindexObject(object);
    IndexObject(object);
    return;
  }
  std::vector<CBaseObject*> todo{object};
  while (!todo.empty()) {
    CBaseObject* o = todo.back();
    todo.pop_back();
    if (o->m_pIndexTitle == this) continue;
    if (o->m_pIndexTitle) o->m_pIndexTitle->UnindexObject(o);
    IndexObject(o);
    for (auto it = o->m_children.rbegin(); it != o->m_children.rend(); ++it) todo.push_back(*it);
  }
}

void CTitleData::UnindexSubtree(CBaseObject* object) {
  std::vector<CBaseObject*> todo{object};
  while (!todo.empty()) {
    CBaseObject* o = todo.back();
    todo.pop_back();
    UnindexObject(o);
    todo.insert(todo.end(), o->m_children.begin(), o->m_children.end());
  }
}

CBaseObject* CTitleData::FindObjectById(int32_t id) {
  if (!m_pRoot) return nullptr;
  // A root set directly (a tree built by hand) enters the index here.
  if (m_pRoot->m_pIndexTitle != this) IndexSubtree(m_pRoot);
  ObjectIdIndex::Holders* holders = m_idIndex.Find(id);
  if (!holders) return nullptr;
  CBaseObject*& found = holders->found;
  if (!found || found->m_nId != id) found = m_pRoot->FindInSubtree(id);
  return found;
}

bool CTitleData::CreateObjectsFromXml(TiXmlElement* element, int recurse) {
  // Objects look their pictures up by id, each in a list of resources that
  // would be read from end to end and no longer be in cache.
  const ResourceIndexScope resources(*this);
  ObjectMakerCache makers;
  return WalkObjectElements(*this, element, recurse, makers);
}

CTitleData::ObjectsRead CTitleData::CreateObjectsFromText(TitleObjectText& objects, uint32_t group) {
  // As in CreateObjectsFromXml.
  const ResourceIndexScope resources(*this);
  const std::vector<XmlSpan>& spans = objects.spans;
  auto first = std::lower_bound(spans.begin(), spans.end(), group,
                                [](const XmlSpan& span, uint32_t g) { return span.group < g; });
  bool failed = false;
  std::string piece;
  for (size_t i = size_t(first - spans.begin()); i < spans.size() && spans[i].group == group; ++i) {
    if (m_bCancelRequest) return ObjectsRead::kStopped;
    const XmlSpan& span = spans[i];
    // The element with each object element nested in it left empty and
    // without attributes (they follow, read on their own): its values keep
    // the text nodes and elements a whole parse gives them.
    piece.clear();
    size_t from = span.begin;
    for (size_t c = i + 1; c < span.skip; c = spans[c].skip) {
      piece.append(objects.text, from, spans[c].begin + spans[c].tag - from).append("/>");
      from = spans[c].end;
    }
    piece.append(objects.text, from, span.end - from);
    TiXmlDocument document;
    document.SetTabSize(0);
    XmlParseBuffer(document, piece, objects.encoding);
    TiXmlElement* element = document.RootElement();
    if (document.Error() || !element) {
      objects.error = document.Error() ? document.ErrorDesc() : "";
      return ObjectsRead::kBroken;
    }
    const XmlObjectMaker* maker = objects.makers.Find(element->ValueStr());
    // As in the walk of a parsed document, only a child of "objectdata" that
    // fails is told of.
    if (maker && !ReadXmlObject(*maker, element) && span.depth == 2) failed = true;
  }
  return failed ? ObjectsRead::kSomeLost : ObjectsRead::kAll;
}
