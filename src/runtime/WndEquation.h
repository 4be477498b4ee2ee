// The object window of an equation: the equation's picture (the object's
// resource) drawn as an image window draws its picture, over the page where
// the picture has transparent parts.
#pragma once
#include "runtime/WndImage.h"

class CWndEquation : public CWndImage {
 public:
  // An equation without a picture and without a size gets 100 by 100.
  int CreateForObject(CWndPage* page, CCWObject* object);
  int IsTransparent() override { return 1; }
  // An equation's picture changes only with its title.
  void ChangeContents(CRes*) override {}
  void SetCharacterPose(CRes*, bool) override {}
};

// The object window of an external object (scripts, widgets and the like
// that the viewer never runs): a white box with a black edge that keeps the
// page's layout; objects without a display area are never shown.
class CWndOther : public CWndObject {
 public:
  ~CWndOther() override;
  int CreateForObject(CWndPage* page, CCWObject* object);
  int Show() override;
  void Draw(DC* dc, int x, int y, int flag) override;
  void OnPaint() override;
};
