/*
 * Searches a name table from the front for the first exact match, in a quiet form that answers -1
 * and a strict form that throws instead.
 */
#include "common/NameTable.h"

#include <tinyxml.h>

#include <cstring>

#include "common/XmlReaders.h"

int32_t FindNameIndex(const char* value, std::span<const char* const> names) {
  if (!value) return -1;
  for (size_t i = 0; i < names.size(); ++i)
    if (std::strcmp(value, names[i]) == 0) return int32_t(i);
  return -1;
}

int32_t RequireNameIndex(const TiXmlAttribute* attribute, std::span<const char* const> names) {
  const int32_t index = FindNameIndex(attribute->Value(), names);
  if (index < 0) throw CXMLParsingError(XMLERROR_INVALIDDATA, XmlGetNodeName(attribute));
  return index;
}
