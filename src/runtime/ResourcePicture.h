// Loading the picture of a title resource into a CBmp: packaged bytes read
// from the program file, else the resource's file. Decoded pictures are kept
// in a bounded cache, so a picture shown again is copied, not decoded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CBmp;
class CRes;

// A resource that names something (neither none nor -1).
bool IsValidResource(const CRes* res);
// What a window asks of a picture file (PNG or JPEG): decoded to fit the
// size it shows it at (0: its own), taking its pixels from a page's budget.
// `overBudget` tells that it was left undecoded for the budget.
struct PictureRequest {
  int width = 0, height = 0;
  uint64_t* budget = nullptr;
  bool overBudget = false;
};
// Loads the picture; `report` shows the picture type's message on failure
// (failures are not kept). True when the picture has a size.
bool LoadResourcePicture(CRes* res, CBmp& picture, int report, PictureRequest* request = nullptr);
// A picture a page will show: its resource and the size it is shown at.
struct PictureWant {
  CRes* res;
  int width, height;
};
// Decodes ahead, on worker threads, the PNG files among `wants` that are not
// kept yet, in order while `budget` (see PictureRequest) lasts, and keeps
// them for the windows that load them next. Others are left to their windows.
void DecodePicturesAhead(const std::vector<PictureWant>& wants, uint64_t budget);
// Scales a loaded picture to `zoom` percent. True when it now has that
// scale (always at 100); 0 for pictures left unscaled (metafiles, alpha
// images). Its size at the zoom goes to (*cx, *cy) either way (when given).
bool ScalePictureToZoom(CBmp& picture, int zoom, int* cx = nullptr, int* cy = nullptr);
// Forgets every kept picture (the title closes: the view goes to no page).
void ClearPictureCache();
size_t PictureCacheSize();
// Draws `picture` into (x, y, cx, cy) of `dc`: unscaled when the sizes
// match, else stretched; `sy` is the source top (frame strips).
class DC;
void DrawPictureInto(CBmp& picture, DC* dc, int x, int y, int cx, int cy, int sy = 0, int sh = -1);
// Draws the picture of `res` (a white one when it names none) into
// (x, y, cx, cy) of `dc`: an image or button drawn without its window.
void DrawResourcePictureInto(CRes* res, DC* dc, int x, int y, int cx, int cy);

// A window's copy of a picture at the size it draws it. An opaque raster
// picture drawn stretched is resampled once into the copy, and later draws
// at that size copy it (pixel for pixel the same as stretching again).
// Copies are shared through a bounded cache by windows drawing the same
// pixels at the same size (emptied with the picture cache). Other
// pictures, and draws at the picture's own size, go to DrawPictureInto.
// The copy follows the picture: a reloaded or rescaled picture has a new
// bitmap, and the copy is found or made again.
class Bitmap;
class ScaledPicture {
 public:
  ScaledPicture();
  ~ScaledPicture();
  ScaledPicture(const ScaledPicture&) = delete;
  ScaledPicture& operator=(const ScaledPicture&) = delete;
  void Draw(CBmp& picture, DC* dc, int x, int y, int cx, int cy, int sy = 0, int sh = -1);
  void Reset();

 private:
  std::weak_ptr<Bitmap> source_;
  int cx_ = 0, cy_ = 0, sy_ = 0, sh_ = 0;
  std::shared_ptr<CBmp> scaled_;
};
