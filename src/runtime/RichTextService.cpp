/*
 * Converts stored texts to words and paints text blocks, both by driving rich-text controls.
 * Conversions go through one hidden control and one parameter record that lives as long as the
 * program; nothing here locks that record, so conversions must not overlap. Painting uses a
 * control the caller supplies and builds the block in layers on a work picture: ground, background
 * colour, outline, border, then text. The finished block reaches the target in one copy. The layer
 * functions can also be called on their own.
 */
#include "runtime/RichTextService.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/Plate.h"
#include "objects/ObjText.h"
#include "platform/richtext/TerKit.h"
#include "platform/text/Codec.h"
#include "platform/ui/Window.h"

namespace {

TerCreateParams& SharedParams() {
  // Built on the first call and handed out by reference, so what one conversion writes into it is
  // still there for the next call and for closing the control.
  static TerCreateParams params = [] {
    TerCreateParams p;
    p.width = 100;
    p.height = 100;
    p.limit = 100000;
    p.readOnly = true;
    p.inputKind = 'B';
    p.lineDelimiter = 13;
    p.outputFormat = TER_OUTPUT_WIDE;
    p.style = TER_STYLE_HIDDEN;
    p.fontFace = "Arial";
    p.pointSize = 7;
    return p;
  }();
  return params;
}

// Passed to the first conversion as 1 and cleared after it, even when that conversion gives
// nothing.
int g_createPending = 1;

// Each channel saturates instead of wrapping into its neighbour: 250 shifted by 40 gives 255, and
// 20 shifted by -40 gives 0.
COLORREF Shift(int red, int green, int blue, int k) {
  auto clamp = [](int v) { return std::clamp(v, 0, 255); };
  return RGB(clamp(red + k), clamp(green + k), clamp(blue + k));
}

void TextLine(DC& dc, COLORREF color, int x0, int y0, int x1, int y1) {
  auto previous = dc.SelectPen(Pen::Create(PS_SOLID, 1, color));
  dc.MoveTo(x0, y0);
  dc.LineTo(x1, y1);
  dc.SelectPen(previous);
}

}  // namespace

int InitRichTextControl() {
  const int status = LoadTerControl(0);
  SharedParams();
  // The result is dropped: this empty conversion runs while g_createPending is still 1. The
  // returned status is that of the load alone.
  ConvertTextToRtf(nullptr);
  return status;
}

int CloseSharedTextWindow() { return CloseTer(SharedParams().control, 1); }

std::optional<WString> ConvertTextToRtf(const char* text) {
  TerCreateParams& p = SharedParams();
  p.parent = nullptr;
  p.style = TER_STYLE_HIDDEN;
  p.buffer = text;
  p.bufferLength = text ? int(std::strlen(text)) : 0;
  // The shared control is made from the defaults of a plain text block.
  TerSetTextBlockFlags(nullptr, TerTextBlock());
  std::optional<std::u16string> result = TerTranslateRTF(&p, g_createPending);
  // The record only borrowed the caller's text, so the pointer is cleared before it can outlive
  // that text.
  p.buffer = nullptr;
  p.bufferLength = 0;
  g_createPending = 0;
  if (!result) return std::nullopt;
  if (result->size() >= 3) {
    // At most one CR LF pair goes, so a text ending in two breaks keeps one. The size check above
    // leaves at least one character, the leading marker, after two removals.
    for (int i = 0; i < 2; ++i)
      if (result->back() == u'\r' || result->back() == u'\n') result->pop_back();
  }
  return WString(*result);
}

void DrawFrameBevel(DC& dc, const RECT& rc, int w, int red, int green, int blue, bool sunken) {
  if (w <= 0) return;
  // For w = 3 the step is 30, and the lines shift by 30, 60 and 90 from the inside out, strongest
  // at the edge. From w = 120 up the division gives 0 and the frame is flat.
  const int s = 120 / (w + 1);
  int k = s;
  for (int n = w - 1; n >= 0; --n, k += s) {
    const COLORREF c = Shift(red, green, blue, sunken ? -k : k);
    TextLine(dc, c, rc.left + n, rc.top + n, rc.left + n, rc.bottom - n);
    TextLine(dc, c, rc.left + n, rc.top + n, rc.right - n, rc.top + n);
  }
  k = s;
  // Right and bottom lie one past the last pixel, so n runs from w down to 1 here, where the top
  // and left lines use w - 1 down to 0. The shift starts again at s with the opposite sign.
  for (int n = w; n >= 1; --n, k += s) {
    const COLORREF c = Shift(red, green, blue, sunken ? k : -k);
    TextLine(dc, c, rc.left + n, rc.bottom - n, rc.right - n, rc.bottom - n);
    TextLine(dc, c, rc.right - n, rc.bottom - n, rc.right - n, rc.top + n - 1);
  }
}

void DrawTextBlockFrame(DC& dc, const RECT& all, int outline, COLORREF outlineColour, int border, COLORREF borderColour,
                        uint32_t borderKind) {
  if (outline && outlineColour != kNoColor) {
    auto brush = Brush::CreateSolid(dc.GetNearestColor(outlineColour));
    dc.FrameRect(all, brush.get());
  }
  if (border <= 0 || borderColour == kNoColor) return;
  // The outline's width is taken off even when its colour is kNoColor, so the border keeps its
  // place.
  const RECT in{all.left + outline, all.top + outline, all.right - outline, all.bottom - outline};
  // Compared for equality, so the caller must pass the kind already masked out of the text flags.
  if (borderKind == TEXTFLAG_BORDERCUTOUT || borderKind == TEXTFLAG_BORDERRIDGE) {
    DrawFrameBevel(dc, in, border, GetRValue(borderColour), GetGValue(borderColour), GetBValue(borderColour),
                   borderKind == TEXTFLAG_BORDERCUTOUT);
    return;
  }
  // Bands from the edge inwards: what a pen of the border's width centred
  // half a width inside draws.
  const COLORREF c = dc.GetNearestColor(borderColour);
  dc.FillSolidRect(RECT{in.left, in.top, in.right, in.top + border}, c);
  dc.FillSolidRect(RECT{in.left, in.top, in.left + border, in.bottom}, c);
  dc.FillSolidRect(RECT{in.left, in.bottom - border, in.right, in.bottom}, c);
  dc.FillSolidRect(RECT{in.right - border, in.top, in.right, in.bottom}, c);
}

std::u16string TextForControl(std::u16string_view s) {
  std::u16string out;
  size_t pairs = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only the full pair is converted; a lone CR or LF is copied as it is. "a", CR, LF, "b"
    // becomes "a", break, "b", space: four units before and after.
    if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
      out += kTerLineBreak;
      ++i;
      ++pairs;
    } else {
      out += s[i];
    }
  }
  out.append(pairs, u' ');
  return out;
}

void DrawTextBlockBackground(DC& dc, const RECT& all, const TextBlockLook& look, DC* under, POINT underAt) {
  if (look.showUnder && under)
    dc.BitBlt(all.left, all.top, all.Width(), all.Height(), under, underAt.x, underAt.y, SRCCOPY);
  if (look.background != kNoColor) dc.FillSolidRect(all, dc.GetNearestColor(look.background));
  DrawTextBlockFrame(dc, all, look.outline, look.outlineColour, look.border, look.borderColour, look.borderKind);
}

void DrawTextArea(DC& area, int width, int height, DC& background, POINT from, HWND control) {
  area.BitBlt(0, 0, width, height, &background, from.x, from.y, SRCCOPY);
  TerRenderToBackground(control, &area, 1);
}

void RenderTextObject(DC& dc, CObjText* text, CPlate* page, int x, int y, HWND control,
                      const std::vector<CBaseObject*>* pageObjects, HWND windowControl, const WString* wideCopy) {
  if (!text) return;
  // A negative length would turn into a huge size_t, so it counts as 0.
  const std::string stored(text->m_strText.GetBytes(), size_t(std::max(text->m_strText.GetLength(), 0)));
  // The text: the window's current document, else the wide copy, else
  // the stored text.
  std::string chosen;
  std::optional<std::string> current;
  if (IsTerControl(windowControl)) {
    TerSetModify(windowControl, 1);
    // The modified flag is raised for the read and left at 0 afterwards, whatever it was before.
    current = GetTerBuffer(windowControl);
    TerSetModify(windowControl, 0);
  }
  // A window whose document is empty still wins over the wide copy, since the test is for a value,
  // not for text.
  if (current) chosen = *current;
  else if (wideCopy && !wideCopy->IsEmpty()) chosen = wideCopy->ToUtf8();
  else chosen = stored;

  // The block is drawn into a work picture of its size first.
  const int width = text->GetWidth(), height = text->GetHeight();
  auto picture = Bitmap::CreateColor(std::max(width, 1), std::max(height, 1));
  if (!picture || width <= 0 || height <= 0) return;
  std::unique_ptr<DC> work = DC::CreateMemory(&dc);
  work->SelectBitmap(picture);
  work->PatBlt(0, 0, width, height, WHITENESS);
  const RECT all{0, 0, width, height};

  // What lies under the block (the page picture shows through without a
  // colour), the colour, outline and border: as the window draws them.
  const int outline = text->m_bOutline ? 1 : 0;
  const int b = std::max(text->m_nBorderSize, 0);
  TextBlockLook look;
  look.background = text->m_crBackground;
  look.showUnder = text->m_crBackground == kNoColor || (text->m_nTextFlags & TEXTFLAG_WRAPOBJECTS);
  look.outline = outline;
  look.outlineColour = text->m_crOutline;
  look.border = b;
  look.borderColour = text->m_crBorder;
  look.borderKind = text->m_nTextFlags & TEXTFLAG_BORDERMASK;
  // The ground is read from the target itself at (x, y), so the page beneath must already be drawn
  // there.
  DrawTextBlockBackground(*work, all, look, &dc, POINT{x, y});
  const int e = outline + b;

  // The text into the control, in the page's font and text colour (the
  // colour of RTF text without one of its own, as in the window), with the
  // window's scroll bar.
  LOGFONTW font{};
  COLORREF color = 0;
  const bool hasFont = page && page->GetFont(&font, &color);
  SetTerDefaultFont(control, TerBlockFontOf(hasFont ? &font : nullptr), color, 0);
  TerSetScroll(control, (text->m_nTextFlags & TEXTFLAG_VERTICALSCROLL) ? 1 : 0);
  if (!CObjText::IsRtfText(chosen.data(), int(chosen.size()))) {
    // The stored bytes are loaded first, and newer plain text then replaces them as UTF-16 with
    // its line breaks converted.
    SetTerBuffer(control, stored.data(), int(stored.size()));
    if (chosen != stored) TerReplaceAllU(control, TextForControl(Utf8ToUtf16(chosen)).c_str());
  } else {
    SetTerBuffer(control, chosen.data(), int(chosen.size()));
  }

  // The objects the text flows around.
  if (text->m_nTextFlags & TEXTFLAG_WRAPOBJECTS) {
    // Runs after the text is loaded, and the repaint follows it.
    CObjText::CollectWrapRects(text, control, pageObjects, nullptr);
    TerQuickRepaint(control);
  }

  // A live window's text shows where the learner scrolled it.
  if (IsTerControl(windowControl)) TerSetScrollPos(control, TerGetScrollPos(windowControl));

  // The text over its background, inside the frame and margin.
  const int inset = e + std::max(text->m_nMarginSize, 0);
  const int tw = width - 2 * inset, th = height - 2 * inset;
  if (tw > 0 && th > 0) {
    auto area = Bitmap::CreateColor(tw, th);
    if (area) {
      std::unique_ptr<DC> areaDC = DC::CreateMemory(&dc);
      areaDC->SelectBitmap(area);
      // The ground is taken from the work picture at the same inset, so the copy back lines up
      // with what surrounds it.
      DrawTextArea(*areaDC, tw, th, *work, POINT{inset, inset}, control);
      work->BitBlt(inset, inset, tw, th, areaDC.get(), 0, 0, SRCCOPY);
    }
  }
  // The whole block into the device context.
  dc.BitBlt(x, y, width, height, work.get(), 0, 0, SRCCOPY);
}
