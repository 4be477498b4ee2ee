#include "actions/RichTextControlMeasurer.h"

#include <algorithm>

#include "platform/richtext/TerKit.h"

namespace {

// A hidden control holding `rtf`, laid out at the rectangle's size.
HWND MakeControl(const std::string& rtf, const RECT& rect) {
  TerCreateParams params;
  params.width = std::max<LONG>(rect.right - rect.left, 1);
  params.height = std::max<LONG>(rect.bottom - rect.top, 1);
  params.limit = 4096;
  params.readOnly = true;
  params.style = TER_STYLE_HIDDEN;
  params.fontFace = "Arial";
  params.buffer = rtf.data();
  params.bufferLength = int(rtf.size());
  if (!CreateTerWindow(&params)) return nullptr;
  // Its own flag words, not the defaults the last text block left.
  TerTextBlock block;
  block.exact = true;
  TerSetTextBlockFlags(params.control, block);
  return params.control;
}

}  // namespace

std::string CRichTextControlMeasurer::MeasureRtfText(const std::string& rtf, const WString* text, RECT& rect,
                                                     const LOGFONTW& font) {
  const RECT entry = rect;
  HWND control = MakeControl(rtf, rect);
  if (!control) return rtf;
  if (rtf.empty()) {
    // No formatting to follow: the page font, at the size the text window
    // gives it. The automatic colour leaves the colour to whoever shows it.
    SetTerDefaultFont(control, TerBlockFontOf(&font), kNoColor, 0);
  }
  if (!TerGetOptimalWindowRect(control, &rect) || !text) {
    CloseTer(control);
    return rtf;
  }
  // The new words take the format of the first character.
  TerReplaceAllU(control, text->c_str());
  const std::optional<std::string> updated = GetTerBuffer(control);
  CloseTer(control);
  if (!updated) return rtf;

  // Measured again at the size given.
  control = MakeControl(*updated, entry);
  RECT needed = entry;
  if (control && TerGetOptimalWindowRect(control, &needed)) {
    rect.right = std::max(rect.right, needed.right);
    rect.bottom = std::max(rect.bottom, needed.bottom);
  }
  if (control) CloseTer(control);
  return *updated;
}
