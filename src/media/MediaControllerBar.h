// The play bar the program draws for its players: a play or pause button at
// the left and a track that shows how far the medium has played.
#pragma once
#include "platform/gfx/GfxDefs.h"
#include "platform/types/Types.h"

class DC;

class CMediaControllerBar {
 public:
  static constexpr int kHeight = 26;
  static constexpr COLORREF kFace = RGB(212, 208, 200);
  static constexpr COLORREF kGlyph = RGB(0, 0, 0);
  static constexpr COLORREF kTrack = RGB(128, 128, 128);
  static constexpr COLORREF kPlayed = RGB(0, 84, 227);

  // Draws the bar into `bar`; the button shows pause while `playing`.
  static void Draw(DC* dc, const RECT& bar, bool playing, long position, long length);
  // Whether `point` lies on the bar's play or pause button.
  static bool HitsButton(const RECT& bar, POINT point);
};
