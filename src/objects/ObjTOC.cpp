/*
 * Loads a table of contents from XML or from a binary record and keeps its pointers to other
 * objects valid. The readers store the frame object and the excluded pages as plain ids, and
 * ResolveReferences turns them into pointers later. GetScopePlate passes the frame pointer on, so
 * it belongs after that step. DropReferences has to run when objects are removed, because the
 * pointers kept here would otherwise outlive them.
 */
#include "objects/ObjTOC.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/NameTable.h"
#include "common/XmlReaders.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"

namespace {

// A resource id: 0, -1 and unknown ids give none.
CRes* TocResourceOrNone(CTitleData* title, int32_t id) {
  // Without a title there is nowhere to look, so even a real id gives none.
  return IsNoneId(id) || !title ? nullptr : title->FindResourceById(id);
}

}  // namespace

ObjectTypeTag ReadPlateScope(const TiXmlAttribute* attribute) {
  // The two tables run in parallel: "section" is found at index 2 and gives tags[2], TAG_SECT. An
  // entry added to one table needs its partner at the same place in the other.
  static const ObjectTypeTag tags[] = {TAG_TITL, TAG_CHAP, TAG_SECT, TAG_TEST, TAG_TSEC};
  static const char* const names[] = {"title", "chapter", "section", "test", "testsection"};
  const int32_t i = FindNameIndex(attribute->Value(), names);
  if (i < 0) throw CXMLParsingError(XMLERROR_INVALIDDATA, u"scope");
  return tags[i];
}

CObjTOC::CObjTOC(CTitleData* title, CBaseObject* parent, const WString& name)
    : CCWObject(title, parent, CONTENT_TOC, nullptr, name), CTextStyleObj(0xFFFFFF, 0) {
  if (title && title->m_pRoot) title->m_pRoot->GetFont(&m_font, nullptr);
}

void CObjTOC::PropagateLastUpdated(uint32_t time, CBaseObject* target) {
  // The time moves forward and not back: a stored 100 stays when 90 arrives. Before
  // ResolveReferences has set the frame pointer, this test does nothing.
  if (m_pFrameObject && m_pFrameObject == target && m_nLastUpdated < time) m_nLastUpdated = time;
  CCWObject::PropagateLastUpdated(time, target);
}

void CObjTOC::ResolveReferences(CTitleData* title) {
  m_pFrameObject = FindObjectOrNone(title, m_nFrameObjectId);
  m_excluded.Resolve(title, true, false);
}

void CObjTOC::DropReferences(const RemovedObjectSet& removed) {
  m_excluded.Drop(removed);
  // The id stays, so a later ResolveReferences looks the frame object up again.
  if (m_pFrameObject && removed.count(m_pFrameObject)) m_pFrameObject = nullptr;
  DropIfRemoved(m_pInProgressImage, removed);
  DropIfRemoved(m_pNotStartedImage, removed);
  CCWObject::DropReferences(removed);
}

void CObjTOC::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  // An attribute that is absent leaves its field at the default. The two images are looked up at
  // once, while "objframe" is stored as an id, since its object may not have been read yet.
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "showpages")) m_bShowPages = XmlGetBool(a);
    else if (XmlNameIs(a, "useicons")) m_bUseIcons = XmlGetBool(a);
    else if (XmlNameIs(a, "transframe")) m_bTransparentFrame = XmlGetBool(a);
    else if (XmlNameIs(a, "objframe")) m_nFrameObjectId = XmlGetInt(a);
    else if (XmlNameIs(a, "inprogimg")) m_pInProgressImage = TocResourceOrNone(title, XmlGetInt(a));
    else if (XmlNameIs(a, "notstartedimg")) m_pNotStartedImage = TocResourceOrNone(title, XmlGetInt(a));
    else if (XmlNameIs(a, "scope")) m_nScope = ReadPlateScope(a);
    else if (XmlNameIs(a, "appearance"))
      m_nAppearance = RequireNameIndex(a, {"indentedlist", "treeview", "dropdownlist"});
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (ReadStyleElement(c)) continue;
    // An excluded page without an "id" attribute is passed over.
    if (XmlNameIs(c, "excludedpage"))
      if (const TiXmlAttribute* id = XmlFindAttribute(c, "id")) m_excluded.m_ids.push_back(XmlGetInt(id));
  }
}

uint32_t CObjTOC::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  // A record may end after the base part; the fields below then keep their values.
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore())
    return r.Consumed();
  // The order of these reads is the record's layout: swapping two lines would fill one field from
  // another's bytes.
  r.I32(m_bShowPages);
  r.I32(m_bUseIcons);
  r.I32(m_nAppearance);
  r.I32(m_bTransparentFrame);
  r.U32(m_crBackground);
  r.U32(m_crText);
  r.Font(m_font);
  r.I32(m_nFrameObjectId);
  r.U32(m_nScope);
  return r.Consumed();
}

CPlate* CObjTOC::GetScopePlate(CTitleData* title) {
  // The leading :: picks the free function, which the member of the same name would otherwise
  // hide.
  return ::GetScopePlate(title, m_pParent, m_nScope, m_pFrameObject);
}
