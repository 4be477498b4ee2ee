/*
 * Fills an external object from title XML or from a binary record, and answers what other code
 * asks about its type code. Both readers let the base class read its part first. Resource and
 * variable ids become pointers during reading; the objects belong to the title, and DropReferences
 * takes the pointers out when such objects are removed. The XML carries more than the record:
 * subtype and required variables are read from XML alone. ReadXml appends to the lists without
 * emptying them, so it expects a newly made object.
 */
#include "objects/ObjOther.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/NameTable.h"
#include "common/XmlReaders.h"
#include "model/RecordReader.h"
#include "model/Res.h"
#include "model/TitleData.h"

namespace {

// The position in this table is the code kept in m_nExternalType, so the order must match the
// ExternalType enum: "css" is at index 10, which is EXTERNAL_CSS.
constexpr const char* kExternalTypes[] = {"java", "javascript", "shockwave", "flash",           "other",
                                          "asp",  "jsp",        "metatags",  "topfilescript",   "php",
                                          "css",  "coldfusion", "aspx",      "bottomfilescript"};
constexpr const char* kExternalSubtypes[] = {"allinoneshare", "tweet",  "twitfeed", "twitsearch", "fblike", "fbsend",
                                             "fbcomments",    "fbpile", "gplusone", "rssfeed",    "webwnd"};

// CR LF to LF, then every LF to CR LF.
WString NormalizeLineBreaks(const WString& text) {
  std::u16string out;
  const std::u16string& in = text.str();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    // Dropping the CR of a CR LF pair lets the next line treat both kinds of line end alike:
    // "a\r\nb\nc" becomes "a\r\nb\r\nc". A CR with no LF after it stays.
    if (in[i] == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n') continue;
    if (in[i] == u'\n') out += u'\r';
    out += in[i];
  }
  return WString(out);
}

template <class T>
void DropRemoved(std::vector<T*>& list, const RemovedObjectSet& removed) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](T* p) { return removed.count(p) != 0; }), list.end());
}

}  // namespace

const char* ExternalTypeName(int32_t type) {
  // Code 99, EXTERNAL_LEGACY99, lies outside the table and gives null, so callers must test the
  // result.
  return (type >= 0 && type < int32_t(std::size(kExternalTypes))) ? kExternalTypes[type] : nullptr;
}

CObjOther::CObjOther(CTitleData* title, CBaseObject* parent, CRes* resource, const WString& name)
    : CCWObject(title, parent, CONTENT_OTHER, resource, name) {}

bool CObjOther::operator==(const CObjOther& o) const {
  // Support files and required variables are compared by pointer and in order. Fields of the base
  // class are not compared.
  return m_strClass == o.m_strClass && m_strHtml == o.m_strHtml && m_nExternalType == o.m_nExternalType &&
         m_paramNames == o.m_paramNames && m_paramValues == o.m_paramValues && m_supportFiles == o.m_supportFiles &&
         m_bUseJar == o.m_bUseJar && m_nSubtype == o.m_nSubtype && m_requiredVars == o.m_requiredVars;
}

bool CObjOther::HasDisplayArea() const {
  switch (m_nExternalType) {
    case EXTERNAL_JAVASCRIPT:
    case EXTERNAL_METATAGS:
    case EXTERNAL_TOPFILESCRIPT:
    case EXTERNAL_CSS:
    case EXTERNAL_BOTTOMFILESCRIPT:
      return false;
    // Codes that have no name, 99 among them, also count as having an area.
    default:
      return true;
  }
}

int32_t CObjOther::GetTransitionType(bool in) {
  return m_nExternalType == EXTERNAL_LEGACY99 ? 0 : CCWObject::GetTransitionType(in);
}

void CObjOther::DropReferences(const RemovedObjectSet& removed) {
  DropRemoved(m_supportFiles, removed);
  DropRemoved(m_requiredVars, removed);
  CCWObject::DropReferences(removed);
}

void CObjOther::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    const std::string_view name = a->Name();
    if (name == "externaltype") m_nExternalType = RequireNameIndex(a, kExternalTypes);
    else if (name == "subtype") m_nSubtype = RequireNameIndex(a, kExternalSubtypes);
    else if (name == "usejar") m_bUseJar = XmlGetBool(a);
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    const std::string_view name = c->Value();
    if (name == "class") {
      m_strClass = XmlGetText(c);
    } else if (name == "html") {
      m_strHtml = NormalizeLineBreaks(XmlGetText(c));
    } else if (name == "param") {
      for (const TiXmlElement* p = c->FirstChildElement(); p; p = p->NextSiblingElement()) {
        const std::string_view part = p->Value();
        // Names and values go to two lists; a param with one of each leaves both at the same
        // index.
        if (part == "name") m_paramNames.push_back(XmlGetText(p));
        else if (part == "value") m_paramValues.push_back(XmlGetText(p));
      }
    } else if (name == "supportfile") {
      if (const TiXmlAttribute* id = XmlFindAttribute(c, "id")) {
        CRes* res = nullptr;
        // An id that fails either test is skipped without an error.
        if (SetFieldFromId(title, XmlGetInt(id), res) && IsRealPointer(res)) m_supportFiles.push_back(res);
      }
    } else if (name == "requiredVars") {
      CVariable* variable = nullptr;
      if (SetFieldFromId(title, XmlGetInt(XmlFindAttribute(c, "id")), variable) && IsRealPointer(variable))
        m_requiredVars.push_back(variable);
    }
  }
}

uint32_t CObjOther::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  // A record may end after the base part; the fields of this class then keep the values they had.
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore())
    return r.Consumed();
  r.String(m_strClass);
  r.String(m_strHtml);
  r.I32(m_nExternalType);
  // Counts come from the file: strings are read one by one while the record lasts.
  for (std::vector<WString>* list : {&m_paramNames, &m_paramValues}) {
    uint32_t count = 0;
    if (!r.U32(count)) return r.Consumed();
    list->clear();
    WString text;
    for (uint32_t i = 0; i < count && r.String(text); ++i) list->push_back(text);
  }
  uint32_t count = 0;
  if (r.U32(count)) {
    int32_t id = 0;
    for (uint32_t i = 0; i < count && r.I32(id); ++i) {
      CRes* res = nullptr;
      if (SetFieldFromId(title, id, res) && IsRealPointer(res)) m_supportFiles.push_back(res);
    }
  }
  r.I32(m_bUseJar);
  return r.Consumed();
}
