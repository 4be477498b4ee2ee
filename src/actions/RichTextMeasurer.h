// What the results pages need of the rich-text engine: rewriting a text
// block's RTF with a new plain text in the formatting of its first
// character and measuring the size the block needs. The rich-text control
// serves unless another measurer is registered (tests register fixed
// measures).
#pragma once
#include <string>

#include "platform/text/WString.h"
#include "platform/types/Types.h"

class IRichTextMeasurer {
 public:
  virtual ~IRichTextMeasurer() = default;
  // Lays out `rtf` with `text` in place of its words (none: the words as
  // they are; an empty RTF takes `font`) at the width of `rect`, grows
  // `rect` to the size the text needs and answers the new RTF.
  virtual std::string MeasureRtfText(const std::string& rtf, const WString* text, RECT& rect, const LOGFONTW& font) = 0;
};

// Not owned; none goes back to the rich-text control.
void SetRichTextMeasurer(IRichTextMeasurer* measurer);
// The registered measurer, else the one over the rich-text control.
IRichTextMeasurer* GetRichTextMeasurer();
