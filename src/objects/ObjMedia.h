// Audio and video objects: a sound or a movie on a page, played from a title
// resource or streamed from a URL, with media events that fire at given
// playback times.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "model/Reference.h"
#include "objects/ActionItem.h"
#include "objects/CWObject.h"
#include "platform/ui/Handles.h"

class CRecordReader;
class TiXmlAttribute;

// An action item fired when playback reaches `m_nTime`.
class CMediaEvent {
 public:
  CMediaEvent() = default;
  // Copies the persistent fields; the copy has not fired.
  CMediaEvent(const CMediaEvent& other)
      : m_strName(other.m_strName), m_action(other.m_action), m_strTime(other.m_strTime), m_nTime(other.m_nTime) {}
  CMediaEvent& operator=(const CMediaEvent& other);
  bool operator==(const CMediaEvent& other) const;
  bool operator!=(const CMediaEvent& other) const { return !(*this == other); }

  void ReadXml(CTitleData* title, const TiXmlElement* element);
  // Answers the bytes consumed.
  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file);

  WString m_strName;
  CActionItem m_action;
  WString m_strTime;    // as the author typed it; never interpreted
  int32_t m_nTime = 0;  // milliseconds
  int32_t m_bFired = 0;
};

// What audio and video share: the stream URL with its legacy skin prefix,
// the reference, the events and the caption.
class CMediaObject : public CCWObject {
 public:
  CMediaObject(CTitleData* title, CBaseObject* parent, int32_t kind, CRes* resource, const WString& name);

  bool IsTimed() const override { return true; }
  void ResolveReferences(CTitleData* title) override;
  void DropReferences(const RemovedObjectSet& removed) override;
  bool IsPluginWindow() const override { return true; }
  bool HasMediaEvents() const { return !m_events.empty(); }
  bool HasResource() const { return IsRealPointer(m_pRes); }
  WString ResourcePath() const;

  void DecodeSkinFromUrl(CTitleData* title);
  void EncodeSkinIntoUrl();

  int32_t m_bLoop = 0;
  CReference m_reference;
  int32_t m_nStreamType = 0;  // AudioType or VideoType
  WString m_strUrl;
  int32_t m_bAutoStart = 0;
  std::vector<std::unique_ptr<CMediaEvent>> m_events;
  CRes* m_pSkin = nullptr;       // may hold -1 as read
  CRes* m_pCaption = nullptr;    // may hold -1 as read
  HWND m_hMediaOwner = nullptr;  // receives the media notifications

 protected:
  bool EqualMedia(const CMediaObject& other) const;
  // Attributes and children both kinds read; false for any other name.
  bool ReadMediaAttribute(CTitleData* title, const TiXmlAttribute* attribute);
  bool ReadMediaChild(CTitleData* title, const TiXmlElement* child);
  // The record up to the events; answers false when it ended before them.
  // `first` is the display (audio) or display controller (video) word.
  bool ReadMediaRecord(CTitleData* title, CRecordReader& r, int32_t& first);
  void ReadResourceId(CTitleData* title, CRecordReader& r, CRes*& field);
};

enum AudioDisplay : int32_t {
  AUDIODISPLAY_NONE = 0,
  AUDIODISPLAY_CONTROLLER,
  AUDIODISPLAY_SPEAKER,
  AUDIODISPLAY_NEWIMAGE
};
enum AudioType : int32_t { AUDIOTYPE_STANDARD = 0, AUDIOTYPE_REAL, AUDIOTYPE_WMS, AUDIOTYPE_STREAMINGFLV };
enum VideoType : int32_t {
  VIDEOTYPE_STANDARD = 0,
  VIDEOTYPE_REAL,
  VIDEOTYPE_WMS,
  VIDEOTYPE_YOUTUBE,
  VIDEOTYPE_STREAMINGFLV
};

class CObjAudio : public CMediaObject {
 public:
  explicit CObjAudio(CTitleData* title, CBaseObject* parent = nullptr, CRes* resource = nullptr,
                     const WString& name = WString());
  bool operator==(const CObjAudio& other) const;
  bool operator!=(const CObjAudio& other) const { return !(*this == other); }

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  void DropReferences(const RemovedObjectSet& removed) override;
  bool HasClickAction() const override { return true; }
  bool CanResize() const override { return m_nDisplay == AUDIODISPLAY_NEWIMAGE; }
  bool UsesStreamUrl() const override { return m_nStreamType != AUDIOTYPE_STANDARD; }
  bool HasDisplayArea() const override { return m_nDisplay != AUDIODISPLAY_NONE; }

  bool IsRealMedia() const;
  bool UsesFlashStream() const;
  bool IsFlashPlayable() const;

  int32_t m_nDisplay = AUDIODISPLAY_CONTROLLER;
  CRes* m_pImage = nullptr;  // may hold -1 as read
  int32_t m_nControlBarHeight = 0;
};

class CObjVideo : public CMediaObject {
 public:
  explicit CObjVideo(CTitleData* title, CBaseObject* parent = nullptr, CRes* resource = nullptr,
                     const WString& name = WString());
  bool operator==(const CObjVideo& other) const;
  bool operator!=(const CObjVideo& other) const { return !(*this == other); }

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  bool CanResize() const override { return true; }
  bool UsesStreamUrl() const override { return m_nStreamType != VIDEOTYPE_STANDARD; }

  bool IsRealMedia() const;
  bool IsVideoSiteLink() const { return m_nStreamType == VIDEOTYPE_YOUTUBE && !m_strUrl.IsEmpty(); }
  bool IsStreamingFlv() const { return m_nStreamType == VIDEOTYPE_STREAMINGFLV && !m_strUrl.IsEmpty(); }
  bool UsesFlashVideoPlayer() const;

  int32_t m_bDisplayController = 1;
  int32_t m_bOverlayController = 1;
};

// Gives every audio and video object among the children of `object` (and
// inside its containers and groups) the window that receives its media
// notifications.
int SetMediaOwnerWindow(CBaseObject* object, HWND window);
