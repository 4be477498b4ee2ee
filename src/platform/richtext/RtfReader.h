// Reads RTF into a RichDocument. Malformed input never fails: unbalanced
// groups are closed at the end, truncated control words and escapes are
// dropped, numbers are clamped, and binary data past the end is cut, so the
// document holds whatever could be read.
#pragma once
#include <string_view>

#include "platform/richtext/RichDocument.h"

class RtfReader {
 public:
  // True when the bytes begin with "{\rtf" and hold more than those five.
  static bool IsRtf(std::string_view bytes);

  // 8-bit text is decoded through the font's character set or the document's
  // code page; literal (unescaped) non-ASCII bytes are taken as UTF-8 when the
  // whole input is valid UTF-8, as text stored from XML is.
  static RichDocument Read(std::string_view rtf);
};
