/*
 * Loads an animated picture from XML or a binary record and passes variable values between the
 * title and a running movie. The animation kind is derived from the extension of the resource's
 * path, so both readers let the base class read the resource first and then set the kind.
 * Parameters are owned by the object, while the variable and support file lists only point at the
 * title's objects and must be purged through DropReferences when those are removed. One flag
 * splits the movie variables: those without it are pushed and pulled, those with it receive
 * scores.
 */
#include "objects/ObjAnimImage.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/XmlReaders.h"
#include "model/RecordReader.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "model/Variable.h"

namespace {

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  // Equal lengths make b[i] valid for every index of a. Only A to Z are folded, so other letters
  // must match exactly.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x += 32;
    if (y >= u'A' && y <= u'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// Removes, from the end, every entry that `removed` holds.
template <class T>
void DropFromList(std::vector<T*>& list, const RemovedObjectSet& removed) {
  // Going backwards, an erase moves only entries that were already tested, so none is skipped.
  for (size_t i = list.size(); i-- > 0;)
    if (removed.count(list[i])) list.erase(list.begin() + std::ptrdiff_t(i));
}

template <class T, class Find>
void AppendById(const TiXmlElement* element, std::vector<T*>& list, Find find) {
  const int32_t id = XmlGetInt(XmlFindAttribute(element, "id"));
  // The ids 0 and -1 name nothing. An id that finds no object is dropped as well, so no null
  // pointer enters the list, but an id given twice is stored twice.
  if (id == 0 || id == -1) return;
  if (T* found = find(id)) list.push_back(found);
}

}  // namespace

int32_t GetAnimKindFromPath(std::u16string_view path) {
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return ANIMKIND_OTHER;
  const std::u16string_view ext = path.substr(dot);
  if (EqualNoCase(ext, u".gif")) return ANIMKIND_GIF;
  if (EqualNoCase(ext, u".swf") || EqualNoCase(ext, u".spl")) return ANIMKIND_FLASH;
  return ANIMKIND_OTHER;
}

CObjAnimImage::CObjAnimImage(CTitleData* title, CBaseObject* parent, CRes* resource, const WString& name)
    : CCWObject(title, parent, CONTENT_ANIMIMAGE, resource, name), m_reference(title) {
  // An object made without a resource starts as Flash, whereas one that is read without a resource
  // becomes a GIF.
  m_nAnimKind = IsRealPointer(resource) ? GetAnimKindFromPath(resource->m_strFullPath.str()) : ANIMKIND_FLASH;
}

bool CObjAnimImage::operator==(const CObjAnimImage& o) const {
  // The size test must come first, because the loop indexes both lists with one counter.
  // Parameters are compared in order by content, the variable lists by the pointers they hold.
  if (m_params.size() != o.m_params.size()) return false;
  for (size_t i = 0; i < m_params.size(); ++i)
    if (m_params[i]->IsNotEqual(*o.m_params[i])) return false;
  return m_bStartOnDisplay == o.m_bStartOnDisplay && m_bFitToBrowser == o.m_bFitToBrowser &&
         m_bTransparent == o.m_bTransparent && m_reference == o.m_reference && m_nAnimKind == o.m_nAnimKind &&
         m_movieVars == o.m_movieVars && m_requiredVars == o.m_requiredVars &&
         m_supportFiles.size() == o.m_supportFiles.size();
}

bool CObjAnimImage::IsPluginWindow() const {
  if (!IsRealPointer(m_pRes)) return false;
  // -2 is a marker and no address, so it has to be caught before the path is read through the
  // pointer. The stored kind answers for it.
  if (m_pRes == reinterpret_cast<CRes*>(intptr_t(-2))) return m_nAnimKind == ANIMKIND_FLASH;
  return GetAnimKindFromPath(m_pRes->m_strFullPath.str()) == ANIMKIND_FLASH;
}

bool CObjAnimImage::HasClipParams() const {
  return std::any_of(m_params.begin(), m_params.end(), [](const auto& p) { return p->IsClipParam(); });
}

int32_t CObjAnimImage::GetAnimKindOfResource() const {
  // The type is read last, once null, -1 and the marker -2 have been ruled out.
  if (!IsRealPointer(m_pRes) || m_pRes == reinterpret_cast<CRes*>(intptr_t(-2)) || m_pRes->m_nType != RESTYPE_ANIMATION)
    return ANIMKIND_OTHER;
  return GetAnimKindFromPath(m_pRes->m_strFullPath.str());
}

void CObjAnimImage::DropReferences(const RemovedObjectSet& removed) {
  // These lists do not own their entries. An entry left behind would be followed by the next push
  // or pull after its variable is gone.
  DropFromList(m_movieVars, removed);
  DropFromList(m_requiredVars, removed);
  DropFromList(m_supportFiles, removed);
  // A parameter whose value was the resource is left empty.
  for (auto& param : m_params)
    if (param->HasResource() && removed.count(param->GetResource())) param->SetValue(WString());
  CCWObject::DropReferences(removed);
}

void CObjAnimImage::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  // This needs the resource that the base class has just read, and it replaces the kind set by the
  // constructor.
  m_nAnimKind = IsRealPointer(m_pRes) ? GetAnimKindFromPath(m_pRes->m_strFullPath.str()) : ANIMKIND_GIF;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    const std::string_view name = a->Name();
    if (name == "startanimondisplay") m_bStartOnDisplay = XmlGetBool(a);
    else if (name == "fittobrowser") m_bFitToBrowser = XmlGetBool(a);
    else if (name == "transparent") m_bTransparent = XmlGetBool(a);
  }
  // Without a title both lookups give null, so the elements naming variables or files add nothing.
  auto findVar = [title](int32_t id) { return title ? title->FindVariableById(id) : nullptr; };
  auto findRes = [title](int32_t id) { return title ? title->FindResourceById(id) : nullptr; };
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    const std::string_view name = c->Value();
    if (name == "reference") m_reference.ReadXml(title, c);
    else if (name == "param") m_params.push_back(ReadParamXml(title, c));
    else if (name == "glimmerlyvar") AppendById(c, m_movieVars, findVar);
    else if (name == "requiredVars") AppendById(c, m_requiredVars, findVar);
    else if (name == "othersupportfile") AppendById(c, m_supportFiles, findRes);
  }
}

uint32_t CObjAnimImage::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  // A record of 4 bytes or less holds no common part and changes nothing.
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || length <= 4)
    return r.Consumed();
  // The kind follows the resource even when the record ends here.
  m_nAnimKind = IsRealPointer(m_pRes) ? GetAnimKindFromPath(m_pRes->m_strFullPath.str()) : ANIMKIND_GIF;
  if (!r.HasMore()) return r.Consumed();
  r.I32(m_bStartOnDisplay);
  if (r.HasMore()) r.Add(m_reference.ReadBinary(file));
  // Parameters are stored as all names first and then all values, so the names are collected
  // before any parameter can be made.
  uint32_t nameCount = 0;
  if (!r.U32(nameCount)) return r.Consumed();
  std::vector<WString> names;
  WString text;
  for (uint32_t i = 0; i < nameCount; ++i) {
    if (!r.String(text)) return r.Consumed();  // ended inside the names: parameters untouched
    names.push_back(text);
  }
  // The old parameters go only once the whole name list has been read. If the record ends before
  // the value count, the list stays empty.
  ClearParams();
  uint32_t valueCount = 0;
  if (!r.U32(valueCount)) return r.Consumed();
  // Texts beyond the names have no name: they are read and skipped.
  for (uint32_t i = 0; i < valueCount && r.String(text); ++i)
    if (i < names.size()) m_params.push_back(CreateFlashParam(names[i], text, title));
  return r.Consumed();
}

void CObjAnimImage::PushVariablesToMovie(IFlashMovieControl* control) {
  if (!control) return;
  for (CVariable* v : m_movieVars) {
    // Variables with this flag are filled by SetVariableFromMovie, so the push leaves them out, as
    // the pull does.
    if (v->HasFlag(VARF_GLIMMERLY_QUESTION)) continue;
    control->SetScriptAccessAlways();
    control->CallFunction(WString(u"SetVariableData"), v->m_strExternalName, v->m_strValue);
  }
}

void CObjAnimImage::PullVariablesFromMovie(IFlashMovieControl* control) {
  if (!control) return;
  for (CVariable* v : m_movieVars) {
    if (v->HasFlag(VARF_GLIMMERLY_QUESTION)) continue;
    control->SetScriptAccessAlways();
    // The movie is asked by the external name, the same key under which the push sent the value.
    v->SetValue(control->CallFunctionGetResult(WString(u"GetVariableData"), v->m_strExternalName));
  }
}

void CObjAnimImage::SetVariableFromMovie(const WString& page, const WString& score) {
  // The loop does not stop at a match, so every flagged variable with this external name takes the
  // score.
  for (CVariable* v : m_movieVars)
    if (v->HasFlag(VARF_GLIMMERLY_QUESTION) && v->m_strExternalName == page) v->SetValue(score);
}
