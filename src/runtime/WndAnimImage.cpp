/*
 * Creates, plays and paints the window of an animation object. CreateForObject and ChangeContents
 * choose by the kind of resource: a GIF is loaded into anim_, while other media is written out and
 * gets no animator. The animator reports back through OnGifAnimFrame, which repaints the changed
 * area, and OnGifAnimDone, which fires the trigger. Playing and drawing act on anim_ alone, so
 * without one they have no effect. Because the animator is started with pointers to this object,
 * it is stopped before the window or the object goes away.
 */
#include "runtime/WndAnimImage.h"

#include <vector>

#include "media/GifAnimator.h"
#include "media/ShockwaveFlash.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/ResourceData.h"
#include "model/TitleData.h"
#include "objects/Action.h"
#include "objects/ObjAnimImage.h"
#include "runtime/FlashSupport.h"
#include "runtime/MediaWindowSupport.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndPage.h"
#include "runtime/WndText.h"

namespace {

constexpr int kDefaultMovieWidth = 200;
constexpr int kDefaultMovieHeight = 150;
constexpr uint32_t kTitleHasFlash = 0x20;

}  // namespace

CWndAnimImage::CWndAnimImage() = default;

// The window is destroyed here and not left to a base destructor, because by then calls to
// OnDestroy would no longer reach this class and anim_ would be gone. The Stop after it covers an
// object whose window was never made.
CWndAnimImage::~CWndAnimImage() {
  DestroyWindow();
  if (anim_) anim_->Stop();
}

CObjAnimImage* CWndAnimImage::Anim() const { return dynamic_cast<CObjAnimImage*>(object_); }

// A null pointer counts as Flash being in use, so it reports and answers 0 just as a set flag
// does.
int CWndAnimImage::CheckFlashAvailable(uint32_t* mediaFlags) {
  if (mediaFlags && !(*mediaFlags & kTitleHasFlash)) return 1;
  ReportFlashMissing();
  return 0;
}

bool CWndAnimImage::LoadAnimation(CRes* res, int cx, int cy) {
  anim_ = std::make_unique<CGifAnim>();
  // No valid resource is not a failure: the blank animator stays and the object still gets its
  // window.
  if (!IsValidResource(res)) return true;
  if (res->IsPackaged()) {
    std::vector<uint8_t> bytes;
    // Packaged data is loaded from memory, other files by path. Sizes of -1, which mark an
    // unplaced object, reach the animator as 0.
    return ReadResourceData(res, bytes) && !bytes.empty() &&
           anim_->Load(nullptr, bytes.data(), bytes.size(), std::max(cx, 0), std::max(cy, 0));
  }
  return anim_->Load(res->m_strFullPath.c_str(), nullptr, 0, std::max(cx, 0), std::max(cy, 0)) != 0;
}

int CWndAnimImage::CreateForObject(CWndPage* page, CCWObject* object) {
  auto* anim = dynamic_cast<CObjAnimImage*>(object);
  if (!page || !anim) return 0;
  page_ = page;
  object_ = object;
  CPlate* plate = page->GetPage();
  const int kind = anim->GetAnimKindOfResource();
  const bool hasResource = IsValidResource(anim->m_pRes);
  // Either -1 asks for a default size, but only m_nX decides the place: with m_nX = 50 and
  // m_nWidth = -1 the object keeps its left and top and takes just the size.
  const bool unplaced = anim->m_nX == -1 || anim->m_nWidth == -1;
  const bool centred = anim->m_nX == -1;
  if (kind != ANIMKIND_GIF && hasResource) {
    if (unplaced) {
      int w = 0, h = 0;
      // The frame size is read for Flash files only; other kinds, and Flash files whose size can't
      // be read, get 200 by 150.
      if (kind != ANIMKIND_FLASH || !GetSwfFrameSize(anim->m_pRes->m_strFullPath, w, h)) {
        w = kDefaultMovieWidth;
        h = kDefaultMovieHeight;
      }
      RECT r;
      PlaceDefaultRect(w, h, &r, centred, centred ? 0 : anim->GetLeft(plate), centred ? 0 : anim->GetTop(plate));
      anim->SetRect(r, plate);
    }
    WriteOutPackagedMedia(page, anim->m_pRes);
  } else {
    // A GIF that does not load ends the creation before there is a window.
    if (!LoadAnimation(hasResource ? anim->m_pRes : nullptr, anim->m_nWidth, anim->m_nHeight)) return 0;
    // A blank animator has no width, so its object keeps the rectangle it has.
    if (unplaced && anim_->GetWidth() > 0) {
      RECT r;
      PlaceDefaultRect(anim_->GetWidth(), anim_->GetHeight(), &r, centred, centred ? 0 : anim->GetLeft(plate),
                       centred ? 0 : anim->GetTop(plate));
      anim->SetRect(r, plate);
    }
  }
  if (!CreateObjectWnd(page, object)) return 0;
  // Done after the window exists, so that its real place in the parent is used and not the
  // object's rectangle.
  UpdateBackground();
  if (kind == ANIMKIND_FLASH && hasResource) {
    movie_ = anim->m_pRes;
    CAppCommon* app = CAppCommon::Instance();
    // The bit is set both here and in the title's flags before the check, so CheckFlashAvailable
    // takes its reporting path with or without an application object.
    uint32_t flags = kTitleHasFlash;
    if (app) {
      app->g_TitleData.m_nMediaFlags |= kTitleHasFlash;
      flags = app->g_TitleData.m_nMediaFlags;
    }
    // No Flash runtime: the window stays without a movie and draws nothing.
    CheckFlashAvailable(&flags);
  }
  if (anim->m_bStartOnDisplay) Play();
  return 1;
}

int CWndAnimImage::Play() {
  if (anim_) {
    paused_ = 0;
    // A still picture needs no timer or callbacks, so it is not started; the answer is 1 all the
    // same.
    if (anim_->IsAnimated()) anim_->Start(this, this);
    return 1;
  }
  return 1;
}

int CWndAnimImage::Stop() {
  if (anim_) {
    anim_->Stop();
    paused_ = 0;
    Invalidate(false);
  }
  return 1;
}

int CWndAnimImage::Pause() {
  // Pausing something that is not playing leaves paused_ alone. The answer is 0 in both cases.
  if (anim_ && anim_->IsPlaying()) {
    anim_->Pause();
    paused_ = 1;
  }
  return 0;
}

// paused_ is tested as well, so a paused animation counts as not playing whatever the animator
// itself answers.
int CWndAnimImage::IsPlaying() { return anim_ && anim_->IsPlaying() && !paused_ ? 1 : 0; }

int CWndAnimImage::IsTransparent() { return anim_ && anim_->IsTransparent() ? 1 : 0; }

int CWndAnimImage::UpdateBackground() {
  if (!anim_ || !page_) return 0;
  CBmp* source = page_->GetPageBitmap();
  const RECT r = IsWindow() ? GetRectInParent() : ObjectRect();
  // The corner tells the animator which part of the page's bitmap lies behind this window.
  if (source && source->m_hBitmap) anim_->SetBackground(source->m_hBitmap, POINT{r.left, r.top});
  return 1;
}

void CWndAnimImage::ChangeContents(CRes* resource) {
  CObjAnimImage* anim = Anim();
  // A resource that is invalid or no animation leaves the present contents playing.
  if (!anim || !IsValidResource(resource) || resource->m_nType != RESTYPE_ANIMATION) return;
  if (anim_) anim_->Stop();
  anim_.reset();
  movie_ = nullptr;
  paused_ = 0;
  if (GetAnimKindFromPath(resource->m_strFullPath.str()) == ANIMKIND_GIF) {
    // The sizes of 0 leave out the object's own size; the window then keeps its corner and takes
    // the width and height of the new GIF.
    if (!LoadAnimation(resource, 0, 0)) return;
    const RECT old = GetRectInParent();
    SetWindowPos(static_cast<const ui::Window*>(nullptr), old.left, old.top, anim_->GetWidth(), anim_->GetHeight(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The animator is new and has no background yet, and the window must have its new size first.
    UpdateBackground();
  } else {
    WriteOutPackagedMedia(page_, resource);
    movie_ = resource;
    CAppCommon* app = CAppCommon::Instance();
    uint32_t flags = kTitleHasFlash;
    if (app) flags = app->g_TitleData.m_nMediaFlags |= kTitleHasFlash;
    CheckFlashAvailable(&flags);
  }
  Invalidate(false);
  if (anim->m_bStartOnDisplay) Play();
}

void CWndAnimImage::OnGifAnimFrame(const RECT& changed) { InvalidateRect(&changed, false); }

void CWndAnimImage::OnGifAnimDone() {
  if (triggerMask_ & TriggerBit(TRIGGER_DONEPLAYING)) FireEvent(TRIGGER_DONEPLAYING);
}

void CWndAnimImage::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  // A floating window draws nothing here, but BeginPaint and EndPaint still run, since without
  // them the area would stay invalid and paint messages would keep coming.
  if (dc && !IsFloating()) Draw(dc, 0, 0, 0);
  EndPaint(&ps);
}

void CWndAnimImage::OnDestroy() {
  if (anim_) anim_->Stop();
  CWndObject::OnDestroy();
}

void CWndAnimImage::Draw(DC* dc, int x, int y, int flag) {
  CObjAnimImage* anim = Anim();
  if (!dc || !anim || !IsValidResource(anim->m_pRes) || !MayDraw(flag)) return;
  // A named object, so that the clipping lasts until the function returns; a temporary would end
  // on this line.
  const TextChildClip clip(this, dc, x, y);
  // A movie has nothing to show without its runtime.
  if (anim_) anim_->Draw(*dc, x, y);
}
