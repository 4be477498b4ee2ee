// The object factory of the title XML: which class each element of
// "objectdata" makes. The containers of the title model and the classes of
// the actions library are built in here; every other class is found among
// the makers that its library registers (model/ObjectMakers.h).
// CTitleData::CreateObjectsFromXml walks the elements with it.
#pragma once
#include <string_view>

#include "model/ObjectMakers.h"

// The maker of an element name (compared exactly): a built-in one first,
// then a registered one; none for a name that makes nothing.
const XmlObjectMaker* FindObjectMaker(std::string_view element);
