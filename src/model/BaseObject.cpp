/*
 * Keeps the tree of title objects: ownership, ids, the base fields shared by both file formats and
 * the walks over descendants. A parent owns its children, and the methods that add or remove one
 * keep the child list and the title's id index in step. Changes to the tree raise a global stamp
 * by which caches notice that they are out of date. Both readers attach the object to a parent
 * looked up by id, so a parent has to be loaded before its children.
 */
#include "model/BaseObject.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/BinaryFile.h"
#include "common/StringIds.h"
#include "common/XmlReaders.h"
#include "model/ActionCodes.h"
#include "model/LegacyValues.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/TitleNodes.h"
#include "model/UserMessages.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"

namespace {

// Whether `child` may hang from `parent`: not inside its own subtree (a
// cycle), and its subtree no deeper than a title may nest.
bool CanTakeChild(const CBaseObject* parent, const CBaseObject* child) {
  if (!parent) return false;
  int depth = 1;
  // After the loop depth is the level the child would get, 2 under a root. A parent already at 128
  // is refused, as its child would sit at 129.
  for (const CBaseObject* p = parent; p; p = p->m_pParent, ++depth)
    if (p == child || depth >= kMaxObjectDepth) return false;
  // The child's own children (a reader may have made some) sit below it.
  if (child->m_children.empty()) return depth <= kMaxObjectDepth;
  // Counts the levels below the child with an explicit stack instead of recursion. A child at
  // depth 120 may bring 8 more levels, not 9.
  int below = 0;
  std::vector<std::pair<const CBaseObject*, int>> todo{{child, 0}};
  while (!todo.empty()) {
    auto [o, d] = todo.back();
    todo.pop_back();
    below = std::max(below, d);
    for (const CBaseObject* c : o->m_children) todo.push_back({c, d + 1});
  }
  return depth + below <= kMaxObjectDepth;
}

}  // namespace

bool IsContainerTag(ObjectTypeTag tag) {
  switch (tag) {
    case TAG_TITL:
    case TAG_CHAP:
    case TAG_SECT:
    case TAG_PAGE:
    case TAG_FRAM:
    case TAG_ASSU:
    case TAG_TEST:
    case TAG_TSEC:
    case TAG_TRST:
    case TAG_QUST:
      return true;
    default:
      return false;
  }
}

CBaseObject::CBaseObject(CTitleData* title, CBaseObject* parent, ObjectTypeTag tag, const WString& name)
    : m_strName(name), m_nType(tag), m_nId(title ? title->NewObjectId() : 0), m_pParent(parent) {}

namespace {
uint64_t treeStamp = 1;
uint64_t drawnPagesStamp = 1;
}  // namespace

uint64_t TreeStamp() { return treeStamp; }
void TouchTree() { ++treeStamp; }
uint64_t DrawnPagesStamp() { return drawnPagesStamp; }
void TouchDrawnPages() { ++drawnPagesStamp; }

// Does not take the object out of its parent's list, so an object still in a tree must go through
// RemoveChild before it is deleted on its own. Each child leaves the list before its own delete,
// so the list holds no deleted object meanwhile.
CBaseObject::~CBaseObject() {
  TouchTree();
  if (m_pIndexTitle) m_pIndexTitle->UnindexObject(this);
  while (!m_children.empty()) {
    CBaseObject* child = m_children.back();
    m_children.pop_back();
    delete child;
  }
}

bool CBaseObject::DetachChild(CBaseObject* child) {
  // Searched from the end: the child just appended is the one taken out
  // again most often.
  auto it = std::find(m_children.rbegin(), m_children.rend(), child);
  if (it == m_children.rend()) return false;
  // This is the forward iterator to the match itself: with a, b, c and a match on b, it.base()
  // alone would point to c.
  m_children.erase(std::next(it).base());
  TouchTree();
  return true;
}

void CBaseObject::MoveIndexedSubtree(CBaseObject* child) {
  // A move inside one title leaves the index entries valid, so the subtree is not walked.
  if (child->m_pIndexTitle == m_pIndexTitle) return;
  if (child->m_pIndexTitle) child->m_pIndexTitle->UnindexSubtree(child);
  if (m_pIndexTitle) m_pIndexTitle->IndexSubtree(child);
}

void CBaseObject::AppendChild(CBaseObject* child) {
  // Appending a child that this object already holds therefore moves it to the end instead of
  // listing it twice. When only the constructor has set the parent, DetachChild finds nothing and
  // changes nothing.
  if (child->m_pParent) child->m_pParent->DetachChild(child);
  child->m_pParent = this;
  m_children.push_back(child);
  TouchTree();
  MoveIndexedSubtree(child);
}

void CBaseObject::InsertChild(size_t at, CBaseObject* child) {
  if (child->m_pParent) child->m_pParent->DetachChild(child);
  child->m_pParent = this;
  // The position counts after the child was taken out: moving a in a, b, c to 2 gives b, c, a.
  // Larger values append.
  m_children.insert(m_children.begin() + std::ptrdiff_t(std::min(at, m_children.size())), child);
  TouchTree();
  MoveIndexedSubtree(child);
}

// On success the caller owns the child, whose m_pParent still names this object.
bool CBaseObject::RemoveChild(CBaseObject* child) {
  if (!DetachChild(child)) return false;
  if (child->m_pIndexTitle) child->m_pIndexTitle->UnindexSubtree(child);
  return true;
}

void CBaseObject::SetId(int32_t id) {
  CTitleData* title = m_pIndexTitle;
  // The old entry goes before the id changes, since the index is keyed by id. The local keeps the
  // title so that the object returns to the same index.
  if (title) title->UnindexObject(this);
  m_nId = id;
  TouchTree();
  if (title) title->IndexObject(this);
}

int CBaseObject::GetDepth() const {
  int depth = 1;
  for (const CBaseObject* p = m_pParent; p; p = p->m_pParent) ++depth;
  return depth;
}

uint32_t CBaseObject::GetTreeRecordSize() const {
  // Every object adds 8 bytes to its own record size: a parent and two leaves with record sizes of
  // 0 make 24.
  uint32_t size = GetRecordSize() + 8;
  for (const CBaseObject* child : m_children) size += child->GetTreeRecordSize();
  return size;
}

bool CBaseObject::HasClickAction() const {
  for (const CBaseObject* child : m_children) {
    if (child->m_nType != TAG_ACTN) continue;
    const IActionNode* action = AsActionNode(child);
    const int32_t trigger = action ? action->Trigger() : -1;
    if (trigger == TRIGGER_MOUSECLICK || trigger == TRIGGER_MOUSEDOUBLECLICK) return true;
  }
  return false;
}

void CBaseObject::PropagateLastUpdated(uint32_t time, CBaseObject* target) {
  for (CBaseObject* child : m_children) child->PropagateLastUpdated(time, target);
}

void CBaseObject::DetachRuntime() {
  m_pWnd = nullptr;
  for (CBaseObject* child : m_children) child->DetachRuntime();
}

void CBaseObject::UnionBounds(RECT* rc, CPlate* page) {
  for (CBaseObject* child : m_children) child->UnionBounds(rc, page);
  // An inverted rectangle collapses to its left or top edge: left 10 and right 5 become 10 and 10.
  if (rc->right < rc->left) rc->right = rc->left;
  if (rc->bottom < rc->top) rc->bottom = rc->top;
}

void CBaseObject::DropReferences(const RemovedObjectSet& removed) {
  for (CBaseObject* child : m_children)
    if (IsRealPointer(child)) child->DropReferences(removed);
}

CBaseObject* CBaseObject::FindById(int32_t id) {
  // The index covers the whole title, so only the root may use it; from elsewhere it could answer
  // an object outside this subtree.
  if (m_pIndexTitle && m_pIndexTitle->m_pRoot == this) return m_pIndexTitle->FindObjectById(id);
  return FindInSubtree(id);
}

CBaseObject* CBaseObject::FindInSubtree(int32_t id) {
  std::vector<CBaseObject*> todo{this};
  while (!todo.empty()) {
    CBaseObject* o = todo.back();
    todo.pop_back();
    if (o->m_nId == id) return o;
    // Pushed in reverse so that the first child is taken next; with a duplicate id the first
    // object in reading order wins.
    for (auto it = o->m_children.rbegin(); it != o->m_children.rend(); ++it) todo.push_back(*it);
  }
  return nullptr;
}

uint32_t CBaseObject::SetLastUpdated(uint32_t time) {
  m_nLastUpdated = time != 0 ? time : uint32_t(GetClock().Now());
  return m_nLastUpdated;
}

bool CBaseObject::IsUnderAuthorControl(const CTitleData* title) const {
  // Marks on objects count only while the title has this flag; a mark on an ancestor then covers
  // the object too.
  if (!title || !(title->m_nTitleFlags & TITLEFLAG_AUTHORPASSWORD)) return false;
  for (const CBaseObject* o = this; o; o = o->m_pParent)
    if (o->m_nFlags & OBJFLAG_AUTHORCONTROL) return true;
  return false;
}

void CBaseObject::ReadXml(CTitleData* title, const TiXmlElement* element) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "id")) {
      SetId(XmlGetInt(a));
    } else if (XmlNameIs(a, "parent")) {
      if (m_nType == TAG_TITL) continue;
      int32_t parentId = XmlGetInt(a);
      CBaseObject* parent = title ? title->FindObjectById(parentId) : nullptr;
      // An unknown parent, a cycle and a tree too deep all end here, before the tree is changed.
      if (!CanTakeChild(parent, this)) throw CXMLParsingError(XMLERROR_INVALIDDATA, XmlGetNodeName(element));
      parent->AppendChild(this);
    } else if (XmlNameIs(a, "authorcontrol")) {
      if (XmlGetBool(a)) m_nFlags |= OBJFLAG_AUTHORCONTROL;
      else m_nFlags &= ~OBJFLAG_AUTHORCONTROL;
    } else if (XmlNameIs(a, "socialobj")) {
      if (XmlGetBool(a)) m_nFlags |= OBJFLAG_SOCIALOBJ;
      else m_nFlags &= ~OBJFLAG_SOCIALOBJ;
    }
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "name")) m_strName = XmlGetText(c);
    else if (XmlNameIs(c, "objdescription")) m_strDescription = XmlGetText(c);
    else if (XmlNameIs(c, "lastupdated")) m_nLastUpdated = uint32_t(XmlGetInt(c));
  }
}

uint32_t CBaseObject::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  SetId(int32_t(ReadUInt32(file)));
  // A record may end after the id, parent, name, flags or time; the fields it does not reach keep
  // their values.
  if (length <= 4) return 4;
  int32_t parentId = int32_t(ReadUInt32(file));
  if (m_nType != TAG_TITL) {
    CBaseObject* parent = title ? title->FindObjectById(parentId) : nullptr;
    if (!CanTakeChild(parent, this)) {
      ShowUserMessage(LoadResString(IDS_DATA_CORRUPTED), MB_OK);
      throw CFileError(CFileError::kEndOfFile, file.GetFileName());
    }
    parent->AppendChild(this);
  }
  if (length <= 8) return 8;
  uint32_t consumed = 8 + ReadString(file, m_strName);
  if (consumed >= length) return consumed;
  m_nFlags = ReadUInt32(file);
  consumed += 4;
  if (consumed >= length) return consumed;
  m_nLastUpdated = ReadUInt32(file);
  consumed += 4;
  if (consumed >= length) return consumed;
  // The list and the value after it are not kept, but they must be read so that the file position
  // and the returned count are right for the fields of a derived class.
  consumed += ReadStringList(file, nullptr);
  ReadUInt32(file);
  return consumed + 4;
}
