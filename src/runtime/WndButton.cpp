/*
 * Runs a button's window from loading its images to painting them. CreateForObject loads the
 * pictures, gives the object a place and opens the window. The mouse handlers then change
 * pressState_, captured_ and buttonDown_, GetImageIndex turns those into an image number, and Draw
 * paints the picture or animation for it. running_ points at the animation that is playing but
 * does not own it; the button states do. Images with transparent parts are drawn over a captured
 * copy of the page, so the capture must be renewed when the window moves. Status indicators skip
 * the mouse states and use an index set by SetStatusImage.
 */
#include "runtime/WndButton.h"

#include <algorithm>
#include <climits>

#include "media/GifAnimator.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/ResourceData.h"
#include "objects/Action.h"
#include "objects/ObjButton.h"
#include "platform/ui/Input.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndPage.h"
#include "runtime/WndText.h"

namespace {

// Loads every frame of a GIF stacked from the top into `strip`.
bool LoadStrip(CRes* res, CBmp& strip, int* frames) {
  std::shared_ptr<Bitmap> bitmap;
  bool masked = false;
  int count = 0;
  std::vector<uint8_t> bytes;
  int ok = 0;
  if (res->IsPackaged()) {
    if (!ReadResourceData(res, bytes) || bytes.empty()) return false;
    ok = LoadGifFrameStrip(nullptr, &bitmap, &masked, &count, bytes.data(), bytes.size(), nullptr, nullptr);
  } else {
    ok = LoadGifFrameStrip(res->m_strFullPath.c_str(), &bitmap, &masked, &count, nullptr, 0, nullptr, nullptr);
  }
  // A frame count of zero is refused here because the strip's height is later divided by the
  // count.
  if (!ok || !bitmap || count <= 0) return false;
  // A masked strip keeps its mask half: the page shows through the frames'
  // transparent pixels.
  if (!strip.Create(bitmap->Width(), bitmap->Height()) || !strip.m_pDC) return false;
  auto source = DC::CreateMemory(strip.m_pDC.get());
  source->SelectBitmap(bitmap);
  strip.m_pDC->BitBlt(0, 0, bitmap->Width(), bitmap->Height(), source.get(), 0, 0, SRCCOPY);
  if (masked) strip.SetMasked(1);
  *frames = count;
  return true;
}

bool IsGifPath(const WString& path) {
  const int dot = path.ReverseFind(u'.');
  return dot >= 0 && path.Mid(dot).CompareNoCase(u".GIF") == 0;
}

// Loads a state image: a GIF of more than one frame becomes an animation at
// (cx, cy) (0: its own size), anything else a still picture scaled to the
// zoom. False only when an animation cannot be loaded; a still picture that
// fails leaves the state empty.
bool LoadStateImage(CRes* res, CButtonState& state, int cx, int cy, int zoom) {
  // Both forms are cleared first, so a state holds an animation or a still picture but not both,
  // and a failed load cannot leave the earlier image behind.
  state.animation.reset();
  state.picture.Free(0);
  if (IsGifPath(res->m_strFullPath)) {
    std::vector<uint8_t> bytes;
    const bool packaged = res->IsPackaged();
    // A packaged GIF with no readable bytes leaves the state empty and still counts as success, so
    // the button is created without that image.
    if (packaged && (!ReadResourceData(res, bytes) || bytes.empty())) return true;
    // Packaged bytes are counted by decoding them: their path names no file.
    if (packaged || GetMediaKindFromExtension(res->m_strFullPath) == RESTYPE_ANIMATION) {
      auto anim = std::make_unique<CGifAnim>();
      // An unset size of -1 becomes 0, which asks for the GIF's own size.
      const int ok = packaged ? anim->Load(nullptr, bytes.data(), bytes.size(), std::max(cx, 0), std::max(cy, 0))
                              : anim->Load(res->m_strFullPath.c_str(), nullptr, 0, std::max(cx, 0), std::max(cy, 0));
      // Only a GIF file on disk makes the load fail here. A packaged GIF that does not decode, and
      // a GIF with one frame, go on to the still picture below.
      if (!ok) {
        if (!packaged) return false;
      } else if (anim->IsAnimated() && anim->GetWidth() > 0 && anim->GetHeight() > 0) {
        state.animation = std::move(anim);
        return true;
      }
    }
  }
  int w = 0, h = 0;
  if (LoadResourcePicture(res, state.picture, 1)) ScalePictureToZoom(state.picture, zoom, &w, &h);
  return true;
}

}  // namespace

CButtonState::CButtonState() = default;
CButtonState::~CButtonState() {
  // The animation is stopped while it still exists; the unique_ptr frees it after this body.
  if (animation) animation->Stop();
}

CWndButton::~CWndButton() {
  // The window goes while this class's members and overrides are still in place. Once the base
  // destructor runs, virtual calls no longer reach CWndButton.
  DestroyWindow();
  running_ = nullptr;
}

// The cast is unchecked and relies on CreateForObject having stored a CObjButton, so object_ must
// be tested for null before the result is used.
CObjButton* CWndButton::Button() const { return static_cast<CObjButton*>(object_); }

bool CWndButton::DrawsNoPicture() const {
  return object_ && (Button()->m_bTransparent || !IsValidResource(object_->m_pRes));
}

bool CWndButton::IsStatus() const { return object_ && CAction::IsStatusIndicator(object_); }

int CWndButton::CreateForObject(CWndPage* page, CObjButton* object) {
  if (!page || !object) return 0;
  // These are set before anything is loaded because DrawsNoPicture, IsStatus and UpdateBackground
  // read them further down.
  page_ = page;
  object_ = object;
  parentWindow_ = page;
  bool scaled = true;
  if (!object->m_bTransparent) {
    if (object->m_bThreeFrame) {
      if (IsValidResource(object->m_pRes)) {
        if (!LoadStrip(object->m_pRes, strip_, &frameCount_)) return 0;
        int w = 0, h = 0;
        // Scaling comes before the default size is worked out below, so an unplaced button gets
        // the size of the zoomed frame.
        ScalePictureToZoom(strip_, page->GetZoomPercent(), &w, &h);
      } else {
        if (!strip_.Create(std::max(object->m_nWidth, 1), std::max(object->m_nHeight, 1)) || !strip_.m_pDC) return 0;
        frameCount_ = 1;
      }
    } else if (IsValidResource(object->m_pRes)) {
      // A still picture that fails to load leaves its state empty; the
      // fallback image is drawn instead. A GIF that fails fails the button.
      const int cx = std::max(object->m_nWidth, 0), cy = std::max(object->m_nHeight, 0);
      if (!LoadStateImage(object->m_pRes, normal_, cx, cy, page->GetZoomPercent())) return 0;
      // Pressed and over animations are brought to one reference size, so a change of state does
      // not change the size on screen. It is the object's size, or the normal image's when the
      // object has no position: with a normal image of 64 x 24, an over GIF that loads at 60 x 20
      // is set to 64 x 24.
      int refW = cx, refH = cy;
      if (object->m_nX == -1) {
        if (normal_.animation) {
          refW = normal_.animation->GetWidth();
          refH = normal_.animation->GetHeight();
        } else {
          refW = normal_.picture.m_cx;
          refH = normal_.picture.m_cy;
        }
      }
      for (auto [res, state] : {std::pair{object->m_pClickedRes, &pressed_}, std::pair{object->m_pOverRes, &over_}}) {
        // A state that names the same resource as the normal one stays empty, since drawing falls
        // back to the normal image anyway.
        if (!IsValidResource(res) || res == object->m_pRes) continue;
        if (!LoadStateImage(res, *state, cx, cy, page->GetZoomPercent())) return 0;
        if (state->animation && refW > 0 && refH > 0 &&
            (state->animation->GetWidth() != refW || state->animation->GetHeight() != refH))
          state->animation->SetSize(refW, refH);
      }
    } else {
      const int w = std::max(object->m_nWidth, 1), h = std::max(object->m_nHeight, 1);
      if (!normal_.picture.Create(w, h) || !normal_.picture.m_pDC) return 0;
    }
  }
  (void)scaled;

  if (object->m_nX == -1 || object->m_nWidth == -1) {
    // This size serves a click area that has no place of its own. For a strip the height is that
    // of one frame: 90 pixels with 3 frames gives 30.
    int w = 100, h = 50;
    if (!object->m_bTransparent) {
      if (object->m_bThreeFrame) {
        w = strip_.m_cx;
        h = strip_.m_cy / std::max(frameCount_, 1);
      } else if (normal_.animation) {
        w = normal_.animation->GetWidth();
        h = normal_.animation->GetHeight();
      } else {
        w = normal_.picture.m_cx;
        h = normal_.picture.m_cy;
      }
    }
    RECT r;
    CPlate* plate = page->GetPage();
    // Without a position the button is centred at the default size. If only the width is missing,
    // the object keeps its left and top and takes just the size.
    const bool centred = object->m_nX == -1;
    PlaceDefaultRect(w, h, &r, centred, centred ? 0 : object->GetLeft(plate), centred ? 0 : object->GetTop(plate));
    object->SetRect(r, plate);
  }
  // A hot area draws nothing: what lies under it, the page and the windows
  // below, shows through on every paint.
  if (!CreateObjectWnd(page, object, DrawsNoPicture() ? WS_EX_TRANSPARENT : 0)) return 0;
  running_ = normal_.animation.get();
  // The background is captured before the animation starts, so its first frame already has the
  // page to draw over.
  UpdateBackground();
  if (IsStatus() && IsRealPointer(object->m_pTrackedObject)) {
    int32_t state = 0;
    CWndPage::GetVisitedState(object->m_pTrackedObject, state);
    SetStatusImage(state);
  }
  // A status indicator whose image is not the normal one switches
  // animations at its first draw.
  if (running_ && ChosenAnimation() == running_) running_->Start(this, this);
  else running_ = nullptr;
  return 1;
}

void CWndButton::SetStatusImage(int visitedState) {
  // The numbers run the opposite way to the visited states: 0 gives image 2, 1 gives image 1, and
  // any other value gives the normal image 0.
  imageIndex_ = visitedState == 0 ? 2 : (visitedState == 1 ? 1 : 0);
  if (IsWindow()) Invalidate(false);
}

void CWndButton::GetImageSize(int* width, int* height) {
  if (object_ && Button()->m_bThreeFrame) {
    *width = strip_.m_cx;
    *height = strip_.m_cy / std::max(frameCount_, 1);
  } else if (object_ && Button()->m_bTransparent) {
    *width = object_->GetWidth();
    *height = object_->GetHeight();
  } else if (normal_.animation) {
    *width = normal_.animation->GetWidth();
    *height = normal_.animation->GetHeight();
  } else {
    *width = normal_.picture.m_cx;
    *height = normal_.picture.m_cy;
  }
}

// Pressed with the pointer inside wins (1), then hovering (2). While a pressed button is dragged
// outside, pressState_ is 2 and the normal image shows, although the mouse is still captured.
int CWndButton::GetImageIndex() const {
  if (IsStatus()) return imageIndex_;
  if (pressState_ == 1) return 1;
  if (captured_ && pressState_ != 2) return 2;
  return 0;
}

int CWndButton::Show() {
  CWndObject::Show();
  return 1;
}

// One animated or masked image in any state is enough, even while an opaque one is showing,
// because the background must be ready when the state changes.
int CWndButton::IsTransparent() {
  if (!object_) return 0;
  if (Button()->m_bThreeFrame) {
    if (strip_.m_cx > 0 && strip_.IsTransparent()) return 1;
  } else {
    for (CButtonState* s : {&normal_, &pressed_, &over_})
      if (s->animation || (s->picture.m_cx > 0 && s->picture.IsTransparent())) return 1;
  }
  return Button()->m_bTransparent ? 1 : 0;
}

int CWndButton::UpdateBackground() {
  if (!IsTransparent() || DrawsNoPicture()) {
    // The flag is cleared here too; otherwise a button that needs no background would come back to
    // this method on each draw.
    backgroundStale_ = false;
    return 0;
  }
  const RECT r = IsWindow() ? GetRectInParent() : ObjectRect();
  CaptureBackground(background_, r);
  backgroundStale_ = false;
  CGifAnim* anim = running_ ? running_ : normal_.animation.get();
  CBmp* source = page_ ? page_->GetPageBitmap() : nullptr;
  // The animation gets the whole page bitmap together with the window's corner in it, so it can
  // find the part that lies behind the button.
  if (anim && source && source->m_hBitmap) anim->SetBackground(source->m_hBitmap, POINT{r.left, r.top});
  return 1;
}

// Returns null when the state has a still picture, which Draw then paints. The normal animation
// stands in only for a pressed or over state that has no image at all.
CGifAnim* CWndButton::ChosenAnimation() {
  if (!object_ || Button()->m_bThreeFrame) return nullptr;
  const int index = GetImageIndex();
  if (index == 1 || index == 2) {
    CButtonState& s = index == 1 ? pressed_ : over_;
    if (s.animation) return s.animation.get();
    if (s.picture.m_cx > 0) return nullptr;
  }
  return normal_.animation.get();
}

void CWndButton::Draw(DC* dc, int x, int y, int flag) {
  if (!dc || !object_) return;
  if (DrawsNoPicture()) return;
  if (backgroundStale_) UpdateBackground();
  if (!MayDraw(flag)) return;
  RECT client{};
  if (IsWindow()) GetClientRect(&client);
  else client = RECT{0, 0, object_->GetWidth(), object_->GetHeight()};
  const int w = client.right, h = client.bottom;
  if (w <= 0 || h <= 0) return;
  const TextChildClip clip(this, dc, x, y);

  // The image for the index.
  const int index = GetImageIndex();
  CGifAnim* anim = ChosenAnimation();
  if (running_ && running_ != anim) {
    running_->Stop();
    running_ = nullptr;
  }
  if (anim) {
    // The animation already playing only needs its present frame drawn. Without a window nothing
    // is started, since there is nothing to invalidate for later frames.
    if (anim == running_ || !IsWindow()) {
      anim->Draw(*dc, x, y);
      return;
    }
    // Another state's animation: the page under the window is composed
    // without this button, and the animation plays over it.
    const RECT r = GetRectInParent();
    excluded_ = true;
    if (page_) page_->RedrawPage(&r);
    excluded_ = false;
    // running_ must be set before UpdateBackground, which hands the page to running_ and would
    // otherwise give it to the normal animation.
    running_ = anim;
    UpdateBackground();
    anim->Start(this, this);
    anim->Draw(*dc, x, y);
    return;
  }
  CBmp* chosen = nullptr;
  int sourceTop = 0, sourceHeight = -1;
  if (Button()->m_bThreeFrame) {
    chosen = &strip_;
    // Frames are stacked as normal, pressed, over. A strip 90 high with 3 frames has pressed at 30
    // and over at 60; with 2 frames the over state keeps the top one.
    const int frame = strip_.m_cy / std::max(frameCount_, 1);
    sourceHeight = frame;
    if (index == 1 && frameCount_ >= 2) sourceTop = frame;
    else if (index == 2 && frameCount_ >= 3) sourceTop = 2 * frame;
  } else if (index == 1 || index == 2) {
    // A missing pressed or over image falls back to the normal one. For a status indicator nothing
    // is chosen, and the plain background is drawn below instead.
    CButtonState& s = index == 1 ? pressed_ : over_;
    if (s.picture.m_cx > 0) chosen = &s.picture;
    else if (!IsStatus()) chosen = &normal_.picture;
  } else if (normal_.picture.m_cx > 0) {
    chosen = &normal_.picture;
  }

  if (chosen && chosen->m_cx > 0) {
    if (chosen->IsTransparent() || Button()->m_bTransparent) {
      // The background bitmap is two windows wide: the right half keeps the clean page, the left
      // half is work space. With w = 80, columns 80 to 159 are copied over 0 to 79, the image is
      // drawn on top, and the result reaches the target in one copy. This leaves no trace of the
      // previous image and no flicker.
      if (background_.m_cx < 2 * w || background_.m_cy < h) UpdateBackground();
      if (!background_.m_pDC) return;
      DC* work = background_.m_pDC.get();
      work->BitBlt(0, 0, w, h, work, w, 0, SRCCOPY);
      scaled_.Draw(*chosen, work, 0, 0, w, h, sourceTop, sourceHeight);
      dc->BitBlt(x, y, w, h, work, 0, 0, SRCCOPY);
    } else {
      scaled_.Draw(*chosen, dc, x, y, w, h, sourceTop, sourceHeight);
    }
  } else if (background_.m_cx > 0 && background_.m_pDC) {
    // With no image to show, the clean half alone wipes out what was drawn before.
    dc->BitBlt(x, y, w, h, background_.m_pDC.get(), w, 0, SRCCOPY);
  }
}

// A new frame only marks its area; the drawing itself happens in Draw through the next paint
// message.
void CWndButton::OnGifAnimFrame(const RECT& changed) { InvalidateRect(&changed, false); }

void CWndButton::OnSize(UINT type, int cx, int cy) {
  CWndObject::OnSize(type, cx, cy);
  if (type != SIZE_RESTORED || !object_ || !page_) return;
  const RECT now = GetRectInParent(), authored = ObjectRect();
  if (now.left == authored.left && now.top == authored.top && now.right == authored.right &&
      now.bottom == authored.bottom)
    return;
  if (running_ && IsValidResource(object_->m_pRes)) running_->SetSize(cx, cy);
  RECT both;
  // The old and new places are redrawn together, so the page also reappears where the button
  // shrank: going from 100 to 60 wide uncovers columns 60 to 99.
  UnionRect(&both, now, authored);
  page_->RedrawPage(&both);
  Invalidate(false);
}

void CWndButton::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  if (dc && !IsFloating()) Draw(dc, 0, 0, 0);
  EndPaint(&ps);
}

// UpdateWindow paints at once rather than when the queue is empty, so a pressed image is visible
// before the handler goes on.
void CWndButton::Refresh() {
  Invalidate(false);
  UpdateWindow();
}

void CWndButton::OnLButtonDown(UINT flags, POINT point) {
  if (!IsStatus()) {
    ui::Window* focus = ui::GetFocus();
    // Focus is borrowed for the length of the press and handed back in OnLButtonUp, unless a
    // window of class "Button" has it, which keeps it.
    focusTaken_ = !(focus && focus->GetClassName() == WString(u"Button"));
    if (focusTaken_) {
      previousFocus_ = focus;
      SetFocus();
    }
    pressState_ = 1;
    // A capture held from hovering is released and taken again. Losing the capture clears
    // captured_ in OnCaptureChanged, so the flag is set only after SetCapture.
    if (ui::GetCapture() == this) ui::ReleaseCapture();
    SetCapture();
    captured_ = 1;
    buttonDown_ = 1;
    Refresh();
  }
  CWndObject::OnLButtonDown(flags, point);
}

void CWndButton::OnMouseMove(UINT flags, POINT point) {
  if (!IsStatus()) {
    RECT client;
    GetClientRect(&client);
    const bool inside = PtInRect(client, point);
    // pressState_ is 0 when up, 1 when pressed inside and 2 when pressed but dragged out. Crossing
    // the edge during a press fires exit or enter and swaps 1 and 2, so only a release in state 1
    // is a click.
    if (pressState_ == 1 && !inside) {
      if (triggerMask_ & TriggerBit(TRIGGER_MOUSEEXIT)) FireEvent(TRIGGER_MOUSEEXIT);
      pressState_ = 2;
      Refresh();
    } else if (pressState_ == 2 && inside) {
      if (triggerMask_ & TriggerBit(TRIGGER_MOUSEENTER)) FireEvent(TRIGGER_MOUSEENTER);
      pressState_ = 1;
      Refresh();
    } else if (inside) {
      if (!captured_) {
        if (triggerMask_ & TriggerBit(TRIGGER_MOUSEENTER)) FireEvent(TRIGGER_MOUSEENTER);
        // The capture keeps move messages coming after the pointer leaves the window, and that is
        // how the exit is noticed.
        SetCapture();
        captured_ = 1;
        Refresh();
      } else {
        POINT screen = point;
        ClientToScreen(&screen);
        // The point can be within this window's area while another window lies on top; the capture
        // is then given up so that the other window gets the mouse.
        if (ui::WindowFromPoint(screen) != this) {
          captured_ = 0;
          if (ui::GetCapture() == this) ui::ReleaseCapture();
        }
      }
    } else if (captured_ && !buttonDown_) {
      if (triggerMask_ & TriggerBit(TRIGGER_MOUSEEXIT)) FireEvent(TRIGGER_MOUSEEXIT);
      captured_ = 0;
      if (ui::GetCapture() == this) ui::ReleaseCapture();
      Refresh();
    }
  }
  CWndObject::OnMouseMove(flags, point);
}

void CWndButton::OnLButtonUp(UINT flags, POINT point) {
  if (!IsStatus()) {
    buttonDown_ = 0;
    if (pressState_ == 1) {
      // The state is reset before the event fires, because the click's actions may close this
      // window; hence the IsWindow test after it. The capture is kept, so the over image shows
      // while the pointer stays.
      pressState_ = 0;
      FireEvent(TRIGGER_MOUSECLICK);
      if (IsWindow()) Refresh();
    } else if (pressState_ == 2) {
      pressState_ = 0;
      captured_ = 0;
      if (ui::GetCapture() == this) ui::ReleaseCapture();
    }
    if (focusTaken_) {
      focusTaken_ = 0;
      if (previousFocus_ && previousFocus_->IsWindow()) previousFocus_->SetFocus();
      previousFocus_ = nullptr;
    }
  }
  CWndObject::OnLButtonUp(flags, point);
}

void CWndButton::OnCaptureChanged(ui::Window* newCapture) {
  CWndObject::OnCaptureChanged(newCapture);
  if (IsStatus()) return;
  // Whoever took the mouse, hovering is over, so the image is chosen afresh. pressState_ is left
  // as it is.
  captured_ = 0;
  if (IsWindow()) Refresh();
}

void CWndButton::OnShowWindow(bool show, UINT status) {
  if (!show && captured_) {
    // A hidden window must not go on holding the mouse, or other windows would get no clicks.
    if (ui::GetCapture() == this) ui::ReleaseCapture();
    captured_ = 0;
    buttonDown_ = 0;
  }
  CWndObject::OnShowWindow(show, status);
}

int CWndButton::CopyToClipboard() {
  if (!object_ || Button()->m_bTransparent) return 1;
  if (Button()->m_bThreeFrame) {
    strip_.CopyToClipboard(0, 0, 0, 0);
  } else if (normal_.animation) {
    // An animation is first drawn into a bitmap of the window's size, since the clipboard copy
    // works on a CBmp.
    CBmp frame;
    RECT client{};
    if (IsWindow()) GetClientRect(&client);
    if (client.right > 0 && client.bottom > 0 && frame.Create(client.right, client.bottom) && frame.m_pDC) {
      normal_.animation->Draw(*frame.m_pDC, 0, 0);
      frame.CopyToClipboard(0, 0, 0, 0);
    }
  } else if (normal_.picture.m_cx > 0) {
    normal_.picture.CopyToClipboard(0, 0, 0, 0);
  }
  return 1;
}

void CWndButton::Moved(int, int) {
  // The captured background belongs to the old place and would show the wrong piece of page
  // through transparent pixels.
  UpdateBackground();
  Invalidate(false);
}

void CWndButton::DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  auto* button = dynamic_cast<CObjButton*>(object);
  // A button without a picture is drawn by its window as nothing over the
  // page (a hot spot), so it is here too.
  if (!dc || !button || button->m_bTransparent || !IsValidResource(object->m_pRes)) return;
  x = WrapAdd(x, object->GetLeft(plate));
  y = WrapAdd(y, object->GetTop(plate));
  const TextChildClip clip(object, dc, x, y);
  // Only the normal resource is drawn, because the pressed and over images depend on the mouse
  // state of a live window.
  DrawResourcePictureInto(object->m_pRes, dc, x, y, object->GetWidth(), object->GetHeight());
  (void)page;
}
