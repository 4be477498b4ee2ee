#include "model/BaseObject.h"

#include <tinyxml.h>

#include <algorithm>

#include "actions/Action.h"
#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/LegacyValues.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/UserMessages.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"

bool IsContainerTag(ObjectTypeTag tag) {
  switch (tag) {
    case TAG_TITL: case TAG_CHAP: case TAG_SECT: case TAG_PAGE: case TAG_FRAM:
    case TAG_ASSU: case TAG_TEST: case TAG_TSEC: case TAG_TRST: case TAG_QUST:
      return true;
    default:
      return false;
  }
}

CBaseObject::CBaseObject(CTitleData* title, CBaseObject* parent, ObjectTypeTag tag, const WString& name)
    : m_strName(name), m_nType(tag), m_nId(title ? title->NewObjectId() : 0), m_pParent(parent) {}

CBaseObject::~CBaseObject() {
  while (!m_children.empty()) {
    CBaseObject* child = m_children.back();
    m_children.pop_back();
    delete child;
  }
}

void CBaseObject::AppendChild(CBaseObject* child) {
  if (child->m_pParent && child->m_pParent != this) child->m_pParent->RemoveChild(child);
  else RemoveChild(child);
  child->m_pParent = this;
  m_children.push_back(child);
}

bool CBaseObject::RemoveChild(CBaseObject* child) {
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it == m_children.end()) return false;
  m_children.erase(it);
  return true;
}

uint32_t CBaseObject::GetTreeRecordSize() const {
  uint32_t size = GetRecordSize() + 8;
  for (const CBaseObject* child : m_children) size += child->GetTreeRecordSize();
  return size;
}

bool CBaseObject::HasClickAction() const {
  for (const CBaseObject* child : m_children) {
    if (child->m_nType != TAG_ACTN) continue;
    int32_t trigger = static_cast<const CAction*>(child)->m_nTrigger;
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
  if (rc->right < rc->left) rc->right = rc->left;
  if (rc->bottom < rc->top) rc->bottom = rc->top;
}

void CBaseObject::DropReferences(const RemovedObjectSet& removed) {
  for (CBaseObject* child : m_children)
    if (IsRealPointer(child)) child->DropReferences(removed);
}

CBaseObject* CBaseObject::FindById(int32_t id) {
  if (m_nId == id) return this;
  for (CBaseObject* child : m_children)
    if (CBaseObject* found = child->FindById(id)) return found;
  return nullptr;
}

uint32_t CBaseObject::SetLastUpdated(uint32_t time) {
  m_nLastUpdated = time != 0 ? time : uint32_t(GetClock().Now());
  return m_nLastUpdated;
}

bool CBaseObject::IsUnderAuthorControl(const CTitleData* title) const {
  if (!title || !(title->m_nTitleFlags & TITLEFLAG_AUTHORPASSWORD)) return false;
  for (const CBaseObject* o = this; o; o = o->m_pParent)
    if (o->m_nFlags & OBJFLAG_AUTHORCONTROL) return true;
  return false;
}

void CBaseObject::ReadXml(CTitleData* title, const TiXmlElement* element) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "id")) {
      m_nId = XmlGetInt(a);
    } else if (XmlNameIs(a, "parent")) {
      if (m_nType == TAG_TITL) continue;
      int32_t parentId = XmlGetInt(a);
      CBaseObject* parent = title ? title->FindObjectById(parentId) : nullptr;
      // A parent inside this object's own subtree would make a cycle.
      for (CBaseObject* p = parent; p; p = p->m_pParent)
        if (p == this) parent = nullptr;
      if (!parent) throw CXMLParsingError(1, XmlGetNodeName(element));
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
  m_nId = int32_t(ReadUInt32(file));
  if (length <= 4) return 4;
  int32_t parentId = int32_t(ReadUInt32(file));
  if (m_nType != TAG_TITL) {
    CBaseObject* parent = title ? title->FindObjectById(parentId) : nullptr;
    for (CBaseObject* p = parent; p; p = p->m_pParent)
      if (p == this) parent = nullptr;
    if (!parent) {
      ShowUserMessage(LoadResString(32005), MB_OK);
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
  consumed += ReadStringList(file, nullptr);
  ReadUInt32(file);
  return consumed + 4;
}

uint32_t FinishNestedPart(CBinaryFile& file, uint32_t partLength, uint32_t read, uint32_t left) {
  if (read < partLength && partLength <= left) {
    file.Seek(int64_t(partLength - read), CBinaryFile::kCurrent);
    return partLength;
  }
  return read;
}
