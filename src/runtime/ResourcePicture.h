// Loading the picture of a title resource into a CBmp: packaged bytes read
// from the program file, else the resource's file.
#pragma once

class CBmp;
class CRes;

// A resource that names something (neither none nor -1).
bool IsValidResource(const CRes* res);
// Loads the picture; `report` shows the picture type's message on failure.
// True when the picture has a size.
bool LoadResourcePicture(CRes* res, CBmp& picture, int report);
// Draws `picture` into (x, y, cx, cy) of `dc`: unscaled when the sizes
// match, else stretched; `sy` is the source top (frame strips).
class DC;
void DrawPictureInto(CBmp& picture, DC* dc, int x, int y, int cx, int cy, int sy = 0, int sh = -1);
