// The one action that forms, form fields and radio groups carry of their
// own: read from an "actionitem" element or a legacy item record, with the
// trigger selectchange, and put first among the owner's children.
#pragma once
#include <cstdint>

class CBaseObject;
class CBinaryFile;
class CTitleData;
class TiXmlElement;

// An item of kind none adds nothing; any other takes the title's next id.
void ReadSelectChangeActionXml(CBaseObject* owner, CTitleData* title, const TiXmlElement* element);
// Reads the item record and adds the action whatever its kind; answers the
// bytes consumed.
uint32_t ReadSelectChangeActionBinary(CBaseObject* owner, CTitleData* title, CBinaryFile& file);
