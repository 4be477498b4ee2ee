/*
 * Holds a text object's font and two colours, starts them from given colours and a default font,
 * and overwrites one field for each style element read.
 */
#include "objects/TextStyleObj.h"

#include <tinyxml.h>

#include <cstring>

#include "common/XmlReaders.h"

LOGFONTW DefaultArialFont() {
  LOGFONTW font{};
  font.lfHeight = -13;
  // Copies five letters without a terminator; the zeroed struct supplies it.
  std::memcpy(font.lfFaceName, u"Arial", 5 * sizeof(char16_t));
  return font;
}

CTextStyleObj::CTextStyleObj(COLORREF background, COLORREF text)
    : m_crBackground(background), m_crText(text), m_font(DefaultArialFont()) {}

bool CTextStyleObj::ReadStyleElement(const TiXmlElement* element) {
  if (XmlNameIs(element, "bgcolor")) m_crBackground = XmlGetColor(element);
  else if (XmlNameIs(element, "textcolor")) m_crText = XmlGetColor(element);
  else if (XmlNameIs(element, "font")) XmlGetLogFont(element, &m_font);
  else return false;
  return true;
}
