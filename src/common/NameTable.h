// Lookups of enumerated values in the fixed name tables of the title XML.
// Names are compared exactly (case-sensitive).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>

class TiXmlAttribute;

// The index of `value` in `names`, or -1.
int32_t FindNameIndex(const char* value, std::span<const char* const> names);
// The index of the attribute's value in `names`; a value that is not there
// throws CXMLParsingError (code 1) naming the attribute.
int32_t RequireNameIndex(const TiXmlAttribute* attribute, std::span<const char* const> names);
inline int32_t RequireNameIndex(const TiXmlAttribute* attribute, std::initializer_list<const char*> names) {
  return RequireNameIndex(attribute, std::span<const char* const>(names.begin(), names.size()));
}
