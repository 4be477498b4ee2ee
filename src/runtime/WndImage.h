// The object window of an image: one picture of the object's resource at the
// object's rectangle, stretched when the sizes differ, composed over the page
// background when it has transparent parts.
#pragma once
#include "runtime/ResourcePicture.h"
#include "runtime/WndObject.h"

class CWndImage : public CWndObject {
 public:
  ~CWndImage() override;

  // 1 on success, 0 when the window cannot be made.
  int CreateForObject(CWndPage* page, CCWObject* object);
  // Loads another picture; 0 for no resource.
  int ChangeImage(CRes* resource, int flag, bool keepRect);
  // Draws an image object without needing its window (through it when one
  // exists).
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);

  int Show() override;
  int IsTransparent() override { return picture_.IsTransparent(); }
  void Draw(DC* dc, int x, int y, int flag) override;
  int UpdateBackground() override;
  void SetCharacterPose(CRes* pose, bool keepRect) override;
  void ChangeContents(CRes* resource) override;
  int CopyToClipboard() override;
  void Moved(int x, int y) override;
  int MoveTo(int x, int y, int flag) override;

  void OnPaint() override;
  void OnMove(int x, int y) override;
  // A choice of a question hands its mouse input to the page window.
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  bool OnSetCursor(ui::Window* window, UINT hitTest, UINT message) override;

  CBmp& Picture() { return picture_; }

 private:
  // Loads the picture of `resource` as the page lets it (at the size shown,
  // within its budget); past the budget it shows as its frame.
  bool LoadPicture(CRes* resource);
  // The question image of a drag-and-drop question outlines its zones.
  void DrawDropZones(DC* dc, int x, int y);

  CBmp picture_;
  CBmp compose_;
  ScaledPicture scaled_;
  bool framed_ = false;
};
