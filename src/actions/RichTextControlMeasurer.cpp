#include "actions/RichTextControlMeasurer.h"

#include <algorithm>
#include <cstdlib>

#include "platform/richtext/TerKit.h"
#include "platform/text/Codec.h"

namespace {

// A hidden control holding `rtf`, laid out at the rectangle's size.
HWND MakeControl(const std::string& rtf, const RECT& rect) {
  static const bool flagsSet = [] {
    TerSetFlags(nullptr, 1, 0x300004);
    TerSetFlags2(nullptr, 1, 0x92002);
    TerSetFlags3(nullptr, 1, 0x24002080);
    return true;
  }();
  (void)flagsSet;
  TerCreateParams params;
  params.width = std::max<LONG>(rect.right - rect.left, 1);
  params.height = std::max<LONG>(rect.bottom - rect.top, 1);
  params.limit = 4096;
  params.readOnly = 1;
  params.style = TER_STYLE_HIDDEN;
  params.fontFace = "Arial";
  params.buffer = rtf.data();
  params.bufferLength = int(rtf.size());
  return CreateTerWindow(&params) ? params.control : nullptr;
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
  SelectTerText(control, 0, 0, INT32_MAX, INT32_MAX, 0);
  const int length = TerGetLine(control, 0, nullptr, nullptr);
  std::vector<int> ids(size_t(std::max(length, 1)), 0);
  TerGetLine(control, 0, nullptr, ids.data());
  std::string face;
  int points = 0;
  UINT style = 0;
  if (length > 0 && TerGetFontInfo(control, ids[0], &face, &points, &style) && points != 0) {
    COLORREF color = kNoColor, background = kNoColor;
    TerGetTextColor(control, ids[0], &color, &background);
    SetTerFont(control, face.c_str(), 0);
    SetTerPointSize(control, points, 0);
    SetTerColor(control, color, 0);
    SetTerBkColor(control, background, 0);
    SetTerCharStyle(control, TER_STYLE_BOLD | TER_STYLE_ITALIC | TER_STYLE_UNDERLINE, 0, 0);
    SetTerCharStyle(control, style, 1, 0);
  }
  TerReplaceSelU(control, text->c_str());
  DeselectTerText(control, 0);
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
