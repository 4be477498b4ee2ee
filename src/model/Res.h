// A resource of a title: a file that the title uses, either beside the title
// (a relative link resolved against the title folder) or packaged in the
// viewer's program file at an absolute offset, stored plain or as a zlib
// stream. Paths stay in Windows form here; the file-system boundary maps them.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/text/WString.h"
#include "platform/types/Types.h"

class CBinaryFile;
class CTitleData;
class TiXmlElement;

// ResourceType: the index into the names of the "resourcetype" attribute.
enum ResourceType : int32_t {
  RESTYPE_DOCUMENT = 0,
  RESTYPE_ANIMATION = 1,
  RESTYPE_IMAGE = 2,
  RESTYPE_VIDEO = 3,
  RESTYPE_AUDIO = 4,
  RESTYPE_QUESTION = 5,
  RESTYPE_IPIX = 6,
  RESTYPE_IPIXSUPPORTFILE = 7,
  RESTYPE_OTHER = 8,
  RESTYPE_OTHERSUPPORTFILE = 9,
  RESTYPE_OTHERSUPPORTLINKEDFILE = 10,
  RESTYPE_OTHERSUPPORTLINKEDFOLDER = 11,
  RESTYPE_OTHERSUPPORTFILEFOLDER = 12,
};

// Bits of CRes::m_nFlags.
constexpr uint32_t RESFLAG_COMPRESSED = 0x1;    // packaged bytes are a zlib stream
constexpr uint32_t RESFLAG_EQUATION = 0x2;      // set by the equation object's legacy reader
constexpr uint32_t RESFLAG_BACKGROUND = 0x4;    // a container's background picture (legacy)
constexpr uint32_t RESFLAG_FLASHVIDEO = 0x8;    // ".mp4" played by the Flash-based player
constexpr uint32_t RESFLAG_INTERNALRES = 0x40;  // the element carried "internalres"

// Thrown when a resource of a type other than linked file or linked folder
// has an empty link; the loaders report it as a file that cannot be loaded.
struct CResPathError {};

class CRes {
 public:
  // Takes the title's next id (0 while the title loads or without a title);
  // type 0, name "Unknown", everything else empty or 0.
  explicit CRes(CTitleData* title = nullptr);
  CRes(const CRes&) = delete;
  // Copies every field but the display sizes.
  CRes& operator=(const CRes& other);
  virtual ~CRes() = default;

  // Reads a "resource" element, then resolves the path. Throws
  // CXMLParsingError for an unknown "resourcetype", CResPathError for an
  // empty link.
  void ReadXml(CTitleData* title, const TiXmlElement* element);
  // Reads a legacy resource record; answers the bytes consumed.
  virtual uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length);
  virtual uint32_t GetRecordSize() const { return 0; }

  // Sets the full path from the relative link and the title folder (and, for
  // an absolute link inside the title folder, makes the link relative).
  void ResolvePath(const CTitleData* title);

  bool IsPackaged() const { return m_nFileOffset != 0; }

  int32_t m_nId = 0;
  int32_t m_nType = RESTYPE_DOCUMENT;
  WString m_strName;
  WString m_strFullPath;
  WString m_strRelativeLink;
  int32_t m_nExternalEditor = 0;
  uint32_t m_nFileOffset = 0;
  uint32_t m_nStoredLength = 0;
  uint32_t m_nFlags = 0;
  uint32_t m_nUncompressedLength = 0;
  int32_t m_nUseCount = 0;
  std::vector<SIZE> m_displaySizes;
};

// The kind of media file a path names, by its extension (without regard to
// case): a ResourceType, or -1. A ".gif" with more than one image is an
// animation. `realMedia` (when given) is set to 1 for RealMedia files, else 0.
int32_t GetMediaKindFromExtension(const WString& path, int32_t* realMedia = nullptr);

// The control-bar height in pixels of a named skin of the Flash-based media
// player; 0 for an unknown or empty name. With `stripExtension` the name is
// cut before its first ".".
int32_t GetSkinControlBarHeight(const WString& skin, bool stripExtension);
