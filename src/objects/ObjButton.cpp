/*
 * Reads a button from XML or a binary record, together with its click action, its two extra
 * pictures and its creator data. Both readers run the base class first and then fill the same
 * fields. A status indicator uses the same picture fields and stores the id of the object it
 * tracks; ResolveReferences turns that id into a pointer, so it has to run after reading, once the
 * title's tree can be searched.
 */
#include "objects/ObjButton.h"

#include <tinyxml.h>

#include <algorithm>
#include <memory>

#include "common/XmlReaders.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "objects/Action.h"
#include "objects/ActionItemReading.h"
#include "objects/CreatorData.h"

namespace {

// The longest creator text: two characters for every byte of the block.
constexpr int kMaxCreatorText = int(2 * kButtonCreatorBlockSize);

bool Uses508Options(const CTitleData* title) {
  // A title that is null or has no root yet counts as not using the options, so its buttons start
  // on top.
  return title && title->m_pRoot && (title->m_pRoot->m_nPlateFlags & PLATEFLAG_USE508);
}

}  // namespace

CObjButton::CObjButton(CTitleData* title, CBaseObject* parent, CRes* resource, const WString& name, CRes* over,
                       CRes* clicked)
    : CCWObject(title, parent, CONTENT_BUTTON, resource, name), m_pOverRes(over), m_pClickedRes(clicked) {
  m_bProportional = 1;
  m_bOnTop = Uses508Options(title) ? 0 : 1;
}

// An empty creator block adds nothing; a full one of 688 bytes makes the record 28 + 688 = 716
// bytes longer than the base.
uint32_t CObjButton::GetRecordSize() const { return CCWObject::GetRecordSize() + 28 + uint32_t(m_creatorData.size()); }

bool CObjButton::HasClickAction() const { return IsStatusIndicator() ? CCWObject::HasClickAction() : true; }

void CObjButton::ResolveReferences(CTitleData* title) {
  // With no id the pointer is left alone. With an id, a failed search sets it to null.
  if (m_nTrackedObjectId == 0 || m_nTrackedObjectId == -1) return;
  m_pTrackedObject = title && title->m_pRoot ? title->m_pRoot->FindById(m_nTrackedObjectId) : nullptr;
}

void CObjButton::DropReferences(const RemovedObjectSet& removed) {
  CCWObject::DropReferences(removed);
  if (m_pTrackedObject && removed.count(m_pTrackedObject)) m_pTrackedObject = nullptr;
  DropIfRemoved(m_pOverRes, removed);
  DropIfRemoved(m_pClickedRes, removed);
}

void CObjButton::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);

  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "use3framegif")) {
      m_bThreeFrame = XmlGetBool(a);
    } else if (XmlNameIs(a, "transparent")) {
      m_bTransparent = XmlGetBool(a);
    } else if (XmlNameIs(a, "mouseoverimage") || XmlNameIs(a, "inprogressimage")) {
      // Both names of a picture write one field, so if an element has both, the later attribute
      // decides.
      SetFieldFromId(title, XmlGetInt(a), m_pOverRes);
    } else if (XmlNameIs(a, "clickedimage") || XmlNameIs(a, "notstartedimage")) {
      SetFieldFromId(title, XmlGetInt(a), m_pClickedRes);
    } else if (XmlNameIs(a, "statusindicator")) {
      if (XmlGetBool(a)) m_nFlags |= OBJFLAG_STATUSINDICATOR;
      else m_nFlags &= ~OBJFLAG_STATUSINDICATOR;
    } else if (XmlNameIs(a, "trackedobj")) {
      // Naming a tracked object turns the indicator flag on by itself. Attributes apply in
      // document order, so a later "statusindicator" that is false clears it again.
      m_nTrackedObjectId = XmlGetInt(a);
      m_nFlags |= OBJFLAG_STATUSINDICATOR;
    }
  }

  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "actionitem")) {
      auto action = std::make_unique<CAction>(title, this, WString());
      ReadActionItemXml(action->m_thenItem, title, c);
      // The unique_ptr still holds the action here, so skipping frees it. Only an action with a
      // kind uses up an id of the title and becomes a child.
      if (action->m_thenItem.m_nKind == ACTION_NONE) continue;
      if (title) action->SetId(title->TakeNextId());
      InsertChild(0, action.release());
    } else if (XmlNameIs(c, "creatorbuttonwizdata") || XmlNameIs(c, "creatorData")) {
      const WString text = XmlGetText(c);
      // The flag records that the element was met, even if its text is then refused for an odd
      // length or for more than 2 * 688 = 1376 characters.
      m_nFlags |= BUTTONFLAG_CREATORDATA;
      if (text.GetLength() % 2 != 0 || text.GetLength() > kMaxCreatorText) continue;
      // The block is zeroed at full size first, so a short text leaves zeros behind its bytes.
      m_creatorData.assign(kButtonCreatorBlockSize, 0);
      DecodeHexPairs(text.view(), m_creatorData, true);
      if (BlockLengthWord(m_creatorData) < kButtonCreatorBlockSize)
        SetBlockLengthWord(m_creatorData, uint32_t(kButtonCreatorBlockSize));
    }
  }
}

uint32_t CObjButton::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore())
    return r.Consumed();

  // Without a title the record is read as version 12, which takes the path with action and creator
  // data.
  const int32_t version = title ? title->m_nVersion : 12;
  int32_t id = 0;
  r.I32(m_bThreeFrame);
  // Version 1 has a plain word where later versions store the action, and it ends after the
  // transparent flag.
  if (version == 1) {
    uint32_t unused = 0;
    r.U32(unused);
  } else if (r.HasMore()) {
    auto action = std::make_unique<CAction>(title, this, WString());
    // The bytes are counted even if the action is not kept, so the fields behind it are read from
    // the right place.
    r.Add(ReadActionItemBinary(action->m_thenItem, title, file));
    if (r.HasMore() && action->m_thenItem.m_nKind != ACTION_NONE) {
      InsertChild(0, action.release());
    }
  }
  if (r.I32(id)) SetFieldFromId(title, id, m_pOverRes);
  if (r.I32(id)) SetFieldFromId(title, id, m_pClickedRes);
  r.U32(m_nLegacyWord);
  r.I32(m_bTransparent);
  if (version == 1) return r.Consumed();

  if (r.HasMore()) {
    ReadCreatorBlock(r, m_creatorData);
    // A block below five bytes is none; a short one is filled up.
    if (m_creatorData.size() < 5) {
      m_creatorData.clear();
    } else if (m_creatorData.size() < kButtonCreatorBlockSize) {
      // A block of 100 bytes gains 588 zeros, and its length word is set to match the new size.
      m_creatorData.resize(kButtonCreatorBlockSize, 0);
      SetBlockLengthWord(m_creatorData, uint32_t(kButtonCreatorBlockSize));
    }
  }
  r.I32(m_nTrackedObjectId);
  return r.Consumed();
}
