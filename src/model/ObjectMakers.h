// Makers of title objects whose classes live in libraries above the title
// model (content objects, groups, questions, forms). Each such library
// registers its makers once at start-up (the content objects through
// RegisterContentObjectMakers); the title loaders look them up by the name
// of an XML element and by the tag or content kind of a legacy record.
#pragma once
#include <cstdint>
#include <string_view>

#include "model/BaseObject.h"

class CTitleData;
class TiXmlElement;

// Constructs the object with the title and no parent or name, with every
// preset that the element name or record kind alone decides.
using ObjectCreateFn = CBaseObject* (*)(CTitleData* title);
// Lets the object read its element (most classes: their ReadXml).
using ObjectReadXmlFn = void (*)(CBaseObject* object, CTitleData* title, const TiXmlElement* element);

struct XmlObjectMaker {
  ObjectCreateFn create = nullptr;
  ObjectReadXmlFn read = nullptr;
};

// A later registration of the same name, tag or kind replaces the earlier.
void RegisterXmlObjectMaker(std::string_view element, XmlObjectMaker maker);
// None for a name nobody registered.
const XmlObjectMaker* FindXmlObjectMaker(std::string_view element);

// Legacy records: by object tag (groups, forms, questions), and for CWOB
// records by the content kind word that precedes the record.
void RegisterLegacyTagMaker(ObjectTypeTag tag, ObjectCreateFn create);
ObjectCreateFn FindLegacyTagMaker(ObjectTypeTag tag);
void RegisterLegacyContentMaker(uint32_t kind, ObjectCreateFn create);
ObjectCreateFn FindLegacyContentMaker(uint32_t kind);
