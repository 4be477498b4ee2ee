#include "runtime/WndText.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "actions/RunActionRecord.h"
#include "common/StringIds.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "objects/Action.h"
#include "objects/ObjText.h"
#include "objects/QuestionObject.h"
#include "platform/richtext/TerLinks.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Codec.h"
#include "platform/ui/Host.h"
#include "platform/ui/Input.h"
#include "runtime/RichTextService.h"
#include "runtime/WndPage.h"

int g_LiveTextWindows = 0;
bool g_TextLimitWarned = false;
CActionItem g_LinkActionItem;

namespace {

// One embedded window is moved at a time.
bool g_movingEmbedded = false;

constexpr int kTextWidth = 200;
constexpr int kTextHeight = 80;

CObjQuestion* QuestionParent(CCWObject* object) {
  CBaseObject* p = object ? object->GetParent() : nullptr;
  return p && p->GetType() == TAG_OQST ? dynamic_cast<CObjQuestion*>(p) : nullptr;
}

bool IsQuestionItem(CCWObject* object) {
  CObjQuestion* q = QuestionParent(object);
  return q && q->FindChoiceByObject(object);
}

int64_t Scaled(int64_t value, int zoom) { return value * zoom / 100; }

}  // namespace

CWndText::CWndText() {
  params_ = TerCreateParams();
  ++g_LiveTextWindows;
}

CWndText::~CWndText() {
  DestroyWindow();
  --g_LiveTextWindows;
  g_TextLimitWarned = false;
}

CObjText* CWndText::Text() const { return dynamic_cast<CObjText*>(object_); }
int CWndText::Zoom() const { return page_ ? page_->GetZoomPercent() : 100; }

bool CWndText::IsDefaultText() const {
  CObjText* t = Text();
  return t && (t->m_nTextFlags & TEXTFLAG_DEFAULTTEXTMASK) != 0;
}

bool CWndText::Wraps() const {
  CObjText* t = Text();
  return t && (t->m_nTextFlags & TEXTFLAG_WRAPOBJECTS) != 0;
}

// ---- Creation ----

int CWndText::CreateTextWindow(CWndPage* page, CObjText* object) {
  if (!page || !object) return 0;
  // A block without placement gets a default rectangle.
  page_ = page;
  object_ = object;
  CPlate* plate = page->GetPage();
  const int zoom = Zoom();
  if (object->m_nX == -1 || object->m_nWidth == -1) {
    RECT r;
    const bool centred = object->m_nX == -1;
    PlaceDefaultRect(int(Scaled(kTextWidth, zoom)), int(Scaled(kTextHeight, zoom)), &r, centred,
                     centred ? 0 : object->GetLeft(plate), centred ? 0 : object->GetTop(plate));
    object->SetRect(r, plate);
  }
  if (!CreateObjectWnd(page, object)) return 0;

  // A drag-and-drop item starts on its drop zone's centre.
  page->PlaceOnDropZone(this);
  CObjQuestion* question = QuestionParent(object);
  const bool matching = question && question->m_nQuestionType == QTYPE_MATCHING;

  // The text as wide characters. Memory that runs out for it (or for the
  // control's reading of it, which tells itself) leaves the block without
  // text.
  const bool rtf = CObjText::IsRtfText(object->m_strText);
  bool copied = true;
  try {
    wideCopy_ = object->m_strText.GetWide();
  } catch (const std::bad_alloc&) {
    copied = false;
    host::MessageBox(nullptr, LoadResString(IDS_TEXT_NO_MEMORY), LoadResString(IDS_APP_TITLE), MB_OK);
  }

  // The page's font and text colour.
  LOGFONTW font{};
  COLORREF textColour = 0;
  const bool hasFont = plate && plate->GetFont(&font, &textColour);
  const TerBlockFont blockFont = TerBlockFontOf(hasFont ? &font : nullptr);

  // The creation record and the pictures.
  const int inset = object->GetFrameInset();
  const int w = object->GetWidth(), h = object->GetHeight();
  params_.x = inset;
  params_.y = inset;
  params_.width = std::max(w - 2 * inset, 1);
  params_.height = std::max(h - 2 * inset, 1);
  params_.limit = 100000;
  params_.readOnly = 1;
  params_.mode = 1;
  params_.inputKind = 'B';
  params_.buffer = nullptr;
  params_.bufferLength = 0;
  params_.lineDelimiter = 13;
  params_.outputFormat = TER_OUTPUT_RTF;
  params_.scrollBars = (object->m_nTextFlags & TEXTFLAG_VERTICALSCROLL) ? 1 : 0;
  params_.parent = GetSafeHwnd();
  params_.style = WS_CHILD | (createHidden_ ? TER_STYLE_HIDDEN : 0);
  params_.fontFace = blockFont.face;
  params_.pointSize = blockFont.points;
  params_.passThru = 0;
  params_.textColor = textColour;
  // Left uncleared when UpdateBackground below covers it whole: with a
  // colour, or with the page picture under a block that lies inside it.
  const CBmp* under = page->GetPageBitmap();
  const RECT at = GetRectInParent();
  const bool covered =
      zoom == 100 && at.Width() == w && at.Height() == h &&
      (object->m_crBackground != kNoColor || (!IsNested() && under->m_pDC && at.left >= 0 && at.top >= 0 &&
                                              at.right <= under->m_cx && at.bottom <= under->m_cy));
  blank_ = object->m_strText.GetLength() == 0 && object->GetChildren().empty() && inset == 0 &&
                   object->m_crBackground == kNoColor && !object->m_bOutline && object->m_nBorderSize <= 0 &&
                   object->m_nMarginSize == 0 && !Wraps() && !IsNested()
               ? 1
               : 0;
  if (blank_) params_.style |= TER_STYLE_HIDDEN;
  else if (w > 0 && h > 0 && w <= kMaxWindowSide && h <= kMaxWindowSide) objectPicture_.Create(w, h, !covered);
  params_.backgroundDC = objectPicture_.m_pDC.get();
  params_.backgroundX = inset;
  params_.backgroundY = inset;
  const int tw = int(Scaled(int64_t(w) - 2 * inset, zoom)), th = int(Scaled(int64_t(h) - 2 * inset, zoom));
  // The text area, when a frame shows it or nested blocks read it, is
  // painted whole before it is first shown; only nested blocks read it
  // before.
  if (tw > 0 && th > 0 && tw <= kMaxWindowSide && th <= kMaxWindowSide &&
      (inset != 0 || !object->GetChildren().empty()))
    textPicture_.Create(tw, th, !covered || !object->GetChildren().empty());

  // The kit's default flag words, which the control copies.
  TerTextBlock block;
  block.verticalScroll = params_.scrollBars != 0;
  block.window = true;
  block.matchingItem = matching;
  block.handCursor = object->HasClickAction() || IsQuestionItem(object);
  TerSetTextBlockFlags(nullptr, block);

  // The control. Without one the block shows its frame and background.
  if (CreateTerWindow(&params_)) TerSetZoom(params_.control, zoom);

  // RTF as it is; plain text in the page's font and colour.
  HWND control = params_.control;
  if (!copied) {
    SetTerBuffer(control, nullptr, 0, nullptr, 0);
  } else if (rtf) {
    SetTerBuffer(control, object->m_strText.GetBytes(), object->m_strText.GetLength(), nullptr, 0);
  } else {
    if (IsDefaultText()) wideCopy_ = WString();
    SetTerDefaultFont(control, blockFont, textColour, 1);
    TerInsertTextU(control, wideCopy_.c_str(), 0, -1, 1);
    TerSetModify(control, 0);
  }

  // The frame: margin, border and outline at the zoom, and the brushes'
  // colours.
  if (object->m_nMarginSize != 0 || object->m_bOutline || object->m_nBorderSize > 0) {
    margin_ = int(Scaled(object->m_nMarginSize, zoom));
    borderWidth_ = int(Scaled(object->m_nBorderSize, zoom));
    outline_ = object->m_bOutline ? 1 : 0;
    borderColour_ = object->m_crBorder;
    outlineColour_ = object->m_crOutline;
  }
  backgroundBrush_ = object->m_crBackground;
  borderBrush_ = borderColour_;
  outlineBrush_ = outlineColour_;

  // Default-text blocks show no text in the viewer.
  if (IsDefaultText())
    if (ui::Window* c = ui::Window::FromHandle(control)) c->ShowWindow(SW_HIDE);
  blankStamp_ = TerGetRenderStamp(control);
  UpdateBackground();
  return 1;
}

bool CWndText::StillBlank() {
  if (!blank_) return false;
  if (TerGetRenderStamp(params_.control) == blankStamp_ && backgroundBrush_ == kNoColor && Inset() == 0 &&
      !editing_ && children_.empty())
    return true;
  // From now on the block draws as any other: its pictures are made and
  // its control shows.
  blank_ = 0;
  backgroundStale_ = 1;
  if (ui::Window* c = ui::Window::FromHandle(params_.control); c && !controlHeld_ && !IsDefaultText())
    c->ShowWindow(SW_SHOW);
  return false;
}

void CWndText::DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y, HWND control,
                          const std::vector<CBaseObject*>* pageObjects) {
  auto* text = dynamic_cast<CObjText*>(object);
  if (!text || !dc) return;
  if (!control && page) control = page->GetTextControl();
  if (!IsTerControl(control) || text->GetWidth() <= 0 || text->GetHeight() <= 0) return;
  const int inset = text->GetFrameInset();
  if (ui::Window* w = ui::Window::FromHandle(control))
    w->MoveWindow(0, 0, std::max(text->GetWidth() - 2 * inset, 1), std::max(text->GetHeight() - 2 * inset, 1));
  // A live window's current text is drawn.
  auto* live = page ? dynamic_cast<CWndText*>(page->FindObjectWindow(object)) : nullptr;
  RenderTextObject(*dc, text, plate, WrapAdd(x, text->GetLeft(plate)), WrapAdd(y, text->GetTop(plate)), control,
                   pageObjects, live ? live->GetControl() : nullptr, live ? &live->GetWideCopy() : nullptr);
}

// ---- Pictures and drawing ----

bool CWndText::TextAreaUsed() const {
  return Inset() != 0 || controlHeld_ || (object_ && !object_->GetChildren().empty());
}

void CWndText::FreeObjectPicture() {
  // The control keeps the picture's DC as its background: it forgets it
  // first.
  TerUpdateBackground(params_.control, nullptr, params_.backgroundX, params_.backgroundY, kNoColor);
  params_.backgroundDC = nullptr;
  objectPicture_.Free(0);
  TextPictureStale();
}

void CWndText::FreeTextPicture() {
  textPicture_.Free(0);
  TextPictureStale();
}

void CWndText::PlaceWrapFrames() {
  HWND control = params_.control;
  TerInvalidatetObjFrames(control);
  CObjText* text = Text();
  if (text && Wraps() && page_ && page_->GetPage()) {
    CPlate* plate = page_->GetPage();
    std::vector<CBaseObject*> objects;
    CPlate::CollectPageObjects(plate, objects, 3);
    CPlate::RemoveExcludedObjects(plate, objects);
    std::vector<CBaseObject*> placed;
    CObjText::CollectWrapRects(text, control, &objects, &placed);
    for (CBaseObject* o : placed)
      if (CWndObject* w = page_->FindObjectWindow(o)) w->UpdateBackground();
  }
  TerRemoveUnusedObjFrames(control);
}

int CWndText::UpdateBackground() {
  CObjText* text = Text();
  if (!text) return 0;
  if (StillBlank()) {
    backgroundStale_ = 0;
    return 1;
  }
  PlaceWrapFrames();
  // The frame at the present zoom; a block with no area, or one too large
  // for a picture, gets none.
  RECT r;
  GetRect(&r);
  const int zoom = Zoom();
  const int margin = int(Scaled(text->m_nMarginSize, zoom)), border = int(Scaled(text->m_nBorderSize, zoom));
  const int outline = text->m_bOutline ? 1 : 0;
  if (margin != margin_ || border != borderWidth_ || outline != outline_) {
    margin_ = margin;
    borderWidth_ = border;
    outline_ = outline;
  }
  const int64_t w64 = int64_t(r.right) - r.left, h64 = int64_t(r.bottom) - r.top;
  if (w64 <= 0 || h64 <= 0 || w64 > kMaxWindowSide || h64 > kMaxWindowSide) {
    backgroundStale_ = 0;
    return 0;
  }
  const int w = int(w64), h = int(h64);
  const int g = Inset();
  const int tw = w - 2 * g, th = h - 2 * g;
  // Pictures smaller than the block are made again; a stale background
  // drops the text picture too.
  if (objectPicture_.m_cx < w || objectPicture_.m_cy < h) FreeObjectPicture();
  if (!objectPicture_.m_pDC && objectPicture_.Create(w, h) == 0) FreeObjectPicture();
  if (textPicture_.m_cx < tw || textPicture_.m_cy < th || backgroundStale_) FreeTextPicture();
  backgroundStale_ = 0;

  // Page or colour, outline, border, then the control's background.
  if (DC* dc = objectPicture_.m_pDC.get()) {
    TextPictureStale();
    // A block nested in another block shows that block's text area, any
    // other the page picture.
    CBmp* under = page_ ? page_->GetPageBitmap() : nullptr;
    POINT at{r.left, r.top};
    if (auto* host = dynamic_cast<CWndText*>(parentWindow_); host && host != this && host->GetRenderBitmap()->m_pDC) {
      under = host->GetRenderBitmap();
      at = POINT{r.left - host->Inset(), r.top - host->Inset()};
    }
    TextBlockLook look;
    look.background = backgroundBrush_;
    look.showUnder = backgroundBrush_ == kNoColor || Wraps();
    look.outline = outline_;
    look.outlineColour = outlineBrush_;
    look.border = borderWidth_;
    look.borderColour = borderBrush_;
    look.borderKind = text->m_nTextFlags & TEXTFLAG_BORDERMASK;
    DrawTextBlockBackground(*dc, RECT{0, 0, w, h}, look, under && under->m_pDC ? under->m_pDC.get() : nullptr, at);
    params_.x = params_.y = params_.backgroundX = params_.backgroundY = g;
    params_.backgroundDC = dc;
    TerUpdateBackground(params_.control, dc, g, g, page_ && page_->GetPage() ? page_->GetPage()->GetBackColor() : 0);
  }
  // The text area.
  if (!textPicture_.m_pDC && tw > 0 && th > 0 && TextAreaUsed()) {
    if (textPicture_.Create(tw, th) && textPicture_.m_pDC && objectPicture_.m_pDC && IsTerControl(params_.control)) {
      DrawTextArea(*textPicture_.m_pDC, tw, th, *objectPicture_.m_pDC, POINT{g, g}, params_.control);
      textStamp_ = TerGetRenderStamp(params_.control);
      textInset_ = g;
    }
  }
  // Inline children of a block left out of the page picture take their
  // backgrounds from the block's new picture.
  if (excluded_)
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->UpdateBackground();
  return 1;
}

void CWndText::Draw(DC* dc, int x, int y, int flag) {
  if (!dc || !MayDraw(flag) || editing_) return;
  // What lies under a blank block is there already.
  if (StillBlank()) return;
  if (backgroundStale_) UpdateBackground();
  // A default-text block without text of its own shows nothing.
  if (IsDefaultText() && wideCopy_.IsEmpty()) return;
  // The text picture is painted again only when its background or the
  // control's rendering changed since.
  int c = 0;
  if (IsTerControl(params_.control) && objectPicture_.m_pDC && textPicture_.m_pDC) {
    c = Inset();
    const uint64_t stamp = TerGetRenderStamp(params_.control);
    if (TextAreaUsed() && (stamp != textStamp_ || c != textInset_)) {
      DrawTextArea(*textPicture_.m_pDC, textPicture_.m_cx, textPicture_.m_cy, *objectPicture_.m_pDC, POINT{c, c},
                   params_.control);
      textStamp_ = stamp;
      textInset_ = c;
    }
  }
  // The block's picture, then the text picture inside the frame.
  RECT client{};
  GetClientRect(&client);
  if (objectPicture_.m_pDC)
    dc->BitBlt(x, y, std::min<int>(client.right, objectPicture_.m_cx),
               std::min<int>(client.bottom, objectPicture_.m_cy), objectPicture_.m_pDC.get(), 0, 0, SRCCOPY);
  if ((c || controlHeld_) && textPicture_.m_pDC) {
    const int tw = std::min<int>(textPicture_.m_cx, client.right - 2 * c);
    const int th = std::min<int>(textPicture_.m_cy, client.bottom - 2 * c);
    if (tw > 0 && th > 0) dc->BitBlt(x + c, y + c, tw, th, textPicture_.m_pDC.get(), 0, 0, SRCCOPY);
  }
  // Inline children at their places in the block.
  for (CWndObject* child : std::vector<CWndObject*>(children_)) {
    if (child->IsExcludedFromPagePicture() || !child->GetObject() || !child->IsWindow()) continue;
    const RECT r = child->GetRectInParent();
    child->Draw(dc, x + r.left, y + r.top, flag);
  }
}

void CWndText::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  if (dc && !IsFloating()) {
    if (StillBlank()) {
      // The page picture under the block.
      const CBmp* under = page_ ? page_->GetPageBitmap() : nullptr;
      const RECT r = GetRectInParent();
      if (under && under->m_pDC) dc->BitBlt(0, 0, r.Width(), r.Height(), under->m_pDC.get(), r.left, r.top, SRCCOPY);
    } else {
      if (excluded_) UpdateBackground();
      Draw(dc, 0, 0, 0);
    }
  }
  EndPaint(&ps);
}

void CWndText::RecomposeOwnRect() {
  if (!page_ || !IsWindow()) return;
  RECT r = GetRectInParent();
  page_->RedrawPage(&r);
}

int CWndText::SetFrameColours(COLORREF background, COLORREF border, COLORREF outline, int rebuild) {
  CObjText* text = Text();
  if (!text) return 0;
  // A rebuild, or a colour taken away, needs new pictures.
  if (rebuild || background == kNoColor || border == kNoColor || outline == kNoColor) {
    FreeObjectPicture();
    FreeTextPicture();
  }
  backgroundBrush_ = background;
  borderColour_ = border;
  borderBrush_ = border;
  outlineColour_ = outline;
  outlineBrush_ = outline;
  // The page under the block is drawn without it, then the block's pictures
  // are made again over it.
  excluded_ = 1;
  RecomposeOwnRect();
  excluded_ = 0;
  UpdateBackground();
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->UpdateBackground();
  Invalidate(FALSE);
  return 1;
}

// ---- Overrides ----

int CWndText::Show() {
  CWndObject::Show();
  if (IsDefaultText()) Invalidate(FALSE);
  return 1;
}

int CWndText::Select(bool selected) {
  if (!selected && editing_) {
    editing_ = 0;
    TerSetReadOnly(params_.control, 1);
    TerSetPassThru(params_.control, 1);
    DeselectTerText(params_.control, 1);
  }
  return CWndObject::Select(selected);
}

void CWndText::SetValueText(const WString& text) { ReplaceText(text, 0); }

void CWndText::SetValueFromVariable(CVariable* variable) {
  if (variable) ReplaceText(variable->GetValue(), 0);
}

int CWndText::CopyToClipboard() {
  TerCopyAllToClipboard(params_.control);
  return 1;
}

void CWndText::Moved(int, int) {
  for (CWndObject* child : children_) child->SetExcludedFromPagePicture(excluded_ != 0);
  Invalidate(FALSE);
}

// ---- Inline children ----

int CWndText::AddChildWindow(CWndObject* child, CCWObject* object) {
  if (!child || !object) return 0;
  // The child joins the block; its object is embedded from now on.
  RECT client{};
  child->GetClientRect(&client);
  children_.push_back(child);
  child->SetParent(this);
  object->m_nFlags &= ~OBJFLAG_NOTEMBEDDED;
  // No drawing while the control takes the child in.
  const int saved = editing_;
  editing_ = 1;
  // The control makes room for the child in the text; a child it cannot
  // take goes back to the page.
  const int id = object->GetId();
  if (!TerInsertWindow(params_.control, child->GetSafeHwnd(), id, object->CanResize(), object->m_bProportional, 1,
                       client.Height(), client.Width())) {
    if (page_) child->SetParent(page_);
  } else {
    // The child moves to its place in the text; a child wider than the
    // block widens the block instead, as far as its parent allows.
    POINT p{};
    const int inset = Text() ? Text()->GetFrameInset() : 0;
    if (TerGetWindowPos(params_.control, id, &p)) {
      p.x += inset;
      p.y += inset;
      RECT mine = GetRectInParent();
      RECT parentClient{};
      if (ui::Window* parent = GetParent()) parent->GetClientRect(&parentClient);
      if (client.Width() > mine.Width() && mine.right < parentClient.right) {
        const int width = std::min<int>(client.Width(), parentClient.right - mine.left);
        SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, width, mine.Height(), SWP_NOMOVE | SWP_NOZORDER);
      } else {
        child->SetWindowPos(static_cast<const ui::Window*>(nullptr), p.x, p.y, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    // The object keeps where its window now is.
    object->SetRect(child->GetRectInParent(), page_ ? page_->GetPage() : nullptr);
  }
  editing_ = saved;
  child->Invalidate(FALSE);
  Invalidate(FALSE);
  return 1;
}

int CWndText::ChildResized(CWndObject* child, int width, int height) {
  if (!child || !child->GetObject()) return 0;
  CCWObject* object = child->GetObject();
  const int id = object->GetId();
  if (!TerSetWindowSize(params_.control, id, width, height, 1)) return 0;
  POINT p{};
  const int inset = Text() ? Text()->GetFrameInset() : 0;
  if (TerGetWindowPos(params_.control, id, &p)) {
    const RECT r = child->GetRectInParent();
    if (r.left - inset != p.x || r.top - inset != p.y) {
      child->SetWindowPos(static_cast<const ui::Window*>(nullptr), p.x + inset, p.y + inset, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      object->SetRect(child->GetRectInParent(), page_ ? page_->GetPage() : nullptr);
    }
  }
  Invalidate(FALSE);
  if (page_) page_->RedrawPage(nullptr);
  return 1;
}

void CWndText::OnEmbeddedVisibility(int id, int state) {
  CWndObject* child = nullptr;
  for (CWndObject* c : children_)
    if (c->GetObjectId() == id) child = c;
  if (!child) return;
  const bool drawable = (child->GetState() & OBJSTATE_DRAWABLE) != 0;
  if (state == TER_WINDOW_HIDDEN && drawable) {
    child->SetDrawable(false);
    Invalidate(FALSE);
  } else if (state == TER_WINDOW_SHOWN && !drawable) {
    child->SetDrawable(true);
    Invalidate(FALSE);
  }
}

void CWndText::OnEmbeddedMoved(int id, POINT at) {
  if (g_movingEmbedded || !IsWindowVisible()) return;
  CWndObject* child = nullptr;
  for (CWndObject* c : children_)
    if (c->GetObjectId() == id) child = c;
  if (!child || !child->GetObject()) return;
  const int inset = Text() ? Text()->GetFrameInset() : 0;
  const int x = at.x + inset, y = at.y + inset;
  const RECT now = child->GetRectInParent();
  if (now.left == x && now.top == y) return;
  g_movingEmbedded = true;
  child->SetWindowPos(static_cast<const ui::Window*>(nullptr), x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  child->GetObject()->SetRect(child->GetRectInParent(), page_ ? page_->GetPage() : nullptr);
  const bool excluded = child->IsExcludedFromPagePicture();
  child->SetExcludedFromPagePicture(true);
  RecomposeOwnRect();
  FreeObjectPicture();
  FreeTextPicture();
  UpdateBackground();
  child->UpdateBackground();
  child->SetExcludedFromPagePicture(excluded);
  RecomposeOwnRect();
  Invalidate(FALSE);
  g_movingEmbedded = false;
}

bool CWndText::OnCellColour() {
  if (children_.empty()) return false;
  FreeObjectPicture();
  FreeTextPicture();
  UpdateBackground();
  for (CWndObject* child : children_) {
    const bool excluded = child->IsExcludedFromPagePicture();
    child->SetExcludedFromPagePicture(true);
    child->UpdateBackground();
    child->SetExcludedFromPagePicture(excluded);
  }
  Invalidate(FALSE);
  return true;
}

void CWndText::OnTextHeight(int height) {
  CObjText* text = Text();
  if (!editing_ || !text || (text->m_nTextFlags & TEXTFLAG_VERTICALSCROLL) || text->m_bLocked) return;
  ui::Window* parent = GetParent();
  if (!parent) return;
  RECT mine = GetRectInParent();
  RECT parentClient{};
  parent->GetClientRect(&parentClient);
  if (mine.bottom >= parentClient.bottom) return;
  const int e = int(Scaled(int64_t(2) * text->GetFrameInset(), Zoom()));
  if (int64_t(mine.Height()) - e >= int64_t(height)) return;
  const int bottom = int(std::min<int64_t>(int64_t(mine.top) + e + int64_t(height), parentClient.bottom));
  SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, mine.Width(), bottom - mine.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const int saved = editing_;
  editing_ = 0;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  editing_ = saved;
}

// ---- Selection, text and show ----

bool CWndText::HasSelection() const { return TerGetSelection(params_.control) != 0; }

int CWndText::ClearSelection() {
  const int result = DeselectTerText(params_.control, 1);
  RecomposeOwnRect();
  return result;
}

int CWndText::ClearSelectionAfterClick(int trigger) { return trigger == TRIGGER_MOUSECLICK ? ClearSelection() : 0; }

void CWndText::SendCommand(UINT command) { TerCommand(params_.control, command); }

int CWndText::DrawChildInText(DC* dc, int x, int y, CWndObject* child) {
  CObjText* text = Text();
  if (!dc || !text || !child || !child->GetObject()) return 0;
  return text->ClipToVisiblePart(*dc, x, y, child->GetObject()) ? 1 : 0;
}

TextChildClip::TextChildClip(CWndObject* child, DC* dc, int x, int y) {
  auto* text = child && dc && child->IsNested() ? dynamic_cast<CWndText*>(child->GetParentWindow()) : nullptr;
  if (!text) return;
  const int saved = dc->SaveDC();
  if (text->DrawChildInText(dc, x, y, child)) {
    dc_ = dc;
    saved_ = saved;
  } else {
    dc->RestoreDC(saved);
  }
}

TextChildClip::TextChildClip(CCWObject* object, DC* dc, int x, int y) {
  CBaseObject* parent = object && dc ? object->GetParent() : nullptr;
  auto* text = parent && parent->GetType() == TAG_CWOB ? dynamic_cast<CObjText*>(parent) : nullptr;
  if (!text) return;
  const int saved = dc->SaveDC();
  if (text->ClipToVisiblePart(*dc, x, y, object)) {
    dc_ = dc;
    saved_ = saved;
  } else {
    dc->RestoreDC(saved);
  }
}

TextChildClip::~TextChildClip() {
  if (dc_) dc_->RestoreDC(saved_);
}

void CWndText::ShowTextControl(int show) {
  // While the control is hidden the window paints the words itself, so that
  // a transition's frames carry them.
  controlHeld_ = show ? 0 : 1;
  TextPictureStale();
  if (controlHeld_ && !textPicture_.m_pDC) backgroundStale_ = 1;
  ui::Window* c = ui::Window::FromHandle(params_.control);
  if (c || !object_ || object_->GetTransitionType(true) == 0) {
    // A default-text block's control stays hidden.
    if (c) c->ShowWindow(show && !IsDefaultText() && !blank_ ? SW_SHOW : SW_HIDE);
  } else {
    createHidden_ = 1;
  }
}

void CWndText::ReplaceSelection(const WString& text) {
  TerReplaceSelU(params_.control, TextForControl(text.str()).c_str());
}

void CWndText::ReplaceText(const WString& text, int keepModified) {
  HWND control = params_.control;
  // The page under the block is drawn without it while the text changes.
  excluded_ = 1;
  RecomposeOwnRect();
  wideCopy_ = text;
  // The new text in the old first character's format.
  TerReplaceAllU(control, TextForControl(text.str()).c_str());
  if (!keepModified) TerSetModify(control, 0);
  excluded_ = 0;
  RecomposeOwnRect();
}

// ---- Links ----

void CWndText::StoreLink(const char* code, const char* text) {
  std::string c = code ? code : "";
  if (!c.empty() && c[0] == '"') {
    const size_t last = c.rfind('"');
    c = last > 0 ? c.substr(1, last - 1) : c.substr(1);
  }
  linkCode_ = WString::FromUtf8(c);
  linkText_ = WString::FromUtf8(text ? text : "");
}

void CWndText::OnLinkActivated(const TerLinkNotifyRecord* record) {
  if (record) {
    StoreLink(record->code, record->text);
    linkLine_ = record->line;
    linkColumn_ = record->column;
  } else {
    // Only the insert-hyperlink command sends no record; the link at the
    // caret is taken.
    char text[kTerLinkBufferSize] = {}, code[kTerLinkBufferSize] = {};
    if (!TerGetHypertextFullLink(params_.control, -1, -1, text, code, 1)) return;
    StoreLink(code, text);
  }
  OnHyperlink(0);
}

int CWndText::OnHyperlink(int) {
  CObjText* text = Text();
  const TerLinkCode link = ParseLinkCode(linkCode_.view());
  if (link.kind == TerLinkCode::None || !text) return 1;
  // A code that names no item or reference of the block runs nothing: the
  // previous link's item is not posted again.
  bool found = false;
  if (link.kind == TerLinkCode::Action) {
    if (CActionItem* item = text->FindAction(int32_t(link.id))) {
      g_LinkActionItem = *item;
      found = true;
    }
  } else if (text->FindReference(int32_t(link.id))) {
    g_LinkActionItem = CActionItem();
    g_LinkActionItem.m_nKind = ACTION_GOTO;
    g_LinkActionItem.m_nTarget = TARGET_NEXTREFPAGE;
    found = true;
  }
  ui::Window* view = page_ ? page_->GetMainView() : nullptr;
  if (found && view) {
    auto record = std::make_unique<RunActionRecord>();
    record->thenItem = std::make_unique<CActionItem>(g_LinkActionItem);
    record->source = text;
    PostRunAction(view, std::move(record), page_);
  }
  ClearSelection();
  return 1;
}

void CWndText::FixClipboardLinks(const TerEventInfo& e) {
  if (e.type != TER_EVENT_COMMAND || (e.value != TER_CMD_COPY && e.value != TER_CMD_CUT)) return;
  host::IHost* h = host::Current();
  CObjText* text = Text();
  std::string rtf;
  if (!h || !text || !h->GetClipboard("Rich Text Format", &rtf)) return;
  bool sawReference = false;
  const bool changed = RewriteHyperlinkCodes(
      rtf,
      [&](std::string_view code) -> std::optional<std::string> {
        const TerLinkCode link = ParseLinkCode(Utf8ToUtf16(code));
        if (link.kind != TerLinkCode::Action || code.substr(0, 9) != "##Action ") return std::nullopt;
        const CActionItem* item = text->FindAction(int32_t(link.id));
        if (!item) return std::nullopt;
        const int kind = item->m_nKind;
        if ((kind == ACTION_GOTO || kind == ACTION_SUBMITTEST || kind == ACTION_CANCELTEST) &&
            item->m_nTarget == TARGET_URL)
          return item->m_strTargetString.ToUtf8();
        if (kind == ACTION_MAILTO) return "MailTo:" + item->m_strTargetString.ToUtf8();
        return std::string();
      },
      &sawReference);
  if (changed || sawReference || rtf.find("sscharaux") != std::string::npos) {
    std::vector<host::ClipboardItem> items{{"Rich Text Format", rtf}};
    std::string plain;
    if (h->GetClipboard("text", &plain)) items.push_back({"text", plain});
    h->SetClipboard(items);
  }
}

bool CWndText::OnRemoveLink() {
  linkLine_ = linkColumn_ = -1;
  char text[kTerLinkBufferSize] = {}, code[kTerLinkBufferSize] = {};
  HWND control = params_.control;
  CObjText* object = Text();
  if (!object || !TerGetHypertextFullLink(control, -1, -1, text, code, 1)) return false;
  StoreLink(code, text);
  const TerLinkCode link = ParseLinkCode(linkCode_.view());
  if (link.kind == TerLinkCode::Action) {
    auto& items = object->m_actions;
    auto it = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i->m_nItemId == link.id; });
    if (it != items.end()) items.erase(it);
  } else if (link.kind == TerLinkCode::Reference) {
    auto& refs = object->m_references;
    auto it = std::find_if(refs.begin(), refs.end(), [&](const auto& r) { return r->m_nId == link.id; });
    if (it != refs.end()) refs.erase(it);
  }
  object->SetLastUpdated(0);
  if (TerGetSelection(control)) {
    TerDeleteHypertext(control, -1, -1, 1);
    TerInsertTextU(control, linkText_.c_str(), -1, -1, 1);
  } else {
    TerDeleteBlock(control, 0);
  }
  if (ui::Window* c = ui::Window::FromHandle(control)) c->SetFocus();
  return true;
}

// ---- Input ----

bool CWndText::OnControlEvent(const TerEventInfo& e) {
  switch (e.type) {
    case TER_EVENT_COMMAND: {
      static constexpr UINT keys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_DELETE};
      const UINT command = e.value;
      if (command >= TER_CMD_UP && command <= TER_CMD_DELETE) CWndObject::OnKeyDown(keys[command - TER_CMD_UP], 1, 0);
      return false;
    }
    case TER_EVENT_LBUTTONDOWN:
      // Other blocks of the page lose their selections.
      if (page_)
        for (CWndObject* w : std::vector<CWndObject*>(page_->GetObjectWindows())) {
          auto* other = dynamic_cast<CWndText*>(w);
          if (other && other != this && other->GetObject() && !IsRealPointer(other->GetObject()->m_pRes) &&
              other->HasSelection())
            other->ClearSelection();
        }
      // A choice of a question on the page: the page takes the click, and
      // the control neither selects nor captures.
      return page_ && page_->ClickQuestionItem(this, ControlPoint(e.point));
    case TER_EVENT_LBUTTONUP:
      return page_ && page_->DropQuestionItem(this, ControlPoint(e.point));
    case TER_EVENT_MOUSEMOVE:
      return page_ && page_->DragQuestionItem(this, ControlPoint(e.point));
    case TER_EVENT_SIZE:
      // Not while the control is being made: it does not hold its handle
      // yet and could not be told to forget the pictures freed here.
      if (CObjText* text = Text(); text && IsTerControl(params_.control))
        SetFrameColours(text->m_crBackground, text->m_crBorder, text->m_crOutline, 1);
      return false;
    case TER_EVENT_PAINT:
      if (HasSelection()) {
        // A selection never survives the control's next paint.
        excluded_ = 1;
        RecomposeOwnRect();
        if (ui::Window* c = ui::Window::FromHandle(params_.control)) c->Invalidate(FALSE);
        ClearSelection();
        excluded_ = 0;
        RecomposeOwnRect();
      }
      return false;
    default:
      return false;
  }
}

void CWndText::OnLButtonDown(UINT flags, POINT point) {
  if (Wraps() && page_) {
    // A click over an object the text flows around is that object's.
    POINT pts[2] = {point, POINT{point.x + 1, point.y + 1}};
    if (ui::Window* parent = GetParent()) MapWindowPoints(parent, pts, 2);
    const RECT probe{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    CWndObject* over = page_->FindOverlappingWindow(this, this, probe);
    if (over && over->IsWindowVisible()) {
      over->CWndObject::OnLButtonDown(flags, point);
      return;
    }
  }
  const bool clicks = (triggerMask_ & TriggerBit(TRIGGER_MOUSECLICK)) != 0;
  CWndObject::OnLButtonDown(flags, point);
  if (clicks && !(flags & MK_RBUTTON)) ClearSelectionAfterClick(TRIGGER_MOUSECLICK);
}

POINT CWndText::ControlPoint(POINT inControl) const {
  POINT p = inControl;
  if (ui::Window* control = ui::Window::FromHandle(params_.control)) control->MapWindowPoints(this, &p, 1);
  return p;
}

void CWndText::OnLButtonUp(UINT flags, POINT point) {
  if (page_ && page_->DropQuestionItem(this, point)) return;
  CWndObject::OnLButtonUp(flags, point);
}

void CWndText::OnLButtonDblClk(UINT, POINT) {}

void CWndText::OnMouseMove(UINT flags, POINT point) {
  if (page_ && page_->IsDraggingItem() && page_->DragQuestionItem(this, point)) return;
  CWndObject::OnMouseMove(flags, point);
}

void CWndText::OnKeyDown(UINT key, UINT, UINT) { OnControlEvent({TER_EVENT_CHAR, key}); }

void CWndText::OnSize(UINT type, int cx, int cy) {
  if (type != 0 || !object_ || !page_) return;
  const RECT client = GetRectInParent();
  const RECT wanted = ObjectRect();
  const bool same = client.left == wanted.left && client.top == wanted.top && client.right == wanted.right &&
                    client.bottom == wanted.bottom;
  if (same && !excluded_) return;
  const int i = Text() ? Text()->GetFrameInset() : 0;
  if (ui::Window* c = ui::Window::FromHandle(params_.control)) {
    c->SetWindowPos(static_cast<const ui::Window*>(nullptr), i, i, std::max(cx - 2 * i, 1), std::max(cy - 2 * i, 1),
                    SWP_NOACTIVATE | SWP_NOZORDER);
    c->Invalidate(FALSE);
  }
  UpdateBackground();
  RecomposeOwnRect();
}

void CWndText::OnDestroy() {
  CloseTer(params_.control, 1);
  params_.control = nullptr;
  params_.backgroundDC = nullptr;
  objectPicture_.Free(0);
  FreeTextPicture();
  CWndObject::OnDestroy();
}

// ---- Edit-control messages ----

namespace {

// The control's whole text (and its size in bytes), read by selecting all of
// it; the learner's selection is put back.
std::optional<std::u16string> WholeText(HWND control, long* bytes) {
  int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
  TerGetSelection(control, &l1, &c1, &l2, &c2);
  TerSetSelection(control, 0, -1);
  std::optional<std::u16string> text = TerGetTextSelU(control, bytes);
  SelectTerText(control, l1, c1, l2, c2, 1);
  return text;
}

}  // namespace

WString CWndText::OnGetText() {
  HWND control = params_.control;
  if (!IsTerControl(control)) return WString();
  std::optional<std::u16string> text = WholeText(control, nullptr);
  if (!text) text = TerGetPlainTextU(control);
  return text ? WString(std::move(*text)) : WString();
}

int CWndText::OnGetTextLength() {
  HWND control = params_.control;
  if (!IsTerControl(control)) return 0;
  long bytes = 0;
  WholeText(control, &bytes);
  return int(bytes / 2);
}

void CWndText::OnSetSel(int start, int end) {
  if (!IsTerControl(params_.control)) return;
  if (editing_) SetTerCursorPos(params_.control, end, -1, 1);
  TerSetSelection(params_.control, start, end);
}

void CWndText::OnReplaceSel(const WString& text) {
  if (IsTerControl(params_.control)) ReplaceSelection(text);
}

bool CWndText::OnRefreshFields(bool rebuild) {
  CObjText* text = Text();
  if (!text) return false;
  if (rebuild) {
    SetFrameColours(text->m_crBackground, text->m_crBorder, text->m_crOutline, 1);
  } else if (Wraps()) {
    backgroundStale_ = 1;
    Invalidate(false);
  }
  return Wraps();
}
