// Where texts are painted in a picture of the screen: each text is drawn
// alone in a font, black on white, and the shape of its ink is looked for in
// the picture, where ink is every pixel that differs from the colour beside
// the text. What a control holds plays no part: only the pixels on screen.
#pragma once
#include <algorithm>
#include <cstdlib>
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

// Whether two pixels differ by more than the faint edge of a glyph.
inline bool Differs(uint32_t a, uint32_t b) {
  const COLORREF x = ColorFromPixel(a), y = ColorFromPixel(b);
  return std::abs(GetRValue(x) - GetRValue(y)) + std::abs(GetGValue(x) - GetGValue(y)) +
             std::abs(GetBValue(x) - GetBValue(y)) >
         96;
}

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
  const uint32_t white = picture->PixelAt(0, 0);
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (Differs(picture->PixelAt(x, y), white)) {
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
    for (int x = left; x <= right; ++x) shape.ink.push_back(Differs(picture->PixelAt(x, y), white));
  return shape;
}

// Every place inside `area` of `shot` where one of `texts` is painted in
// `font`, top to bottom. A place matches when all but a few pixels of the
// text's box are ink where the text drawn alone is, and the best match of a
// text is taken among places that overlap.
inline std::vector<Found> FindTexts(const Bitmap& shot, RECT area, const std::shared_ptr<Font>& font,
                                    const std::vector<std::string>& texts) {
  area.right = std::min<LONG>(area.right, shot.Width());
  area.bottom = std::min<LONG>(area.bottom, shot.Height());
  std::vector<Found> found;
  for (const std::string& text : texts) {
    const InkShape shape = ShapeOf(text, font);
    if (shape.width == 0) continue;
    const int ink = int(std::count(shape.ink.begin(), shape.ink.end(), true));
    const int allowed = std::max(2, ink / 12);
    // A few ink pixels spread over the text, tried first.
    std::vector<size_t> probes;
    for (size_t i = 0, n = 0; i < shape.ink.size(); ++i)
      if (shape.ink[i] && n++ % size_t(std::max(ink / 8, 1)) == 0) probes.push_back(i);
    struct Candidate {
      int x, y, misses;
      uint32_t back;
    };
    std::vector<Candidate> candidates;
    for (int y = area.top; y + shape.height <= area.bottom; ++y)
      for (int x = area.left; x + shape.width + 1 < area.right; ++x) {
        // The colour just right of the text is its background.
        const uint32_t back = shot.PixelAt(x + shape.width + 1, y + shape.height / 2);
        int missed = 0;
        for (size_t i : probes)
          missed += !Differs(shot.PixelAt(x + int(i % size_t(shape.width)), y + int(i / size_t(shape.width))), back);
        if (missed > 2) continue;
        int misses = 0;
        for (int j = 0; j < shape.height && misses <= allowed; ++j)
          for (int i = 0; i < shape.width && misses <= allowed; ++i)
            misses += Differs(shot.PixelAt(x + i, y + j), back) != shape.ink[size_t(j) * size_t(shape.width) + size_t(i)];
        if (misses <= allowed) candidates.push_back(Candidate{x, y, misses, back});
      }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.misses < b.misses; });
    std::vector<Candidate> taken;
    for (const Candidate& c : candidates) {
      const bool overlaps = std::any_of(taken.begin(), taken.end(), [&](const Candidate& t) {
        return std::abs(t.x - c.x) < shape.width && std::abs(t.y - c.y) < shape.height;
      });
      if (!overlaps) taken.push_back(c);
    }
    for (const Candidate& c : taken) found.push_back(Found{text, c.x, c.y, ColorFromPixel(c.back)});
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
  out.reserve(found.size());
  for (const Found& f : found)
    out.push_back(std::string(size_t((f.x - left + indent / 2) / std::max(indent, 1)), ' ') + f.text);
  return out;
}

}  // namespace painted
