// The font, text colour and background colour of the objects that draw text
// themselves (reference lists, tables of contents, test timers). Each answer
// is the address of the object's own field, so that a caller can change it.
#pragma once
#include "platform/types/Types.h"

class TiXmlElement;

class ITextStyleObj {
 public:
  virtual ~ITextStyleObj() = default;
  virtual LOGFONTW* GetStyleFont() = 0;
  virtual COLORREF* GetStyleTextColor() = 0;
  virtual COLORREF* GetStyleBackColor() = 0;
};

// The fields behind the interface, with the readers of their elements.
class CTextStyleObj : public ITextStyleObj {
 public:
  // Face "Arial" at height -13, character set 0.
  CTextStyleObj(COLORREF background, COLORREF text);

  LOGFONTW* GetStyleFont() override { return &m_font; }
  COLORREF* GetStyleTextColor() override { return &m_crText; }
  COLORREF* GetStyleBackColor() override { return &m_crBackground; }

  // "bgcolor", "textcolor" and "font"; false for any other element.
  bool ReadStyleElement(const TiXmlElement* element);

  COLORREF m_crBackground;
  COLORREF m_crText;
  LOGFONTW m_font{};
};

// Face "Arial" at height -13, every other field 0.
LOGFONTW DefaultArialFont();
