// Where texts are painted in a picture of the screen: each text is drawn
// alone in a font, black on white, and the shape of its ink is looked for in
// the picture, where ink is every pixel that differs from the colour beside
// the text. What a control holds plays no part: only the pixels on screen.
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/text/WString.h"

namespace painted {

struct Found {
  std::string text;
  int x = 0, y = 0;   // top left of its ink
  COLORREF back = 0;  // the colour beside it
};

struct InkShape {
  int width = 0, height = 0;
  std::vector<bool> ink;
};

inline InkShape ShapeOf(const std::string& text, const std::shared_ptr<Font>& font) {
  auto dc = DC::CreateMemory();
  dc->SelectFont(font);
  const std::u16string wide = WString::FromUtf8(text).c_str();
  const SIZE extent = dc->GetTextExtent(wide);
  const int w = extent.cx + 8, h = extent.cy + 8;
  auto picture = Bitmap::CreateColor(w, h);
  dc->SelectBitmap(picture);
  dc->FillSolidRect(RECT{0, 0, w, h}, RGB(255, 255, 255));
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  dc->TextOut(4, 4, wide);
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ColorFromPixel(picture->PixelAt(x, y)) != RGB(255, 255, 255)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  InkShape shape;
  if (right < 0) return shape;
  shape.width = right - left + 1;
  shape.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      shape.ink.push_back(ColorFromPixel(picture->PixelAt(x, y)) != RGB(255, 255, 255));
  return shape;
}

// Every place inside `area` of `shot` where one of `texts` is painted in
// `font`, top to bottom.
inline std::vector<Found> FindTexts(const Bitmap& shot, RECT area, const std::shared_ptr<Font>& font,
                                    const std::vector<std::string>& texts) {
  area.right = std::min<LONG>(area.right, shot.Width());
  area.bottom = std::min<LONG>(area.bottom, shot.Height());
  std::vector<Found> found;
  for (const std::string& text : texts) {
    const InkShape shape = ShapeOf(text, font);
    if (shape.width == 0) continue;
    for (int y = area.top; y + shape.height <= area.bottom; ++y)
      for (int x = area.left; x + shape.width + 1 < area.right; ++x) {
        // The colour just right of the text is its background.
        const uint32_t back = shot.PixelAt(x + shape.width + 1, y + shape.height / 2);
        bool match = true;
        for (int j = 0; j < shape.height && match; ++j)
          for (int i = 0; i < shape.width && match; ++i)
            match = (shot.PixelAt(x + i, y + j) != back) == shape.ink[size_t(j * shape.width + i)];
        if (match) found.push_back(Found{text, x, y, ColorFromPixel(back)});
      }
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.y < b.y; });
  return found;
}

// The texts found, top to bottom, each indented by one blank for every
// `indent` pixels it stands right of the leftmost one.
inline std::vector<std::string> Outline(const std::vector<Found>& found, int indent) {
  int left = INT32_MAX;
  for (const Found& f : found) left = std::min(left, f.x);
  std::vector<std::string> out;
  for (const Found& f : found) out.push_back(std::string(size_t((f.x - left + indent / 2) / std::max(indent, 1)), ' ') + f.text);
  return out;
}

}  // namespace painted
