/*
 * Paints a text object in two layers: the page picture that lies under it, then the block itself,
 * rendered through a rich-text control borrowed from the page window. Draw serves a block that has
 * a window and DrawStatic one without; both end in Render. No control is owned here, so without
 * one Render leaves the target as it is.
 */
#include "runtime/WndTextBlock.h"

#include <algorithm>

#include "model/Plate.h"
#include "objects/ObjText.h"
#include "platform/richtext/TerKit.h"
#include "runtime/RichTextService.h"
#include "runtime/WndPage.h"

CWndTextBlock::~CWndTextBlock() { DestroyWindow(); }

int CWndTextBlock::CreateForObject(CWndPage* page, CObjText* object) {
  if (!page || !object) return 0;
  if (!CreateObjectWnd(page, object)) return 0;
  UpdateBackground();
  return 1;
}

void CWndTextBlock::Render(HWND control, DC* dc, CObjText* text, CPlate* plate, int x, int y) {
  if (!dc || !text || text->GetWidth() <= 0 || text->GetHeight() <= 0) return;
  if (!control || !IsTerControl(control)) return;  // no control: nothing is drawn with it
  const int inset = text->GetFrameInset();
  // The control is shared between blocks, so it is sized to this block's text area before
  // rendering: a width of 200 with an inset of 10 gives 180, and never less than 1.
  if (ui::Window* w = ui::Window::FromHandle(control))
    w->MoveWindow(0, 0, std::max(text->GetWidth() - 2 * inset, 1), std::max(text->GetHeight() - 2 * inset, 1));
  RenderTextObject(*dc, text, plate, x, y, control, nullptr);
}

int CWndTextBlock::UpdateBackground() {
  const RECT r = IsWindow() ? GetRectInParent() : ObjectRect();
  CaptureBackground(background_, r);
  backgroundStale_ = 0;
  return 1;
}

void CWndTextBlock::Draw(DC* dc, int x, int y, int flag) {
  if (!dc || !MayDraw(flag)) return;
  // Must come before the copy below, which takes the page from the second half of a picture at
  // least two block widths wide.
  if (backgroundStale_) UpdateBackground();
  RECT client{};
  if (IsWindow()) GetClientRect(&client);
  const int w = client.right, h = client.bottom;
  if (w <= 0 || h <= 0) return;
  // The page under the block first, then the block over it.
  if (background_.m_pDC && background_.m_cx >= 2 * w) dc->BitBlt(x, y, w, h, background_.m_pDC.get(), w, 0, SRCCOPY);
  Render(page_ ? page_->GetTextControl() : nullptr, dc, static_cast<CObjText*>(object_),
         page_ ? page_->GetPage() : nullptr, x, y);
}

void CWndTextBlock::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  if (dc) Draw(dc, 0, 0, 0);
  EndPaint(&ps);
}

void CWndTextBlock::DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y,
                               HWND control) {
  auto* text = dynamic_cast<CObjText*>(object);
  if (!text) return;
  if (!control && page) control = page->GetTextControl();
  // Here x and y are an offset to which the object's place on the plate is added; Draw passes the
  // block's corner itself.
  Render(control, dc, text, plate, WrapAdd(x, text->GetLeft(plate)), WrapAdd(y, text->GetTop(plate)));
}
