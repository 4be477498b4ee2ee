// The measurer of the results pages over the rich-text control: a hidden
// control made for each call lays the text out at the rectangle's width.
#pragma once
#include "actions/RichTextMeasurer.h"

class CRichTextControlMeasurer : public IRichTextMeasurer {
 public:
  std::string MeasureRtfText(const std::string& rtf, const WString* text, RECT& rect, const LOGFONTW& font) override;
};
