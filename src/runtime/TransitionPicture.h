// The picture that a reveal transition draws from: its size, the memory device
// context that holds its pixels, and its unscaled whole and partial draws. The
// picture type of the media layer provides these; a plain picture held in a
// memory device context can use the default draws, which copy its pixels.
#pragma once
#include <span>

#include "platform/gfx/DC.h"

class ITransitionPicture {
 public:
  virtual ~ITransitionPicture() = default;

  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  // The memory device context holding the picture at (0, 0); null when the
  // picture has none (then nothing is drawn).
  virtual const DC* GetPictureDC() const = 0;

  // Draws each rectangle of the picture in `parts` at the same place
  // relative to (x, y) of `dc`.
  virtual void DrawParts(DC& dc, int x, int y, std::span<const RECT> parts) const {
    if (const DC* source = GetPictureDC()) dc.CopyRects(parts, source, x, y);
  }
  // Draws the whole picture at (x, y) of `dc`.
  virtual void Draw(DC& dc, int x, int y) const {
    const RECT whole{0, 0, GetWidth(), GetHeight()};
    DrawParts(dc, x, y, {&whole, 1});
  }
};
