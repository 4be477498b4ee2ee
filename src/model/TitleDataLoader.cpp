// Loading a title XML file into the title document: the root element, the
// title settings, the enciphered body of a protected title, the resources,
// the variables and the objects, then the finishing step.
#include <malloc.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "common/BinaryFile.h"
#include "common/Crypto.h"
#include "common/StringIds.h"
#include "common/XmlReaders.h"
#include "common/XmlShape.h"
#include "model/ObjectFactory.h"
#include "model/PageRuntimeServices.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "model/TitlePasswordPrompt.h"
#include "model/UserMessages.h"
#include "model/Variable.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Numbers.h"

namespace {

constexpr int32_t kCurrentVersion = 12;
// Limits far above any real title; past them a file is refused as one
// that does not parse, instead of running the parser into its recursion
// limit or into minutes of work.
constexpr int kMaxNesting = 256;
constexpr int kMaxAttributes = 256;
constexpr uint64_t kMaxTitleBytes = 128u << 20;

void Tell(const WString& text) { ShowUserMessage(text, MB_OK); }
void Tell(uint32_t id) { Tell(LoadResString(id)); }
void TellParseError(const WString& detail) { Tell(LoadResString(IDS_XML_PARSE_ERROR) + u"\r\n" + detail); }

// Memory that runs out while a title is read ends the load with a message
// (the caller closes the title, which frees what was read).
template <typename Read>
bool ReadWithinMemory(Read read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    Tell(IDS_TITLE_NO_MEMORY);
    return false;
  }
}

// Parses XML text; false (after telling the user) when it does not parse.
// `elements` receives how many elements the text holds. With `body`: when the text holds a protected title's enciphered
// body (the first "vexoenc" element in the root element) as a block of hexadecimal digits, the block is taken out
// before parsing and `body` receives its bytes, decoded in the text's own buffer; the rest of the text is parsed.
// With `objects`: when the walk finds where the object elements lie, the
// document is parsed without them and `objects` receives the text (see
// TitleObjectText); otherwise its `complete` is false.
bool ParseTitleText(TiXmlDocument& document, std::string& text, size_t& elements, std::string* body = nullptr,
                    TitleObjectText* objects = nullptr) {
  TiXmlBase::SetCondenseWhiteSpace(false);
  if (text.size() > kMaxTitleBytes) {
    TellParseError(u"The file is larger than a title can be.");
    return false;
  }
  XmlTextProbe probe{"venduletitle", "vexoenc", {}};
  const XmlShape shape = objects ? MeasureXmlShape(text, kMaxNesting, kMaxAttributes, probe, *objects)
                         : body  ? MeasureXmlShape(text, kMaxNesting, kMaxAttributes, probe)
                                 : MeasureXmlShape(text, kMaxNesting, kMaxAttributes);
  if (shape.depth > kMaxNesting) {
    TellParseError(u"Elements are nested too deeply.");
    return false;
  }
  if (shape.attributes > kMaxAttributes) {
    TellParseError(u"An element has too many attributes.");
    return false;
  }
  elements = shape.elements;
  // Nothing reads where a node stood in the text: no row and column tracking.
  document.SetTabSize(0);
  std::string rest;
  if (body && !probe.text.empty()) {
    const size_t at = size_t(probe.text.data() - text.data()), length = probe.text.size();
    rest.reserve(text.size() - length + 4);  // room for the parser's padding
    rest.append(text, 0, at).append(text, at + length);
    if (XmlDecodeHexBlock(probe.text, reinterpret_cast<BYTE*>(text.data()))) {
      text.resize(length / 2 - 2);
      *body = std::move(text);
      text = std::move(rest);
      // The objects lie in another element than the block.
      if (objects)
        for (XmlSpan& span : objects->spans)
          if (span.begin > at) span.begin -= length, span.end -= length;
    }
  }
  if (objects && objects->complete && !objects->spans.empty()) {
    std::string outline;
    size_t from = 0;
    for (size_t i = 0; i < objects->spans.size(); i = objects->spans[i].skip) {
      outline.append(text, from, objects->spans[i].begin - from);
      from = objects->spans[i].end;
    }
    outline.append(text, from);
    XmlParseBuffer(document, outline);
    objects->text = std::move(text);
    text.clear();
  } else {
    if (objects) objects->complete = false;
    XmlParseBuffer(document, text);
  }
  if (document.Error()) {
    TellParseError(WString::FromUtf8(document.ErrorDesc()));
    return false;
  }
  return true;
}

// CR LF and a lone CR become LF, in place, as the parser's own file reading
// does.
void NormalizeLineEnds(std::string& bytes) {
  size_t out = bytes.find('\r');
  if (out != std::string::npos) {
    for (size_t i = out; i < bytes.size(); ++i) {
      if (bytes[i] != '\r') {
        bytes[out++] = bytes[i];
      } else {
        bytes[out++] = '\n';
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      }
    }
    bytes.resize(out);
  }
}

// The bytes of an open file standing at its start, with its line ends made
// line feeds, as the parser's own file reading does. False when the file
// cannot be read.
bool ReadTitleText(CBinaryFile& file, std::string& text) {
  const uint64_t length = file.GetLength();
  if (length >= std::string().max_size() - 4) return false;
  std::string bytes;
  // Room for the parser's padding.
  bytes.reserve(size_t(length) + 4);
  bytes.resize(size_t(length));
  size_t got = 0;
  try {
    while (got < bytes.size()) {
      const size_t n = file.Read(bytes.data() + got, bytes.size() - got);
      if (n == 0) break;
      got += n;
    }
  } catch (const CFileError&) {
    return false;
  }
  bytes.resize(got);
  NormalizeLineEnds(bytes);
  text = std::move(bytes);
  return true;
}

bool NameIs(const TiXmlNode* node, const char* name) { return node->ValueStr() == name; }

// The media need of a resource (TitleMediaFlags), by its type and the
// extension of its full path.
uint32_t MediaNeed(const CRes& res) {
  const int dot = res.m_strFullPath.ReverseFind(u'.');
  const WString ext = dot < 0 ? WString() : res.m_strFullPath.Mid(dot);
  auto is = [&](const char16_t* e) { return ext.CompareNoCase(e) == 0; };
  switch (res.m_nType) {
    case RESTYPE_VIDEO: {
      const bool flashVideo = (res.m_nFlags & RESFLAG_FLASHVIDEO) != 0;
      if (is(u".mov") || (is(u".mp4") && !flashVideo)) return 0x2;
      if (is(u".flv") || is(u".m4v") || is(u".mp3") || is(u".f4v") || is(u".mp4")) return 0x80;
      return 0x1;
    }
    case RESTYPE_AUDIO:
      if (is(u".mp3")) return 0x8;
      if (is(u".ra") || is(u".ram") || is(u".rm") || is(u".rmm")) return 0x40;
      return 0x4;
    case RESTYPE_IPIX:
      return 0x10;
    case RESTYPE_ANIMATION:
      return is(u".swf") || is(u".spl") ? 0x20 : 0;
    default:
      return 0;
  }
}

// The blocks of titledata: their flag is set when the block has more than
// one byte.
void ReadBlock(const TiXmlElement* element, std::vector<uint8_t>& block, uint32_t& flags, uint32_t flag) {
  block = XmlGetBinary(element);
  if (block.size() > 1) flags |= flag;
  else flags &= ~flag;
}

}  // namespace

bool CTitleData::Load(const WString& path, TiXmlDocument* document, int spare) {
  const bool loaded = ReadWithinMemory([&] {
    if (document) return ReadXmlDocument(path, *document, 1, nullptr);
    // One open serves the look at the file's kind and the reading.
    CBinaryFile file;
    if (path.IsEmpty() || !file.Open(path)) {
      Tell(IDS_OPEN_ERROR);
      return false;
    }
    return IsBinaryTitleFile(path, &file) ? LoadBinary(path, &file) : LoadXml(path, file, 1);
  });
  // The file's text and parsed document are gone now: give the heap they
  // grew back to the system rather than keep it resident.
  malloc_trim(0);
  if (!loaded) return false;
  if (m_nVersion != kCurrentVersion && !path.IsEmpty())
    CopyFileNew(path.view(), WString::Format(u"%s%d", path, m_nVersion).view());
  return true;
}

bool CTitleData::LoadBytes(const std::vector<uint8_t>& bytes) {
  return ReadWithinMemory([&] {
    {
      CBinaryFile file{std::span<const uint8_t>(bytes)};
      if (IsBinaryTitleFile(WString(), &file)) return LoadBinary(WString(), &file);
    }
    // The XML text ends at its first zero byte, as a text handed to the parser.
    std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t(0)));
    NormalizeLineEnds(text);
    return LoadXmlText(WString(), std::move(text), 1);
  });
}

bool CTitleData::LoadXml(const WString& path, CBinaryFile& file, int recurse) {
  std::string text;
  if (!ReadTitleText(file, text)) {
    Tell(IDS_OPEN_ERROR);
    return false;
  }
  // Closed before the parse, its copy of the name freed too (taken out:
  // moving an empty file onto it would keep the name's buffer).
  { const CBinaryFile done = std::move(file); }
  return LoadXmlText(path, std::move(text), recurse);
}

bool CTitleData::LoadXmlText(const WString& path, std::string text, int recurse) {
  TiXmlDocument document;
  std::string body;
  size_t elements = 0;
  // Objects are read from their own elements only where every nested one is
  // read too.
  std::unique_ptr<TitleObjectText> objects;
  if (recurse & 1) objects = std::make_unique<TitleObjectText>();
  if (!ParseTitleText(document, text, elements, &body, objects.get())) return false;
  // The text is not needed once parsed (assigning an empty string would
  // keep its buffer).
  std::string().swap(text);
  ReserveIdIndex(elements);
  return ReadXmlDocument(path, document, recurse, body.empty() ? nullptr : &body,
                         objects && objects->complete ? objects.get() : nullptr);
}

bool CTitleData::ReadXmlDocument(const WString& path, TiXmlDocument& document, int recurse, std::string* body,
                                 TitleObjectText* objects) {
  if (TiXmlElement* root = document.FirstChildElement("venduletitle"))
    if (!ReadTitleRoot(root, recurse, body, objects)) return false;

  m_strFilePath = path;
  // A file without a title object is no title.
  if (!m_pRoot) {
    Tell(IDS_XML_LOAD_ERROR);
    return false;
  }
  return FinishLoad();
}

bool CTitleData::ReadTitleRoot(TiXmlElement* root, int recurse, std::string* body, TitleObjectText* objects) {
  // Whatever way the reading ends, the title no longer loads.
  struct Loading {
    CTitleData& title;
    ~Loading() { title.m_bLoading = 0; }
  } loading{*this};
  try {
    if (const char* version = root->Attribute("vendulefileversion"); version && *version)
      m_nVersion = ParseInt32(WString::FromUtf8(version).view());
    m_bLoading = 1;
    // Title XML keeps its texts in Unicode; a password keys the cipher by
    // its UTF-16 bytes.
    SetUnicodeTitle(true);
    SetUnicodeTitleQuery(&IsUnicodeTitle);
    CreateReservedVariables(1);

    // The deciphered body of a protected title is read after the file's own
    // elements, as if it were appended to them; only once, so that a body
    // carrying a verifier of its own does not start it again.
    std::unique_ptr<TiXmlDocument> bodyDocument;
    std::unique_ptr<TitleObjectText> bodyObjects;
    TiXmlElement* bodyRoot = nullptr;
    bool bodyRead = false;
    for (TiXmlElement* parent = root; parent; parent = parent == root ? bodyRoot : nullptr) {
      TitleObjectText* texts = parent == root ? objects : bodyObjects.get();
      uint32_t group = 0;
      for (TiXmlNode* node = parent->FirstChild(); node; node = node->NextSibling()) {
        if (m_bCancelRequest) return false;
        TiXmlElement* element = node->ToElement();
        if (!element) continue;
        if (NameIs(element, "titledata")) {
          ReadTitleData(element);
          if (!m_encipheredBody.empty() && !bodyRead) {
            bodyRead = true;
            if (recurse & 1) bodyObjects = std::make_unique<TitleObjectText>();
            bodyDocument = DecipherBody(root, body, bodyObjects.get());
            if (!bodyDocument) return false;
            if (bodyObjects && !bodyObjects->complete) bodyObjects.reset();
            bodyRoot = bodyDocument->FirstChildElement("venduletitle");
          }
        } else if (NameIs(element, "resourcedata")) {
          for (const TiXmlNode* c = element->FirstChild(); c; c = c->NextSibling()) {
            if (m_bCancelRequest) return false;
            if (!c->ToElement() || !NameIs(c, "resource")) continue;
            auto res = std::make_unique<CRes>(this);
            res->ReadXml(this, c->ToElement());
            if (res->m_nType != RESTYPE_IPIX) m_resources.push_back(res.release());
          }
        } else if (NameIs(element, "variabledata")) {
          for (const TiXmlNode* c = element->FirstChild(); c; c = c->NextSibling()) {
            if (m_bCancelRequest) return false;
            if (!c->ToElement() || !NameIs(c, "variable")) continue;
            auto var = std::make_unique<CVariable>(this);
            var->ReadXml(this, c->ToElement());
            m_variables.push_back(var.release());
          }
        } else if (NameIs(element, "objectdata")) {
          if (texts) {
            const ObjectsRead read = CreateObjectsFromText(*texts, group++);
            if (read == ObjectsRead::kStopped) return false;
            if (read == ObjectsRead::kBroken) {
              TellParseError(WString::FromUtf8(texts->error));
              return false;
            }
            if (read == ObjectsRead::kSomeLost) Tell(IDS_OBJECTS_LOST);
          } else if (!CreateObjectsFromXml(element, recurse)) {
            if (m_bCancelRequest) return false;
            Tell(IDS_OBJECTS_LOST);
          }
        }
      }
    }
  } catch (const CXMLParsingError& e) {
    if (e.m_nCode == XMLERROR_INVALIDDATA) Tell(LoadResString(IDS_XML_TAG_ERROR) + e.m_strName);
    return false;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    Tell(IDS_XML_LOAD_ERROR);
    return false;
  }
  return true;
}

void CTitleData::ReadTitleData(const TiXmlElement* element) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    auto flag = [&](uint32_t bit) {
      if (XmlGetBool(a)) m_nTitleFlags |= bit;
      else m_nTitleFlags &= ~bit;
    };
    if (XmlNameIs(a, "publishcdfullscreen")) {
      flag(TITLEFLAG_FULLSCREEN);
    } else if (XmlNameIs(a, "dynamictitle")) {
      flag(TITLEFLAG_DYNAMICTITLE);
    } else if (XmlNameIs(a, "hasmuteaction")) {
      flag(TITLEFLAG_HASMUTEACTION);
    } else if (XmlNameIs(a, "clearcomplstatus")) {
      flag(TITLEFLAG_CLEARCOMPLSTATUS);
    } else if (XmlNameIs(a, "titletype")) {
      const std::string_view type = a->ValueStr();
      if (type == "standard") m_nTitleType = TITLETYPE_STANDARD;
      else if (type == "quillmark") m_nTitleType = TITLETYPE_QUILLMARK;
      else if (type == "aicc") m_nTitleType = TITLETYPE_AICC;
      else throw CXMLParsingError(XMLERROR_INVALIDDATA, u"titletype");
    }
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "currentid")) {
      // Ids are positive, and the next one must leave room to count on.
      m_nNextId = XmlGetInt(c);
      if (m_nNextId <= 0 || m_nNextId == INT32_MAX) throw CXMLParsingError(XMLERROR_INVALIDDATA, u"currentid");
    } else if (XmlNameIs(c, "authorpassword")) {
      ReadBlock(c, m_authorPassword, m_nTitleFlags, TITLEFLAG_AUTHORPASSWORD);
    } else if (XmlNameIs(c, "vexoenc")) {
      ReadBlock(c, m_encipheredBody, m_nTitleFlags, TITLEFLAG_ENCIPHERED);
    }
  }
}

std::unique_ptr<TiXmlDocument> CTitleData::DecipherBody(TiXmlElement* root, std::string* taken,
                                                        TitleObjectText* objects) {
  if (AskTitlePassword(m_encipheredBody.data(), m_encipheredBody.size(), m_strTitlePassword) != IDOK) return nullptr;

  // A protected title without a body that deciphers whole is damaged;
  // loading only its unprotected part would show an empty title.
  TiXmlElement* stored = root->FirstChildElement("vexoenc");
  std::string text;
  if (stored && !stored->FirstChild() && taken) {
    text = std::move(*taken);
  } else if (stored) {
    const std::vector<uint8_t> cipher = XmlGetBinary(stored);
    text.assign(cipher.begin(), cipher.end());
  }
  // The hexadecimal text is not needed again.
  if (stored) root->RemoveChild(stored);
  CCrypto crypto;
  crypto.SetKey(m_strTitlePassword);
  size_t length = text.size();
  if (text.empty() || !crypto.DecryptWholeInPlace(reinterpret_cast<BYTE*>(text.data()), length)) {
    Tell(IDS_XML_LOAD_ERROR);
    return nullptr;
  }
  // The body's text ends at its first zero byte.
  text.resize(std::min(length, text.find('\0')));
  auto body = std::make_unique<TiXmlDocument>();
  size_t elements = 0;
  if (!ParseTitleText(*body, text, elements, nullptr, objects)) return nullptr;
  std::string().swap(text);
  ReserveIdIndex(elements);
  if (!body->FirstChildElement("venduletitle")) {
    Tell(IDS_XML_LOAD_ERROR);
    return nullptr;
  }
  return body;
}

bool CTitleData::FinishLoad() {
  RemovedObjectSet missing;
  for (CRes* res : m_resources) {
    m_nMediaFlags |= MediaNeed(*res);
    if (!res->IsPackaged()) {
      if (!PathExists(res->m_strFullPath.view())) {
        missing.insert(res);
        continue;
      }
      res->m_nFlags &= ~RESFLAG_EQUATION;
    }
  }
  RemoveResources(missing);

  if (m_pRoot) {
    std::vector<CBaseObject*> scoreHolders;
    ResolveTreeLinks(m_pRoot, &scoreHolders);
    try {
      CreateReservedVariables(0, &scoreHolders);
    } catch (const ObjectIdsUsedUp&) {
      Tell(IDS_DATA_CORRUPTED);
      return false;
    }
  }
  // Objects now point at their variables and excluded objects.
  TouchTree();

  if (IPageRuntimeServices* services = GetPageRuntimeServices()) {
    services->CheckTitleMediaSupport(this);
    services->CheckFlashAvailable(this);
  }
  return true;
}
