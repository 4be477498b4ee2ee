// Mouse cursors: the standard shapes by id (IDC_ARROW ...) and cursors made
// from a picture with a hot spot (the program's cursor resources).
#pragma once
#include <memory>

#include "platform/gfx/Bitmap.h"
#include "platform/ui/Handles.h"

namespace ui {

class Cursor {
 public:
  // The shared cursor of a standard id; null for an unknown id.
  static HCURSOR Standard(int id);
  // A cursor from a picture (alpha used as given); `id` names it (for
  // example its resource number). Owned by the window system until Destroy.
  static HCURSOR Create(int id, std::shared_ptr<Bitmap> image, POINT hotSpot);
  static void Destroy(HCURSOR cursor);

  int Id() const { return id_; }
  const std::shared_ptr<Bitmap>& Image() const { return image_; }
  POINT HotSpot() const { return hotSpot_; }

  Cursor(int id, std::shared_ptr<Bitmap> image, POINT hotSpot) : id_(id), image_(std::move(image)), hotSpot_(hotSpot) {}

 private:
  int id_;
  std::shared_ptr<Bitmap> image_;
  POINT hotSpot_;
};

// Shows `cursor` now (null: no cursor); answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Position of the mouse on the screen.
bool GetCursorPos(POINT* point);

}  // namespace ui
