/*
 * Reads an equation object, whose second resource is looked up in the title by id after the base
 * class has read the first. The binary reader also flags both resources as parts of an equation.
 */
#include "objects/ObjEquation.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/XmlReaders.h"
#include "model/RecordReader.h"
#include "model/Res.h"
#include "model/TitleData.h"

CObjEquation::CObjEquation(CTitleData* title, CBaseObject* parent, CRes* resource, CRes* equation, const WString& name)
    : CCWObject(title, parent, CONTENT_EQUATION, resource, name), m_pEquationRes(equation) {
  m_bProportional = 1;
}

void CObjEquation::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  // If the attribute is absent, the pointer keeps its value.
  if (const TiXmlAttribute* a = XmlFindAttribute(element, "resequation"))
    SetFieldFromId(title, XmlGetInt(a), m_pEquationRes);
}

uint32_t CObjEquation::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore())
    return r.Consumed();
  int32_t id = 0;
  if (r.I32(id)) {
    // Both pictures are marked as belonging to an equation.
    if (SetFieldFromId(title, id, m_pEquationRes) && IsRealPointer(m_pEquationRes))
      m_pEquationRes->m_nFlags |= RESFLAG_EQUATION;
    // The displayed picture is marked whenever the id could be read, even if that id gave no
    // equation resource. Null and -1 must not be written through.
    if (IsRealPointer(m_pRes)) m_pRes->m_nFlags |= RESFLAG_EQUATION;
  }
  return r.Consumed();
}
