// The picture that a reveal transition draws from: its size, the memory device
// context that holds its pixels, and its unscaled whole and partial draws. The
// picture type of the media layer provides these; a plain picture held in a
// memory device context can use the default draws, which copy its pixels.
#pragma once
#include "platform/gfx/DC.h"

class ITransitionPicture {
 public:
  virtual ~ITransitionPicture() = default;

  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  // The memory device context holding the picture at (0, 0); null when the
  // picture has none (then nothing is drawn).
  virtual const DC* GetPictureDC() const = 0;

  // Draws the rectangle of width x height at (sx, sy) of the picture at (x, y)
  // of `dc`.
  virtual void DrawPart(DC& dc, int x, int y, int width, int height, int sx, int sy) const {
    if (const DC* source = GetPictureDC()) dc.BitBlt(x, y, width, height, source, sx, sy, SRCCOPY);
  }
  // Draws the whole picture at (x, y) of `dc`.
  virtual void Draw(DC& dc, int x, int y) const { DrawPart(dc, x, y, GetWidth(), GetHeight(), 0, 0); }
};
