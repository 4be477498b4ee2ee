// Rescaling a picture by percentages, by default by the main view's zoom.
// The shell installs the zoom source at start-up.
#pragma once
#include "media/Bmp.h"

// The main view's zoom percent. Used while none is installed, a debug build
// stops; a release build counts 100.
using ZoomPercentSource = int (*)();
void SetZoomPercentSource(ZoomPercentSource source);

// Scales `picture` in place to x percent of its width and y percent of its
// height (x 0: the view's zoom; y 0: the same as x). True when the picture
// now has that scale; false, leaving it as it was, for an empty, alpha,
// ARGB-image or metafile picture or when the new picture cannot be made.
bool ScaleBitmap(CBmp* picture, int xPercent, int yPercent);
