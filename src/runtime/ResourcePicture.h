// Loading the picture of a title resource into a CBmp: packaged bytes read
// from the program file, else the resource's file. Decoded pictures are kept
// in a bounded cache, so a picture shown again is copied, not decoded.
#pragma once
#include <cstddef>

class CBmp;
class CRes;

// A resource that names something (neither none nor -1).
bool IsValidResource(const CRes* res);
// Loads the picture; `report` shows the picture type's message on failure
// (failures are not kept). True when the picture has a size.
bool LoadResourcePicture(CRes* res, CBmp& picture, int report);
// Scales a loaded picture to `zoom` percent. True when it now has that
// scale (always at 100); 0 for pictures left unscaled (metafiles, alpha
// images). Its size at the zoom goes to (*cx, *cy) either way.
bool ScalePictureToZoom(CBmp& picture, int zoom, int* cx, int* cy);
// Forgets every kept picture (the title closes: the view goes to no page).
void ClearPictureCache();
size_t PictureCacheSize();
// Draws `picture` into (x, y, cx, cy) of `dc`: unscaled when the sizes
// match, else stretched; `sy` is the source top (frame strips).
class DC;
void DrawPictureInto(CBmp& picture, DC* dc, int x, int y, int cx, int cy, int sy = 0, int sh = -1);
