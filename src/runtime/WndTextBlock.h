// Stand-in window of a text object until the full text window exists: it
// shows the block as it looks at rest (frame, background and text drawn
// through the shared hidden rich-text control), without editing, links or
// scrolling, and fires the object's actions as every object window does.
#pragma once
#include "runtime/WndObject.h"

class CObjText;

class CWndTextBlock : public CWndObject {
 public:
  ~CWndTextBlock() override;

  int CreateForObject(CWndPage* page, CObjText* object);
  // `control`: a hidden rich-text control to draw with (none: the page
  // window's own).
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y,
                         HWND control = nullptr);

  int IsTransparent() override { return 1; }
  void Draw(DC* dc, int x, int y, int flag) override;
  int UpdateBackground() override;
  void OnPaint() override;

 private:
  // Draws the block over what `dc` holds at (x, y).
  static void Render(HWND control, DC* dc, CObjText* text, CPlate* plate, int x, int y);
};
