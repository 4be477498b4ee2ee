/*
 * Paints the play bar from filled rectangles and tests points against its button. No state is kept
 * between calls: both methods derive the button from the bar's height, so they must be given the
 * same rectangle.
 */
#include "media/MediaControllerBar.h"

#include <algorithm>

#include "platform/gfx/DC.h"

void CMediaControllerBar::Draw(DC* dc, const RECT& bar, bool playing, long position, long length) {
  if (!dc || bar.right <= bar.left || bar.bottom <= bar.top) return;
  dc->FillSolidRect(bar, kFace);
  const int h = bar.bottom - bar.top;
  const int cx = bar.left + h / 2, cy = bar.top + h / 2;
  // At a height of 26, g is 6: the pause strips span cx-6 to cx-2 and cx+2 to cx+6.
  const int g = std::max(3, h / 4);
  if (playing) {
    dc->FillSolidRect(RECT{cx - g, cy - g, cx - g / 3, cy + g}, kGlyph);
    dc->FillSolidRect(RECT{cx + g / 3, cy - g, cx + g, cy + g}, kGlyph);
  } else {
    // A right-pointing triangle, one column at a time.
    for (int x = 0; x <= 2 * g; ++x) {
      const int half = g - x / 2;
      if (half < 0) break;
      dc->FillSolidRect(RECT{cx - g + x, cy - half, cx - g + x + 1, cy + half + 1}, kGlyph);
    }
  }
  const int left = bar.left + h + 4, right = bar.right - 8;
  if (right <= left) return;
  const RECT track{left, cy - 2, right, cy + 2};
  dc->FillSolidRect(track, kTrack);
  if (length > 0) {
    const long clamped = std::clamp(position, 0L, length);
    // The long long keeps the product from overflowing a 32-bit long. A track from 30 to 230 at
    // position 30 of 120 is filled up to 80.
    const int played = left + int((long long)(right - left) * clamped / length);
    if (played > left) dc->FillSolidRect(RECT{left, cy - 2, played, cy + 2}, kPlayed);
  }
}

bool CMediaControllerBar::HitsButton(const RECT& bar, POINT point) {
  const int h = bar.bottom - bar.top;
  return point.x >= bar.left && point.x < bar.left + h && point.y >= bar.top && point.y < bar.bottom;
}
