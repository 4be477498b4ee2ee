// Inside of Font: the Pango description and the metrics, shared with the
// text drawing of the device context.
#pragma once
#include <string>

#include "platform/gfx/Font.h"

typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoContext PangoContext;

struct Font::Impl {
  ~Impl();
  // A one-line layout of UTF-8 text in this font; `underlineByte` >= 0
  // underlines the character starting at that byte. Call under FontSet's lock.
  PangoLayout* NewLayout(PangoContext* context, const std::string& utf8, int underlineByte) const;

  std::string family;
  double em = 0;
  bool underline = false;
  bool strikeOut = false;
  PangoFontDescription* desc = nullptr;
  TEXTMETRICW metrics{};
};
