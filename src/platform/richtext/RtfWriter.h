// Writes a RichDocument as RTF that RtfReader reads back to the same model.
// The output is 7-bit: characters beyond ASCII are written as \uN followed by
// their byte in the run's code page, or '?' when that has none. Hyperlinks
// and merge fields are written as {\field{\*\fldinst ...}{\fldrslt ...}}, a
// window placeholder as \sscharaux<id>{\pict\sswindow ...}.
#pragma once
#include <string>

#include "platform/richtext/RichDocument.h"

class RtfWriter {
 public:
  static std::string Write(const RichDocument& doc);
};
