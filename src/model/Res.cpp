/*
 * Loads a title's resources from XML or legacy records and works out where each file lies. Both
 * readers fill the type and the relative link first, then hand over to ResolvePath, which derives
 * the full path from them and the title folder and may shorten the link. Two independent lookups
 * follow: media kind by file extension and control-bar height by skin name.
 */
#include "model/Res.h"

#include "common/BinaryFile.h"
#include "common/StringIds.h"
#include "common/XmlReaders.h"
#include "media/imagelib/ImageLib.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "platform/sys/StringTable.h"

namespace {

// The position of a name is its ResourceType value, so the order must match the enum; inserting or
// moving a name would change the type of titles that use it.
const char* const kResourceTypeNames[] = {
    "document",
    "animation",
    "image",
    "video",
    "audio",
    "question",
    "ipix",
    "ipixsupportfile",
    "other",
    "othersupportfile",
    "othersupportlinkedfile",
    "othersupportlinkedfolder",
    "othersupportfilefolder",
};

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

struct Component {
  int start;
  int end;
};

// The non-empty components of a path, and how many separators lead it
// (0, 1, or 2 for two or more).
std::vector<Component> SplitPath(const WString& path, int* root) {
  // For "\\srv\a\b" the scan stops at 2, so root is 2 and the parts are [2,5), [6,7) and [8,9).
  // Runs of separators between parts count as one.
  int i = 0;
  const int n = path.GetLength();
  while (i < n && IsSeparator(path[i])) ++i;
  *root = i < 2 ? i : 2;
  std::vector<Component> parts;
  while (i < n) {
    const int start = i;
    while (i < n && !IsSeparator(path[i])) ++i;
    parts.push_back({start, i});
    while (i < n && IsSeparator(path[i])) ++i;
  }
  return parts;
}

// The part of `path` below `folder`, compared component by component without
// regard to case; empty when the path does not lie inside the folder.
WString PathBelowFolder(const WString& path, const WString& folder) {
  int pathRoot = 0;
  int folderRoot = 0;
  const std::vector<Component> p = SplitPath(path, &pathRoot);
  const std::vector<Component> f = SplitPath(folder, &folderRoot);
  // A differing root count keeps "a\b" from matching "\a\b". The path needs at least one component
  // more than the folder, so the folder itself answers empty.
  if (pathRoot != folderRoot || p.size() <= f.size()) return WString();
  for (size_t i = 0; i < f.size(); ++i) {
    const WString a = path.Mid(p[i].start, p[i].end - p[i].start);
    const WString b = folder.Mid(f[i].start, f[i].end - f[i].start);
    if (a.CompareNoCase(b) != 0) return WString();
  }
  // The rest keeps its own spelling: "C:\Titles\Demo\img\a.png" under "c:\titles\demo" has three
  // matching components, and the text from index 15, "img\a.png", is returned.
  return path.Mid(p[f.size()].start);
}

struct SkinHeight {
  const char16_t* name;
  int32_t height;
};

// Searched by name from the top, so the ascending heights carry no meaning for the lookup.
const SkinHeight kSkinHeights[] = {
    {u" None", 20},   {u"Black", 20},   {u"Etv", 20},        {u"Dark Sunset", 23}, {u"Polished Metal", 24},
    {u"Whotube", 25}, {u"Nemesis", 28}, {u"Solid Gold", 28}, {u"Carbon", 30},      {u"Copper", 30},
    {u"iSkin", 30},   {u"Blue", 31},    {u"Unlimblue", 33},  {u"Red", 40},         {u"Anoto", 46},
    {u"Silver", 56},  {u"Mare", 60},
};

}  // namespace

CRes::CRes(CTitleData* title) : m_nId(title ? title->NewObjectId() : 0), m_strName(LoadResString(IDS_UNKNOWN)) {}

// The id is copied as well, so source and target share it afterwards, while m_displaySizes keeps
// what the target already had.
CRes& CRes::operator=(const CRes& other) {
  if (this == &other) return *this;
  m_nId = other.m_nId;
  m_nType = other.m_nType;
  m_strName = other.m_strName;
  m_strFullPath = other.m_strFullPath;
  m_strRelativeLink = other.m_strRelativeLink;
  m_nExternalEditor = other.m_nExternalEditor;
  m_nFileOffset = other.m_nFileOffset;
  m_nStoredLength = other.m_nStoredLength;
  m_nFlags = other.m_nFlags;
  m_nUncompressedLength = other.m_nUncompressedLength;
  m_nUseCount = other.m_nUseCount;
  return *this;
}

void CRes::ReadXml(CTitleData* title, const TiXmlElement* element) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "id")) {
      m_nId = XmlGetInt(a);
    } else if (XmlNameIs(a, "resourcetype")) {
      // The value must match a table name exactly, case included. An unknown value ends the
      // reading with an exception, whereas a missing attribute leaves the type as it was.
      const std::string value = a->ValueStr();
      int32_t type = -1;
      for (int32_t i = 0; i < int32_t(std::size(kResourceTypeNames)); ++i) {
        if (value == kResourceTypeNames[i]) {
          type = i;
          break;
        }
      }
      if (type < 0) throw CXMLParsingError(XMLERROR_INVALIDDATA, u"resourcetype");
      m_nType = type;
    } else if (XmlNameIs(a, "internalres")) {
      m_nFlags |= RESFLAG_INTERNALRES;
    }
  }
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (XmlNameIs(child, "name")) {
      m_strName = XmlGetText(child);
    } else if (XmlNameIs(child, "relativelink")) {
      m_strRelativeLink = XmlGetText(child);
      // ResolvePath recognises a network path by backslashes alone, so "//srv/a" has to become
      // "\\srv\a" before it runs.
      m_strRelativeLink.Replace(u'/', u'\\');
    } else if (XmlNameIs(child, "fileoffset")) {
      m_nFileOffset = uint32_t(XmlGetInt(child));
    } else if (XmlNameIs(child, "filelength")) {
      m_nStoredLength = uint32_t(XmlGetInt(child));
    } else if (XmlNameIs(child, "uncompressedlength")) {
      m_nUncompressedLength = uint32_t(XmlGetInt(child));
    } else if (XmlNameIs(child, "resourceflags")) {
      m_nFlags = uint32_t(XmlGetInt(child));
    } else if (XmlNameIs(child, "externaleditor")) {
      m_nExternalEditor = XmlGetInt(child);
    }
  }
  // Runs after both loops because it needs the final type and link, whatever order the children
  // come in. An element without a link throws here unless its type is a linked file or folder.
  ResolvePath(title);
}

// The calls follow the field order of the record. The type comes before the link, which matters
// because ResolvePath branches on it in the middle of the reading.
uint32_t CRes::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader record(file, length);
  record.I32(m_nId);
  record.I32(m_nType);
  record.String(m_strName);
  // When the record ends before the link, nothing is resolved: the full path stays as it was and
  // no CResPathError is thrown.
  if (record.String(m_strRelativeLink)) {
    m_strRelativeLink.Replace(u'/', u'\\');
    ResolvePath(title);
  }
  record.U32(m_nFileOffset);
  record.U32(m_nStoredLength);
  record.U32(m_nFlags);
  record.U32(m_nUncompressedLength);
  return record.Consumed();
}

void CRes::ResolvePath(const CTitleData* title) {
  // Linked files and folders take the link as it stands, even an empty one, and the title folder
  // plays no part.
  if (m_nType == RESTYPE_OTHERSUPPORTLINKEDFILE || m_nType == RESTYPE_OTHERSUPPORTLINKEDFOLDER) {
    m_strFullPath = m_strRelativeLink;
    return;
  }
  if (m_strRelativeLink.IsEmpty()) throw CResPathError();
  const WString folder = title ? title->m_strTitleFolder : WString();
  const WString& link = m_strRelativeLink;
  // Absolute means a drive form such as "C:\a.png" or a network form such as "\\srv\a.png".
  const bool absolute = link.GetAt(1) == u':' || (link.GetAt(0) == u'\\' && link.GetAt(1) == u'\\');
  if (absolute) {
    // `link` refers to m_strRelativeLink itself, so the full path must be taken before the link is
    // shortened below.
    m_strFullPath = link;
    if (folder.IsEmpty()) return;
    // Inside the title folder the link becomes relative; a file elsewhere
    // keeps its absolute path.
    const WString below = PathBelowFolder(link, folder);
    if (!below.IsEmpty()) m_strRelativeLink = below;
    return;
  }
  m_strFullPath = folder;
  // Adds a separator just when the folder lacks one: "C:\T" and "img\a.png" give "C:\T\img\a.png".
  // Without a folder the full path is the link alone.
  if (!folder.IsEmpty() && folder.Right(1) != WString(u"\\")) m_strFullPath += u'\\';
  m_strFullPath += link;
}

int32_t GetMediaKindFromExtension(const WString& path, int32_t* realMedia) {
  // Cleared before the first return, so the caller gets a defined value on every path.
  if (realMedia) *realMedia = 0;
  const int dot = path.ReverseFind(u'.');
  if (dot < 0) return -1;
  // The text from the last dot on, dot included. If that dot sits in a folder name, as in
  // "C:\a.b\file", the result ".b\file" matches no list and the answer is -1.
  const WString ext = path.Mid(dot);
  auto any = [&ext](std::initializer_list<const char16_t*> list) {
    for (const char16_t* e : list)
      if (ext.CompareNoCase(e) == 0) return true;
    return false;
  };
  if (any({u".GIF"})) {
    int frames = 0;
    // This is the one kind that needs the file's content. If the frames cannot be counted, the
    // file still passes as a still image.
    if (ImageCountGIFFrames(path.c_str(), &frames) == ImageOk && frames > 1) return RESTYPE_ANIMATION;
    return RESTYPE_IMAGE;
  }
  if (any({u".TIF", u".TIFF", u".JPEG", u".JPG", u".BMP", u".WMF", u".EMF", u".PNG"})) return RESTYPE_IMAGE;
  if (any({u".AVI", u".MOV", u".MP4", u".MPG", u".MPEG", u".MPA", u".WMV", u".ASF", u".FLV", u".M4V", u".F4V"}))
    return RESTYPE_VIDEO;
  if (any({u".WAV", u".MID", u".MIDI", u".AU", u".AIFF", u".AIF", u".MP3", u".WMA", u".M4A"})) return RESTYPE_AUDIO;
  if (any({u".TXT", u".RTF"})) return RESTYPE_DOCUMENT;
  if (any({u".SWF", u".SPL"})) return RESTYPE_ANIMATION;
  if (any({u".RA", u".RAM", u".RM", u".RMI"})) {
    if (realMedia) *realMedia = 1;
    return RESTYPE_AUDIO;
  }
  return -1;
}

int32_t GetSkinControlBarHeight(const WString& skin, bool stripExtension) {
  WString name = skin;
  if (stripExtension) {
    const int dot = name.Find(u'.');
    // "Silver.swf" becomes "Silver" and yields 56. A name without a dot becomes empty here and so
    // yields 0.
    name = dot < 0 ? WString() : name.Left(dot);
  }
  if (name.IsEmpty()) return 0;
  for (const SkinHeight& s : kSkinHeights)
    if (name.CompareNoCase(s.name) == 0) return s.height;
  return 0;
}
