/*
 * Reads the settings that form fields share, from XML or from a binary record, and answers small
 * questions about forms, radio groups and fields. Both readers run the CCWObject reader first and
 * then fill the same flags, conditions, variable, message and selectchange action. The variable is
 * a borrowed pointer, so DropReferences has to see the set of removed objects before the field
 * uses it again.
 */
#include "objects/ObjFormBase.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/XmlReaders.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ObjForm.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/SelectChangeAction.h"
#include "objects/TextStyleObj.h"

namespace {

struct BaseFlagName {
  const char* name;
  uint32_t bit;
};

// ReadXml sets a flag only through this table, so a new field flag needs a row here to be readable
// from XML.
constexpr BaseFlagName kFieldFlagNames[] = {
    {"textleft", FIELDFLAG_TEXTLEFT},       {"checked", FIELDFLAG_CHECKED},   {"multiline", FIELDFLAG_MULTILINE},
    {"password", FIELDFLAG_PASSWORD},       {"readonly", FIELDFLAG_READONLY}, {"numonly", FIELDFLAG_NUMONLY},
    {"multiselect", FIELDFLAG_MULTISELECT}, {"persist", FIELDFLAG_PERSIST},
};

}  // namespace

bool IsFormFieldKind(uint32_t kind) {
  return kind == FIELD_RADO || kind == FIELD_CHKB || kind == FIELD_ENTY || kind == FIELD_COMB || kind == FIELD_LIST;
}

CObjFormBase* AsFormField(CBaseObject* object) {
  // Tag and kind are tested before the cast, so a CObjFormBase with a sub-kind outside the five
  // field kinds is refused as well.
  if (!object || object->GetType() != TAG_CWOB || !IsFormFieldKind(object->GetKind())) return nullptr;
  return dynamic_cast<CObjFormBase*>(object);
}

bool GetFormPersistSetting(const CBaseObject* object) {
  if (auto* form = dynamic_cast<const CObjForm*>(object)) return (form->m_nFormFlags & FORMFLAG_PERSIST) != 0;
  if (auto* group = dynamic_cast<const CObjFormRadioGroup*>(object))
    return (group->m_nGroupFlags & RADIOGROUPFLAG_PERSIST) != 0;
  if (auto* field = dynamic_cast<const CObjFormBase*>(object)) return field->HasFlag(FIELDFLAG_PERSIST);
  return false;
}

void SetFormVariableFromId(CTitleData* title, int32_t id, CVariable*& variable, WString& name) {
  if (IsNoneId(id)) {
    // Only the pointer is cleared here; the name keeps its earlier text.
    variable = nullptr;
    return;
  }
  if (CVariable* found = title ? title->FindVariableById(id) : nullptr) {
    variable = found;
    name = found->m_strName;
  }
}

CObjFormBase::CObjFormBase(CTitleData* title, CBaseObject* parent, uint32_t subKind, const WString& name)
    : CCWObject(title, parent, CONTENT_FORMBASE, nullptr, name), m_nSubKind(subKind) {
  m_font.lfHeight = -1;
}

void CObjFormBase::DropReferences(const RemovedObjectSet& removed) {
  m_conditions.DropReferences(removed);
  if (m_pVariable && removed.count(m_pVariable)) m_pVariable = nullptr;
  CCWObject::DropReferences(removed);
}

void CObjFormBase::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "formvar")) {
      SetFormVariableFromId(title, XmlGetInt(a), m_pVariable, m_strVariableName);
      continue;
    }
    for (const BaseFlagName& f : kFieldFlagNames) {
      if (!XmlNameIs(a, f.name)) continue;
      // A false value leaves the bit as it is, so an attribute can switch a flag on but not off.
      if (XmlGetBool(a)) m_nFieldFlags |= f.bit;
      break;
    }
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "condmsg")) m_strConditionMessage = XmlGetText(c);
    else if (XmlNameIs(c, "conditionlist")) m_conditions.ReadXml(title, c);
    else if (XmlNameIs(c, "actionitem")) ReadSelectChangeActionXml(this, title, c);
    else if (XmlNameIs(c, "font")) XmlGetLogFont(c, &m_font);
    else if (XmlNameIs(c, "textcolor")) m_crText = XmlGetColor(c);
  }
}

uint32_t CObjFormBase::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  // A record may end with the base part; the field settings then keep the values they had.
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore())
    return r.Consumed();
  r.U32(m_nFieldFlags);
  // The list reads from the file itself, so the bytes it took are added to the reader's count, on
  // which the later HasMore tests rest.
  if (r.HasMore()) r.Add(m_conditions.ReadBinary(title, file));
  int32_t id = 0;
  if (r.I32(id)) {
    if (IsNoneId(id)) m_pVariable = nullptr;
    else if (CVariable* found = title ? title->FindVariableById(id) : nullptr) m_pVariable = found;
  }
  r.String(m_strConditionMessage);
  if (r.HasMore()) r.Add(ReadSelectChangeActionBinary(this, title, file));
  return r.Consumed();
}

int CObjFormBase::GetDefaultFont(LOGFONTW* font, COLORREF* color) const {
  LOGFONTW inheritedFont{};
  COLORREF inheritedColor = 0;
  if (CPlate* container = CPlate::GetContainer(m_pParent)) {
    container->GetFont(&inheritedFont, &inheritedColor);
  } else {
    inheritedFont = DefaultArialFont();
  }
  // Font and colour fall back separately: a field with height -1 and its own red text gets the
  // container's font but stays red.
  if (font) *font = m_font.lfHeight != -1 ? m_font : inheritedFont;
  if (color) *color = m_crText != COLORREF(-1) ? m_crText : inheritedColor;
  return 1;
}
