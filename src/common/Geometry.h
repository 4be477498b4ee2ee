// Geometry and colour routines of the run-time windows.
#pragma once
#include "platform/types/Types.h"

// Scales `rect` by the smaller of the ratios of `bound`'s height and width to
// its own, so that it fits (growing or shrinking) with its aspect kept; the
// new size is truncated. Without `centre` it keeps its left and top edge;
// with it, it is centred in a frame of `bound`'s size at 0, 0. An empty
// rectangle is left as it is.
void FitRectKeepAspect(const RECT& bound, RECT& rect, bool centre);

// Each of red, green and blue replaced by 255 minus it; the top byte 0.
COLORREF InvertRGB(COLORREF colour);
