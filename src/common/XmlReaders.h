// Typed readers of values in the parsed title XML. Each reader takes an element
// or an attribute, answers the value and throws CXMLParsingError naming the
// element or attribute whose value is missing or malformed. Names are compared
// exactly; document texts are UTF-8 and are answered as wide text.
#pragma once
#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/WString.h"
#include "platform/types/Types.h"

// The code of a CXMLParsingError: invalid data in a tag.
constexpr int32_t XMLERROR_INVALIDDATA = 1;

// The one exception type of the readers.
class CXMLParsingError {
 public:
  CXMLParsingError(int32_t code, const char16_t* name) : m_nCode(code), m_strName(name) {}
  CXMLParsingError(int32_t code, const WString& name) : m_nCode(code), m_strName(name) {}

  int32_t m_nCode;
  WString m_strName;
};

// Parses XML text into the document (check document.Error() after). The text
// may end anywhere, even inside a UTF-8 sequence: the parser steps over a
// whole sequence at once, so it gets a copy with NULs after the text.
void XmlParseText(TiXmlDocument& document, std::string_view text, TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);
// The same, padding `text` itself for the while instead of copying it; the
// text is as it was afterwards.
void XmlParseBuffer(TiXmlDocument& document, std::string& text, TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);

// Element or attribute name, empty for any other node.
WString XmlGetNodeName(const TiXmlBase* node);
// Copy of the text in which every line feed directly followed by another line
// feed becomes a carriage return.
WString XmlDupText(std::u16string_view text);

// Attribute: its value. Element: its text, empty without children; throws when
// the first child is not text. Line feeds fixed as XmlDupText does.
WString XmlGetText(const TiXmlBase* node);
WString XmlGetText(const TiXmlElement* element);
WString XmlGetText(const TiXmlAttribute* attribute);
// The attribute value or the element's text; false (out untouched) when none.
bool XmlTryGetText(const TiXmlBase* node, WString* out);
// "true"/"false" in any case, "1"/"0" exactly; anything else throws.
bool XmlParseBool(const TiXmlBase* node, std::u16string_view text);
bool XmlGetBool(const TiXmlBase* node);
// Decimal conversion as far as it goes, clamped to 32 bits.
int32_t XmlGetInt(const TiXmlBase* node);
int32_t XmlGetInt(const TiXmlElement* element);
int32_t XmlGetInt(const TiXmlAttribute* attribute);
// "RRGGBB" or "#RRGGBB" as a colour value (red in the low byte).
COLORREF XmlGetColor(const TiXmlBase* node);
// Hexadecimal byte pairs followed by "xx08". Empty when the text has no such
// ending (or no bytes); throws on an odd number of characters.
std::vector<BYTE> XmlGetBinary(const TiXmlBase* node);
// Such text decoded by table into `out`, which has room for text.size() / 2
// bytes and may be where the text starts. False, and nothing written, unless
// the text is hexadecimal digits in pairs followed by "xx08", with at least
// one pair.
bool XmlDecodeHexBlock(std::string_view text, BYTE* out);
// Font description from the element's attributes and its children "width",
// "height" (points) and "facename".
void XmlGetLogFont(const TiXmlBase* node, LOGFONTW* font);
// Children "x", "y" / "left", "top", "right", "bottom" / "cx", "cy"; the output
// is zeroed first, absent children stay 0.
void XmlGetPoint(const TiXmlElement* element, POINT* pt);
void XmlGetRect(const TiXmlElement* element, RECT* rc);
void XmlGetSize(const TiXmlElement* element, SIZE* size);
// Children "point" and "size"; an absent child leaves its output as it was.
void XmlGetPointSize(const TiXmlElement* element, POINT* pt, SIZE* size);
// First attribute of exactly that name, or none. Throws when the node is no
// element.
const TiXmlAttribute* XmlFindAttribute(const TiXmlBase* node, std::u16string_view name);
const TiXmlAttribute* XmlFindAttribute(const TiXmlBase* node, const char* name);

// Exact comparison of an element's or attribute's name with an ASCII name.
// Inline and byte by byte: readers test every child against many names, the
// names are short and most differ in the first character.
inline bool XmlNameEquals(const char* value, const char* name) {
  while (*name && *value == *name) {
    ++value;
    ++name;
  }
  return *value == *name;
}
inline bool XmlNameIs(const TiXmlElement* element, const char* name) {
  return element && XmlNameEquals(element->Value(), name);
}
inline bool XmlNameIs(const TiXmlAttribute* attribute, const char* name) {
  return attribute && XmlNameEquals(attribute->Name(), name);
}
