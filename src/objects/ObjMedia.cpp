/*
 * Reads audio and video objects with their timed events, compares them, and answers which kind of
 * player a file or URL calls for. CMediaObject handles what both share; the audio and video
 * classes pass attributes, children and record parts to it and read their own values around that.
 * A skin is held in m_pSkin but travels inside m_strUrl in a stored record, so the binary reader
 * splits it off and GetRecordSize puts it back. SetMediaOwnerWindow walks the object tree and
 * hands a window to the media objects it reaches.
 */
#include "objects/ObjMedia.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/NameTable.h"
#include "common/XmlReaders.h"
#include "model/LegacyValues.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "objects/ActionItemReading.h"
#include "objects/MediaFileRules.h"

namespace {

constexpr const char* kAudioDisplays[] = {"none", "controller", "speaker", "newimage"};
// The position of a name is the value stored, so entries must keep their places. The two type
// tables differ: streamingflv is 3 for audio but 4 for video, where youtube takes 3.
constexpr const char* kAudioTypes[] = {"standard", "real", "wms", "streamingflv"};
constexpr const char* kVideoTypes[] = {"standard", "real", "wms", "youtube", "streamingflv"};

void ReadResourceAttribute(CTitleData* title, const TiXmlAttribute* attribute, CRes*& field) {
  SetFieldFromId(title, XmlGetInt(attribute), field);
}

}  // namespace

// ---- Media events ----

CMediaEvent& CMediaEvent::operator=(const CMediaEvent& other) {
  if (this != &other) {
    m_strName = other.m_strName;
    m_action = other.m_action;
    m_strTime = other.m_strTime;
    m_nTime = other.m_nTime;
  }
  return *this;
}

bool CMediaEvent::operator==(const CMediaEvent& o) const {
  return m_strName == o.m_strName && m_action == o.m_action && m_strTime == o.m_strTime && m_nTime == o.m_nTime;
}

void CMediaEvent::ReadXml(CTitleData* title, const TiXmlElement* element) {
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    const std::string_view name = c->Value();
    if (name == "name") {
      m_strName = XmlGetText(c);
      // The text marks a line break by the five characters \crlf, which become a real CR LF.
      m_strName.Replace(u"\\crlf", u"\r\n");
    } else if (name == "value") {
      m_nTime = XmlGetInt(c);
    } else if (name == "strtime") {
      m_strTime = XmlGetText(c);
    } else if (name == "actionitem") {
      ReadActionItemXml(m_action, title, c);
    }
  }
}

uint32_t CMediaEvent::ReadBinary(CTitleData* title, CBinaryFile& file) {
  const uint32_t length = ReadUInt32(file);
  // The length word is taken from the file before the reader exists, so its 4 bytes are passed in
  // to be counted as consumed.
  CRecordReader r(file, length, 4);
  // The name is read even when the length says the record holds nothing more.
  r.Add(ReadString(file, m_strName));
  if (r.HasMore()) r.Add(ReadActionItemBinary(m_action, title, file));
  r.String(m_strTime);
  r.I32(m_nTime);
  return r.Consumed();
}

// ---- What audio and video share ----

CMediaObject::CMediaObject(CTitleData* title, CBaseObject* parent, int32_t kind, CRes* resource, const WString& name)
    : CCWObject(title, parent, kind, resource, name), m_reference(title) {}

WString CMediaObject::ResourcePath() const { return HasResource() ? m_pRes->m_strFullPath : WString(); }

void CMediaObject::DecodeSkinFromUrl(CTitleData* title) {
  // Without a # there is no skin to split off: any earlier skin is cleared and the URL stays as it
  // is.
  if (m_strUrl.str().find(u'#') == std::u16string::npos) {
    m_pSkin = nullptr;
    return;
  }
  // The :: is needed, since inside the class the member of the same name hides the free function.
  m_pSkin = ::DecodeSkinFromUrl(title, m_strUrl);
}

void CMediaObject::EncodeSkinIntoUrl() { ::EncodeSkinIntoUrl(m_pSkin, m_strUrl); }

void CMediaObject::ResolveReferences(CTitleData* title) {
  // The event targets are looked up from the title's root object, so the tree must already hold
  // them; without a title the root is null.
  CBaseObject* root = title ? title->m_pRoot : nullptr;
  for (auto& event : m_events) {
    event->m_action.ResolveTargetObject(root);
    event->m_action.ResolveSubTarget(root);
  }
}

void CMediaObject::DropReferences(const RemovedObjectSet& removed) {
  for (auto& event : m_events) DropActionItemReferences(event->m_action, removed);
  DropIfRemoved(m_pSkin, removed);
  DropIfRemoved(m_pCaption, removed);
  CCWObject::DropReferences(removed);
}

bool CMediaObject::EqualMedia(const CMediaObject& o) const {
  // The sizes must match first, because the loop indexes both event lists. Events are compared by
  // content, skin and caption by address, and the CCWObject part is left out.
  if (m_events.size() != o.m_events.size()) return false;
  for (size_t i = 0; i < m_events.size(); ++i)
    if (*m_events[i] != *o.m_events[i]) return false;
  return m_bLoop == o.m_bLoop && m_reference == o.m_reference && m_nStreamType == o.m_nStreamType &&
         m_strUrl == o.m_strUrl && m_bAutoStart == o.m_bAutoStart && m_pSkin == o.m_pSkin && m_pCaption == o.m_pCaption;
}

bool CMediaObject::ReadMediaAttribute(CTitleData* title, const TiXmlAttribute* a) {
  const std::string_view name = a->Name();
  if (name == "loop") m_bLoop = XmlGetBool(a);
  else if (name == "autostart") m_bAutoStart = XmlGetBool(a);
  else if (name == "skin") ReadResourceAttribute(title, a, m_pSkin);
  else if (name == "caption") ReadResourceAttribute(title, a, m_pCaption);
  else return false;
  return true;
}

// Answers false for a name it does not handle, which lets the audio reader try its own child name
// next. Events are appended in document order.
bool CMediaObject::ReadMediaChild(CTitleData* title, const TiXmlElement* c) {
  const std::string_view name = c->Value();
  if (name == "reference") {
    m_reference.ReadXml(title, c);
  } else if (name == "url") {
    m_strUrl = XmlGetText(c);
  } else if (name == "mediaevent") {
    auto event = std::make_unique<CMediaEvent>();
    event->ReadXml(title, c);
    m_events.push_back(std::move(event));
  } else {
    return false;
  }
  return true;
}

// Reads the part of the record that both classes share. The parameter first takes the one word
// whose meaning differs: audio passes its display, video its controller setting. A false answer
// means the record ended before the event list, and the caller then skips the resource ids that
// would follow.
bool CMediaObject::ReadMediaRecord(CTitleData* title, CRecordReader& r, int32_t& first) {
  CBinaryFile& file = r.File();
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore()) return false;
  r.I32(first);
  r.I32(m_bLoop);
  if (r.HasMore()) r.Add(m_reference.ReadBinary(file));
  r.I32(m_nStreamType);
  r.String(m_strUrl);
  // A URL that ends the record keeps its skin prefix.
  if (!r.HasMore()) return false;
  DecodeSkinFromUrl(title);
  r.I32(m_bAutoStart);
  uint32_t count = 0;
  if (!r.U32(count)) return false;
  // The count comes from the record, so the loop also stops when the record is used up.
  for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
    auto event = std::make_unique<CMediaEvent>();
    r.Add(event->ReadBinary(title, file));
    m_events.push_back(std::move(event));
  }
  return true;
}

void CMediaObject::ReadResourceId(CTitleData* title, CRecordReader& r, CRes*& field) {
  int32_t id = 0;
  if (r.I32(id)) SetFieldFromId(title, id, field);
}

// ---- Audio ----

CObjAudio::CObjAudio(CTitleData* title, CBaseObject* parent, CRes* resource, const WString& name)
    : CMediaObject(title, parent, CONTENT_AUDIO, resource, name) {}

void CObjAudio::DropReferences(const RemovedObjectSet& removed) {
  DropIfRemoved(m_pImage, removed);
  CMediaObject::DropReferences(removed);
}

bool CObjAudio::operator==(const CObjAudio& o) const {
  return EqualMedia(o) && m_nDisplay == o.m_nDisplay && m_pImage == o.m_pImage &&
         m_nControlBarHeight == o.m_nControlBarHeight;
}

uint32_t CObjAudio::GetRecordSize() const {
  // The skin travels inside the URL in the stored record.
  const_cast<CObjAudio*>(this)->EncodeSkinIntoUrl();
  return 0;
}

void CObjAudio::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    const std::string_view name = a->Name();
    if (name == "display") m_nDisplay = RequireNameIndex(a, kAudioDisplays);
    else if (name == "audiotype") m_nStreamType = RequireNameIndex(a, kAudioTypes);
    else if (name == "imgresource") ReadResourceAttribute(title, a, m_pImage);
    else ReadMediaAttribute(title, a);
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (ReadMediaChild(title, c)) continue;
    if (std::string_view(c->Value()) == "controlbarheight") m_nControlBarHeight = XmlGetInt(c);
  }
}

uint32_t CObjAudio::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  if (ReadMediaRecord(title, r, m_nDisplay)) {
    ReadResourceId(title, r, m_pImage);
    ReadResourceId(title, r, m_pCaption);
  }
  return r.Consumed();
}

bool CObjAudio::IsRealMedia() const {
  // The stream type counts only together with a URL; otherwise the resource's file decides.
  if (m_nStreamType == AUDIOTYPE_REAL && !m_strUrl.IsEmpty()) return true;
  return HasResource() && IsRealMediaFile(ResourcePath().str());
}

bool CObjAudio::UsesFlashStream() const {
  if (m_strUrl.IsEmpty()) return false;
  // A URL that names an MP3 or M4A file counts whatever the stream type says.
  return m_nStreamType == AUDIOTYPE_STREAMINGFLV || IsMp3File(m_strUrl.str()) || IsM4aFile(m_strUrl.str());
}

bool CObjAudio::IsFlashPlayable() const { return HasResource() && IsFlashPlayableFile(ResourcePath().str(), m_pRes); }

// ---- Video ----

CObjVideo::CObjVideo(CTitleData* title, CBaseObject* parent, CRes* resource, const WString& name)
    : CMediaObject(title, parent, CONTENT_VIDEO, resource, name) {}

bool CObjVideo::operator==(const CObjVideo& o) const {
  return EqualMedia(o) && m_bDisplayController == o.m_bDisplayController &&
         m_bOverlayController == o.m_bOverlayController;
}

uint32_t CObjVideo::GetRecordSize() const {
  // This changes the object although the method is const: afterwards m_strUrl carries any skin
  // until DecodeSkinFromUrl splits it off again.
  const_cast<CObjVideo*>(this)->EncodeSkinIntoUrl();
  return 0;
}

void CObjVideo::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  bool overlayGiven = false;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    const std::string_view name = a->Name();
    if (name == "displaycontroller") {
      m_bDisplayController = XmlGetBool(a);
    } else if (name == "displayoverlaycontroller") {
      m_bOverlayController = XmlGetBool(a);
      overlayGiven = true;
    } else if (name == "videotype") {
      m_nStreamType = RequireNameIndex(a, kVideoTypes);
    } else {
      ReadMediaAttribute(title, a);
    }
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) ReadMediaChild(title, c);
  // Done only after both loops, because the controller flag may come from any attribute and the
  // URL from a child. With displaycontroller on and a video that UsesFlashVideoPlayer accepts, a
  // missing overlay attribute gives 1; a given one is kept as read.
  if (!overlayGiven) m_bOverlayController = (m_bDisplayController && UsesFlashVideoPlayer()) ? 1 : 0;
}

uint32_t CObjVideo::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  if (ReadMediaRecord(title, r, m_bDisplayController)) ReadResourceId(title, r, m_pCaption);
  return r.Consumed();
}

bool CObjVideo::IsRealMedia() const {
  if (m_nStreamType == VIDEOTYPE_REAL && !m_strUrl.IsEmpty()) return true;
  return HasResource() && IsRealVideoFile(ResourcePath().str());
}

bool CObjVideo::UsesFlashVideoPlayer() const {
  if (!m_bDisplayController) return false;
  // A resource takes precedence, so the URL is considered only when there is none.
  if (HasResource()) {
    const WString path = ResourcePath();
    // An MP4 file must carry the RESFLAG_FLASHVIDEO bit before the general file test is even
    // asked.
    if (IsMp4File(path.str()) && !(m_pRes->m_nFlags & RESFLAG_FLASHVIDEO)) return false;
    return IsFlashPlayableFile(path.str(), m_pRes);
  }
  return IsVideoSiteLink() || IsStreamingFlv();
}

// ---- Owner window and helpers ----

int SetMediaOwnerWindow(CBaseObject* object, HWND window) {
  if (!object) return 1;
  // Only objects below the given one are set; a media object passed in itself is not.
  for (CBaseObject* child : object->GetChildren()) {
    const ObjectTypeTag tag = child->GetType();
    if (tag == TAG_CWOB) {
      if (auto* media = dynamic_cast<CMediaObject*>(child)) media->m_hMediaOwner = window;
      continue;
    }
    // Only these kinds are searched further; a new kind of container needs a case here, or the
    // media inside it keep their old window.
    switch (tag) {
      case TAG_TITL:
      case TAG_CHAP:
      case TAG_SECT:
      case TAG_PAGE:
      case TAG_FRAM:
      case TAG_TEST:
      case TAG_TSEC:
      case TAG_TRST:
      case TAG_QUST:
      case TAG_ASSU:
      case TAG_FORM:
      case TAG_OGRP:
      case TAG_RGRP:
      case TAG_OQST:
      case TAG_TRQG:
        SetMediaOwnerWindow(child, window);
        break;
      default:
        break;
    }
  }
  return 1;
}
