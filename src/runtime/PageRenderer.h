// Draws one whole page as it looks at rest into any device context, without
// the page's object windows: background colour, the tiled background
// picture (never zoomed) and the static look of every visible content
// object, normal objects first, then those always on top.
#pragma once
#include "platform/gfx/DC.h"

class CPlate;
class CWndPage;

// `live`: the page window that shows pages now (objects with a live window
// follow that window's visibility), or none. Width or height -1: the page's
// own size. `leaveOutInTransition`: objects with an entry transition and
// hidden objects are left out, the live window is not asked.
void RenderPageToDC(DC* dest, CWndPage* live, CPlate* page, int width, int height, int x, int y,
                    bool leaveOutInTransition, bool forPrinting);
