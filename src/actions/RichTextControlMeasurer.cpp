#include "actions/RichTextControlMeasurer.h"

#include <algorithm>
#include <cstdlib>

#include "platform/richtext/TerKit.h"
#include "platform/text/Codec.h"

namespace {

// A hidden control holding `rtf`, laid out at the rectangle's size.
HWND MakeControl(const std::string& rtf, const RECT& rect) {
  TerCreateParams params;
  params.width = std::max<LONG>(rect.right - rect.left, 1);
  params.height = std::max<LONG>(rect.bottom - rect.top, 1);
  params.limit = 4096;
  params.readOnly = 1;
  params.style = TER_STYLE_HIDDEN;
  params.fontFace = "Arial";
  params.buffer = rtf.data();
  params.bufferLength = int(rtf.size());
  if (!CreateTerWindow(&params)) return nullptr;
  // Its own flag words, not the defaults the last text block left.
  HWND c = params.control;
  TerSetFlags(c, 0, ~DWORD(0));
  TerSetFlags(c, 1, 0x300004);
  TerSetFlags2(c, 0, ~DWORD(0));
  TerSetFlags2(c, 1, 0x92002);
  TerSetFlags3(c, 0, ~DWORD(0));
  TerSetFlags3(c, 1, 0x24002080);
  TerSetFlags4(c, 0, ~DWORD(0));
  TerSetFlags5(c, 0, ~DWORD(0));
  TerSetFlags7(c, 0, ~DWORD(0));
  return c;
}

}  // namespace

std::string CRichTextControlMeasurer::MeasureRtfText(const std::string& rtf, const WString* text, RECT& rect,
                                                     const LOGFONTW& font) {
  const RECT entry = rect;
  HWND control = MakeControl(rtf, rect);
  if (!control) return rtf;
  if (rtf.empty()) {
    // No formatting to follow: the page font.
    const LONG height = font.lfHeight ? font.lfHeight : -13;
    const UINT style = (font.lfWeight >= 700 ? TER_STYLE_BOLD : 0) | (font.lfItalic ? TER_STYLE_ITALIC : 0) |
                       (font.lfUnderline ? TER_STYLE_UNDERLINE : 0);
    SetTerDefaultFont(control, font.lfFaceName[0] ? Utf16ToUtf8(font.lfFaceName).c_str() : "Arial",
                      std::max(1, int(std::abs(height) * 72 / 96)), style, 0, kNoColor, 0);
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
