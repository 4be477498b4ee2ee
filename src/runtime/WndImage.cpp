/*
 * Loads an image object's picture, finds its rectangle and paints it. Draw has three ways: a frame
 * for a picture past the budget, a direct draw for an opaque one, and otherwise a composition over
 * the saved page background. That background lies in the right half of compose_, and the left half
 * is the work area. Moves mark it stale or take it again, and ChangeImage frees it. Mouse input is
 * offered to the page first, for questions whose items are clicked or dragged.
 */
#include "runtime/WndImage.h"

#include <algorithm>
#include <climits>

#include "model/Plate.h"
#include "model/Res.h"
#include "objects/CWObject.h"
#include "objects/QuestionChoice.h"
#include "objects/QuestionObject.h"
#include "platform/gfx/Pen.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndPage.h"
#include "runtime/WndText.h"

CWndImage::~CWndImage() {
  DestroyWindow();
  picture_.Free(0);
  compose_.Free(0);
}

int CWndImage::CreateForObject(CWndPage* page, CCWObject* object) {
  if (!page || !object) return 0;
  page_ = page;
  object_ = object;
  const int zoom = page->GetZoomPercent();
  int zoomedW = 0, zoomedH = 0;
  bool scaled = true;
  if (IsValidResource(object->m_pRes) && LoadPicture(object->m_pRes))
    scaled = ScalePictureToZoom(picture_, zoom, &zoomedW, &zoomedH);

  // An object without placement gets a default rectangle.
  if (object->m_nX == -1 || object->m_nWidth == -1) {
    // A value of -1 marks a missing position or width. The rectangle must be stored in the object
    // before the window is created from it. Without a position it is centred; with one, only the
    // size is filled in.
    int w = object->m_nWidth, h = object->m_nHeight;
    // A loaded picture decides the size, even over a width the object already has.
    if (picture_.m_cx > 0 || w <= 0 || h <= 0) {
      w = zoomedW;
      h = zoomedH;
    } else if (!scaled) {
      // Multiplied in 64 bits so that a large width cannot overflow; 300 at 150 percent gives 450.
      w = int(int64_t(w) * zoom / 100);
      h = int(int64_t(h) * zoom / 100);
    }
    RECT r;
    CPlate* plate = page->GetPage();
    const bool centred = object->m_nX == -1;
    PlaceDefaultRect(w, h, &r, centred, centred ? 0 : object->GetLeft(plate), centred ? 0 : object->GetTop(plate));
    object->SetRect(r, plate);
  }
  if (!CreateObjectWnd(page, object)) return 0;
  UpdateBackground();
  if (page_) page_->PlaceOnDropZone(this);
  return 1;
}

bool CWndImage::LoadPicture(CRes* resource) {
  // A placed picture shown at the page's own scale is decoded at the size
  // shown; others at their own (their size places them, or the zoom scales them).
  PictureRequest request;
  if (page_) {
    request.budget = page_->PictureBudget();
    if (object_->m_nX != -1 && object_->m_nWidth != -1 && page_->GetZoomPercent() == 100) {
      request.width = std::max(1, object_->GetWidth());
      request.height = std::max(1, object_->GetHeight());
    }
  }
  const bool loaded = LoadResourcePicture(resource, picture_, 1, &request);
  // Set anew by each load, so a later picture within the budget ends the frame.
  framed_ = request.overBudget;
  if (framed_ && page_) page_->PictureLeftAsFrame();
  return loaded;
}

namespace {

// The drag-and-drop question whose choice or image `object` is, or none.
CObjQuestion* DragDropQuestionOf(CCWObject* object) {
  auto* q = object ? dynamic_cast<CObjQuestion*>(object->GetParent()) : nullptr;
  return q && q->m_nQuestionType == QTYPE_DRAGDROP ? q : nullptr;
}

}  // namespace

void CWndImage::DrawDropZones(DC* dc, int x, int y) {
  CObjQuestion* q = DragDropQuestionOf(object_);
  // Only the question's own image draws the zones, not its choices. Zone rectangles are relative
  // to the image and are shifted by the drawing position.
  if (!q || q->m_pImage != object_ || !q->m_bShowOutline || q->m_dropZones.empty()) return;
  auto pen = Pen::Create(PS_SOLID, 2, q->m_crLine);
  auto old = dc->SelectPen(pen);
  for (const auto& zone : q->m_dropZones) {
    const RECT& z = zone->m_rect;
    const POINT corners[] = {{WrapAdd(x, z.left), WrapAdd(y, z.top)},
                             {WrapAdd(x, z.right), WrapAdd(y, z.top)},
                             {WrapAdd(x, z.right), WrapAdd(y, z.bottom)},
                             {WrapAdd(x, z.left), WrapAdd(y, z.bottom)},
                             {WrapAdd(x, z.left), WrapAdd(y, z.top)}};
    dc->Polyline(corners);
  }
  dc->SelectPen(old);
}

int CWndImage::Show() {
  CWndObject::Show();
  if (object_ && !IsValidResource(object_->m_pRes)) Invalidate(false);
  return 1;
}

int CWndImage::UpdateBackground() {
  // A frame or an opaque picture needs no background, so none is captured. The stale mark is
  // cleared all the same, or each Draw would come back here.
  if (framed_ || (object_ && IsValidResource(object_->m_pRes) && picture_.m_cx > 0 && picture_.IsOpaque())) {
    backgroundStale_ = false;
    return 0;
  }
  const RECT r = IsWindow() ? GetRectInParent() : ObjectRect();
  CaptureBackground(compose_, r);
  backgroundStale_ = false;
  return 1;
}

void CWndImage::Draw(DC* dc, int x, int y, int flag) {
  if (!dc || !MayDraw(flag)) return;
  // OnMove only sets the mark, so several moves in a row cost one capture, at the next drawing.
  if (backgroundStale_) UpdateBackground();
  RECT client{};
  if (IsWindow()) GetClientRect(&client);
  else client = RECT{0, 0, object_->GetWidth(), object_->GetHeight()};
  const int w = client.right, h = client.bottom;
  if (w <= 0 || h <= 0) return;
  const TextChildClip clip(this, dc, x, y);
  if (framed_) {
    DrawObjectFrame(dc, RECT{x, y, x + w, y + h});
    DrawDropZones(dc, x, y);
    return;
  }
  // An opaque picture covers the window: it is drawn straight, without the
  // background under it.
  const bool opaque = IsValidResource(object_->m_pRes) && picture_.m_cx > 0 && picture_.IsOpaque();
  if (!opaque) {
    // Both halves must fit: a window of 100 by 50 needs at least 200 by 50. If the capture gives
    // no bitmap, nothing is drawn.
    if (compose_.m_cx < 2 * w || compose_.m_cy < h) UpdateBackground();
    if (!compose_.m_pDC) return;
    DC* work = compose_.m_pDC.get();
    // Restores the untouched background in the work area. Without this, transparent parts would
    // show the previous drawing and soft edges would thicken. The finished result then goes to the
    // target in one copy, which avoids flicker.
    work->BitBlt(0, 0, w, h, work, w, 0, SRCCOPY);
    scaled_.Draw(picture_, work, 0, 0, w, h);
    dc->BitBlt(x, y, w, h, work, 0, 0, SRCCOPY);
  } else {
    scaled_.Draw(picture_, dc, x, y, w, h);
  }
  DrawDropZones(dc, x, y);
}

void CWndImage::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  // A floating window draws nothing here, but the begin and end calls still mark its area as
  // painted.
  if (dc && !IsFloating()) Draw(dc, 0, 0, 0);
  EndPaint(&ps);
}

void CWndImage::OnMove(int x, int y) {
  CWndObject::OnMove(x, y);
  // Nested windows and opaque pictures keep their state.
  if (!IsNested() && !picture_.IsOpaque()) backgroundStale_ = true;
}

// Returns 0 only for an invalid resource or a missing object; a picture that fails to load still
// gives 1 and a redraw. With keepRect the new picture is stretched into the present rectangle.
int CWndImage::ChangeImage(CRes* resource, int flag, bool keepRect) {
  (void)flag;
  if (!IsValidResource(resource) || !object_) return 0;
  RECT r = ObjectRect();
  const RECT old = IsWindow() ? GetRectInParent() : r;
  int pw = 0, ph = 0;
  if (LoadPicture(resource)) ScalePictureToZoom(picture_, page_ ? page_->GetZoomPercent() : 100, &pw, &ph);
  RECT region = old;
  if (!keepRect && picture_.m_cx > 0) {
    if (object_->m_nX == -1) {
      r = RECT{0, 0, pw, ph};
      if (page_ && (page_->GetPageWidth() < pw || page_->GetPageHeight() < ph))
        PlaceDefaultRect(pw, ph, &r, true, 0, 0);
    } else {
      // Keeps the centre in place. A rectangle from 100 to 200 with a picture 140 wide gets dx 20
      // and spans 80 to 220; with one 60 wide, dx is -20 and it spans 120 to 180.
      const int dx = (pw - (r.right - r.left)) / 2, dy = (ph - (r.bottom - r.top)) / 2;
      r = RECT{r.left - dx, r.top - dy, r.left - dx + pw, r.top - dy + ph};
    }
    if (!IsNested() && IsWindow()) {
      SetWindowPos(HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
      // The page must redraw the old place as well as the new one, or the rest of a larger former
      // picture would stay visible.
      UnionRect(&region, old, r);
    }
  }
  // The saved background belongs to the old rectangle. It is dropped before the page redraws, so
  // that the next composition captures a new one.
  compose_.Free(0);
  if (page_) {
    page_->RedrawPage(&region);
    page_->Invalidate(false);
  }
  return 1;
}

// A missing pose or a resource of another type leaves the present picture.
void CWndImage::SetCharacterPose(CRes* pose, bool keepRect) {
  if (IsValidResource(pose) && pose->m_nType == RESTYPE_IMAGE) ChangeImage(pose, 0, keepRect);
}

void CWndImage::ChangeContents(CRes* resource) {
  if (IsValidResource(resource) && resource->m_nType == RESTYPE_IMAGE) ChangeImage(resource, 0, false);
}

int CWndImage::CopyToClipboard() {
  if (picture_.m_cx > 0) picture_.CopyToClipboard(0, 0, 0, 0);
  return 1;
}

void CWndImage::Moved(int, int) {
  UpdateBackground();
  Invalidate(false);
}

int CWndImage::MoveTo(int x, int y, int flag) {
  UpdateBackground();
  return CWndObject::MoveTo(x, y, flag);
}

void CWndImage::DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  if (!dc || !object) return;
  x = WrapAdd(x, object->GetLeft(plate));
  y = WrapAdd(y, object->GetTop(plate));
  // An existing window may show a picture set by ChangeImage, so it draws itself; only without one
  // is the object's own resource used.
  if (CWndObject* w = page ? page->FindObjectWindow(object) : nullptr) {
    w->Draw(dc, x, y, 0);
    return;
  }
  const TextChildClip clip(object, dc, x, y);
  DrawResourcePictureInto(object->m_pRes, dc, x, y, object->GetWidth(), object->GetHeight());
}

// The page's answer of true means that it used the click, and the usual handling is skipped.
// Button release and mouse moves follow the same pattern.
void CWndImage::OnLButtonDown(UINT flags, POINT point) {
  if (page_ && page_->ClickQuestionItem(this, point)) return;
  CWndObject::OnLButtonDown(flags, point);
}

void CWndImage::OnLButtonUp(UINT flags, POINT point) {
  if (page_ && page_->DropQuestionItem(this, point)) return;
  CWndObject::OnLButtonUp(flags, point);
}

void CWndImage::OnMouseMove(UINT flags, POINT point) {
  if (page_ && page_->IsDraggingItem() && page_->DragQuestionItem(this, point)) return;
  CWndObject::OnMouseMove(flags, point);
}

bool CWndImage::OnSetCursor(ui::Window* window, UINT hitTest, UINT message) {
  // Only the client area asks the page for a cursor; elsewhere the base class decides.
  if (page_ && hitTest == HTCLIENT && page_->SetQuestionItemCursor(this)) return true;
  return CWndObject::OnSetCursor(window, hitTest, message);
}
