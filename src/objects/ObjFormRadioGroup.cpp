/*
 * Reads a radio group's variable, validation conditions, message, flags and selectchange action
 * from XML or from a binary record. The binary record has two layouts, chosen by the title's
 * version, so that version must be set before the groups are read. DropReferences clears the
 * borrowed variable when it is among the removed objects and passes the set on to the conditions
 * and the base.
 */
#include "objects/ObjFormRadioGroup.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/XmlReaders.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/SelectChangeAction.h"

CObjFormRadioGroup::CObjFormRadioGroup(CTitleData* title, CBaseObject* parent, const WString& name)
    : CGroupObject(title, parent, TAG_RGRP, name) {}

void CObjFormRadioGroup::DropReferences(const RemovedObjectSet& removed) {
  m_conditions.DropReferences(removed);
  if (m_pVariable && removed.count(m_pVariable)) m_pVariable = nullptr;
  CGroupObject::DropReferences(removed);
}

void CObjFormRadioGroup::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CGroupObject::ReadXml(title, element);
  // Cleared first, so a missing or false persist attribute means off, even when the object is read
  // again.
  m_nGroupFlags = 0;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "formvar")) SetFormVariableFromId(title, XmlGetInt(a), m_pVariable, m_strVariableName);
    else if (XmlNameIs(a, "persist") && XmlGetBool(a)) m_nGroupFlags |= RADIOGROUPFLAG_PERSIST;
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "condmsg")) m_strConditionMessage = XmlGetText(c);
    else if (XmlNameIs(c, "conditionlist")) m_conditions.ReadXml(title, c);
    else if (XmlNameIs(c, "actionitem")) ReadSelectChangeActionXml(this, title, c);
  }
}

uint32_t CObjFormRadioGroup::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  const bool old = title && title->m_nVersion < 8;
  int32_t id = 0;
  auto readVariable = [&] {
    if (!r.I32(id)) return;
    if (IsNoneId(id)) m_pVariable = nullptr;
    else if (CVariable* found = title ? title->FindVariableById(id) : nullptr) m_pVariable = found;
  };
  if (!old) {
    if (!r.Part([&](uint32_t part) { return CGroupObject::ReadBinary(title, file, part); }) || !r.HasMore())
      return r.Consumed();
    r.U32(m_nGroupFlags);
    if (r.HasMore()) r.Add(m_conditions.ReadBinary(title, file));
    readVariable();
    r.String(m_strConditionMessage);
  } else {
    // The old layout stores a plain CBaseObject part, so the group reader is bypassed, and its
    // flags word comes after the message instead of before the conditions.
    if (!r.Part([&](uint32_t part) { return CBaseObject::ReadBinary(title, file, part); }) || !r.HasMore())
      return r.Consumed();
    if (r.HasMore()) r.Add(m_conditions.ReadBinary(title, file));
    readVariable();
    r.String(m_strConditionMessage);
    uint32_t flags = 0;
    int32_t words[4] = {0, 0, 0, 0};
    if (r.U32(flags)) {
      // Four words follow the flags word, and they have to be taken from the record before the
      // action behind them can be read.
      for (int32_t& w : words) r.I32(w);
      m_nGroupFlags = SetTransitionFromFlags(flags, words[0], words[1], 0, words[2], words[3], 0);
    }
  }
  if (r.HasMore()) r.Add(ReadSelectChangeActionBinary(this, title, file));
  return r.Consumed();
}
