/*
 * Loads a form and turns its fields into the text or XML that is submitted. Reading fills the
 * flags, the submit address, the subject, the extra parameters and the response variable.
 * FindInvalidField checks the children's conditions and names the first that fails. Both
 * formatters take their data from CollectEntries, so they send the same entries in the same order,
 * and a flag adds the title's own variables behind them.
 */
#include "objects/ObjForm.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "common/XmlReaders.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ObjFormBase.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/SelectChangeAction.h"

namespace {

struct FlagName {
  const char* name;
  uint32_t bit;
  bool kind;  // a kind of submission: clears "no submission"
};

// XML attributes are matched against this table, so a new flag needs only a row here. The last
// column has to be true for a way of submitting, or the form would keep its "no submission" bit.
constexpr FlagName kFormFlagNames[] = {
    {"emailresults", FORMFLAG_EMAIL, true},
    {"submitresults", FORMFLAG_HTTP, true},
    {"gdocsresults", FORMFLAG_GDOCS, true},
    {"includevariables", FORMFLAG_INCLUDEVARIABLES, false},
    {"receiveresponse", FORMFLAG_RECEIVERESPONSE, false},
    {"promptsuccess", FORMFLAG_PROMPTSUCCESS, false},
    {"methodget", FORMFLAG_METHODGET, false},
    {"submitxml", FORMFLAG_SUBMITXML, false},
    {"persist", FORMFLAG_PERSIST, false},
};

void SetResponseVariable(CTitleData* title, int32_t id, CVariable*& variable) {
  // There are three outcomes: an id for none clears the variable, a known id replaces it, and an
  // unknown id leaves it unchanged.
  if (IsNoneId(id)) variable = nullptr;
  else if (CVariable* found = title ? title->FindVariableById(id) : nullptr) variable = found;
}

// A count of strings and the strings, as far as the record goes.
void ReadStrings(CRecordReader& r, WStringArray& list) {
  uint32_t count = 0;
  // If not even the count can be read, the list keeps its old strings.
  if (!r.U32(count)) return;
  list.clear();
  // The record's end also stops the loop, so a count of 5 with two strings left gives two entries.
  for (uint32_t n = 0; n < count && r.HasMore(); ++n) {
    WString text;
    r.String(text);
    list.push_back(std::move(text));
  }
}

void AppendLine(WString& out, const WString& line) { WriteTextLine(nullptr, &out, line.view(), true); }

}  // namespace

CObjForm::CObjForm(CTitleData* title, CBaseObject* parent, const WString& name)
    : CGroupObject(title, parent, TAG_FORM, name), m_strSubject(LoadResString(IDS_FORM_SUBJECT)) {}

CObjForm* CObjForm::FindEnclosingForm(CBaseObject* object) {
  // The search starts at the parent, so a form is never its own enclosing form. It ends without a
  // result at the title.
  for (CBaseObject* o = object ? object->GetParent() : nullptr; o; o = o->GetParent()) {
    if (o->GetType() == TAG_TITL) return nullptr;
    if (o->GetType() == TAG_FORM) return dynamic_cast<CObjForm*>(o);
  }
  return nullptr;
}

void CObjForm::DropReferences(const RemovedObjectSet& removed) {
  if (m_pResponseVar && removed.count(m_pResponseVar)) m_pResponseVar = nullptr;
  CGroupObject::DropReferences(removed);
}

void CObjForm::ReadXml(CTitleData* title, const TiXmlElement* element) {
  // Set before the attributes are read, so that a form without any kind of submission keeps this
  // bit.
  m_nFormFlags = FORMFLAG_NOSUBMIT;
  CGroupObject::ReadXml(title, element);
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "responsevar")) {
      SetResponseVariable(title, XmlGetInt(a), m_pResponseVar);
      continue;
    }
    for (const FlagName& f : kFormFlagNames) {
      if (!XmlNameIs(a, f.name)) continue;
      // A false value changes nothing. "methodget" alone leaves "no submission" set, while
      // "emailresults" clears it and sets its own bit.
      if (XmlGetBool(a)) {
        if (f.kind) m_nFormFlags &= ~FORMFLAG_NOSUBMIT;
        m_nFormFlags |= f.bit;
      }
      break;
    }
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "submitstring")) {
      m_strSubmitAddress = XmlGetText(c);
    } else if (XmlNameIs(c, "subjectstring")) {
      m_strSubject = XmlGetText(c);
    } else if (XmlNameIs(c, "param")) {
      // Names and values go into two separate lists, which CollectEntries later pairs by position.
      for (const TiXmlElement* p = c->FirstChildElement(); p; p = p->NextSiblingElement()) {
        if (XmlNameIs(p, "name")) m_astrParamNames.push_back(XmlGetText(p));
        else if (XmlNameIs(p, "value")) m_astrParamValues.push_back(XmlGetText(p));
      }
    } else if (XmlNameIs(c, "actionitem")) {
      ReadSelectChangeActionXml(this, title, c);
    }
  }
}

uint32_t CObjForm::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  // Without a title the record is read in the current layout.
  const bool old = title && title->m_nVersion < 8;
  const bool read = r.Part([&](uint32_t part) {
    // Old records hold no children: they read as a plain object.
    return old ? CBaseObject::ReadBinary(title, file, part)  // NOLINT(bugprone-parent-virtual-call)
               : CGroupObject::ReadBinary(title, file, part);
  });
  if (!read || !r.HasMore()) return r.Consumed();
  r.String(m_strSubmitAddress);
  r.U32(m_nFormFlags);
  ReadStrings(r, m_astrParamNames);
  ReadStrings(r, m_astrParamValues);
  int32_t id = 0;
  if (r.I32(id)) SetResponseVariable(title, id, m_pResponseVar);
  // Old records hold four more words here, which are folded into the form flags. They must be read
  // even if unused, because the action data follows them.
  if (old && r.HasMore()) {
    int32_t words[4] = {0, 0, 0, 0};
    for (int32_t& w : words) r.I32(w);
    m_nFormFlags = SetTransitionFromFlags(m_nFormFlags, words[0], words[1], 0, words[2], words[3], 0);
  }
  if (r.HasMore()) r.Add(ReadSelectChangeActionBinary(this, title, file));
  // Old records have no subject, so the text loaded by the constructor remains.
  if (!old) r.String(m_strSubject);
  return r.Consumed();
}

CBaseObject* CObjForm::FindInvalidField(CPlate* page) {
  for (CBaseObject* child : m_children) {
    ICondtionFormObj* validated = nullptr;
    // A radio group carries its own condition list, so it is cast directly; other children are
    // tried as form fields. Those that are neither have nothing to check.
    if (child->GetType() == TAG_RGRP) validated = dynamic_cast<CObjFormRadioGroup*>(child);
    else validated = AsFormField(child);
    // Children are tested in order and the first failure is returned; null means that every
    // condition held.
    if (validated && !validated->GetConditionList()->Evaluate(page)) return child;
  }
  return nullptr;
}

std::vector<CObjForm::Entry> CObjForm::CollectEntries(CTitleData* title) {
  std::vector<Entry> entries;
  for (CBaseObject* child : m_children) {
    if (child->GetType() == TAG_RGRP) {
      auto* group = dynamic_cast<CObjFormRadioGroup*>(child);
      // A group sends one entry under its own name, and none if it has no variable.
      if (group && group->m_pVariable) entries.push_back({group->m_strName, group->m_pVariable->GetValue()});
    } else if (CObjFormBase* field = AsFormField(child); field && field->m_pVariable) {
      WString value = field->m_pVariable->GetValue();
      // A radio button with an empty value is left out, whereas any other field is sent even when
      // empty.
      if (field->m_nSubKind == FIELD_RADO && value.IsEmpty()) continue;
      entries.push_back({field->m_strName, std::move(value)});
    }
  }
  // Parameters pair with their values by position; a name without a value
  // is sent with an empty one.
  for (size_t i = 0; i < m_astrParamNames.size(); ++i) {
    // With two names and one value, the second name gets an empty text. Values beyond the names
    // are not visited.
    WString value = i < m_astrParamValues.size() ? m_astrParamValues[i] : WString();
    // If the text refers to a variable, that variable's present value is sent in place of the
    // text.
    if (CVariable* variable = FindVariableRef(title, value)) value = variable->GetValue();
    entries.push_back({m_astrParamNames[i], std::move(value)});
  }
  return entries;
}

int CObjForm::FormatNameValuePairs(WString& out, CTitleData* title) {
  // The output is appended, so text already in the string stays in front of the entries.
  for (const Entry& e : CollectEntries(title)) CTitleData::AppendVariableLine(out, e.name, e.value);
  if ((m_nFormFlags & FORMFLAG_INCLUDEVARIABLES) && title) title->GetVariablesText(out);
  return 1;
}

int CObjForm::FormatXml(WString& out, CTitleData* title) {
  AppendLine(out, WString(u"<vendulevariables>\n"));
  for (const Entry& e : CollectEntries(title)) CTitleData::AppendVariableXml(out, e.name, e.value);
  // The title's variables must be written before the closing tag to lie inside the same element as
  // the entries.
  if ((m_nFormFlags & FORMFLAG_INCLUDEVARIABLES) && title) title->GetVariablesXml(out, true);
  AppendLine(out, WString(u"</vendulevariables>\n"));
  return 1;
}
