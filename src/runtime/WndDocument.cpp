/*
 * Shows documents and reference lists as read-only text in an editor control that fills the
 * object's window. CWndTextView owns the control and replaces it on each fill; the document and
 * list classes supply the text, font and colours and pass them to MakeControl. Zoom is applied to
 * the font sizes before the control is made. Painting on a page goes through PrintControl, with a
 * hidden temporary window when the object has none of its own.
 */
#include "runtime/WndDocument.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>

#include "model/Plate.h"
#include "model/Res.h"
#include "model/ResourceData.h"
#include "model/TitleData.h"
#include "objects/CWObject.h"
#include "objects/ObjReferenceList.h"
#include "platform/richtext/TerKit.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"
#include "platform/text/ByteOrder.h"
#include "platform/text/Codec.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndPage.h"

namespace {

constexpr uint64_t kMaxDocumentBytes = 64u << 20;
constexpr int kDefaultWidth = 300;
constexpr int kDefaultHeight = 150;

// The font and text colour of a page (Arial 10, black without one).
void PageFont(CPlate* plate, std::string& face, int& points, COLORREF& colour) {
  face = "Arial";
  points = 10;
  colour = RGB(0, 0, 0);
  LOGFONTW font{};
  COLORREF text = 0;
  if (plate && plate->GetFont(&font, &text)) {
    if (font.lfFaceName[0]) face = Utf16ToUtf8(font.lfFaceName);
    // The font height is in pixels at 96 per inch and may be negative: -16 becomes 12 points. The
    // lower limit of 1 covers a height of 0.
    points = std::max(1, std::abs(MulDiv(font.lfHeight, 72, 96)));
    colour = text;
  }
}

// An object without a usable place gets one of 300 by 150.
void PlaceIfUnset(CWndObject* w, CWndPage* page, CCWObject* object) {
  if (object->m_nX != -1 && object->m_nWidth != -1) return;
  RECT r;
  CPlate* plate = page->GetPage();
  // Without a position the object is centred. If only the width is missing, it keeps its left and
  // top and takes the default size.
  const bool centred = object->m_nX == -1;
  w->PlaceDefaultRect(kDefaultWidth, kDefaultHeight, &r, centred, centred ? 0 : object->GetLeft(plate),
                      centred ? 0 : object->GetTop(plate));
  object->SetRect(r, plate);
}

}  // namespace

bool IsRtfDocument(const CRes* resource) {
  if (!IsValidResource(resource)) return false;
  const WString& path = resource->m_strFullPath.IsEmpty() ? resource->m_strRelativeLink : resource->m_strFullPath;
  return path.GetLength() >= 4 && path.Right(4).EqualsNoCase(u".rtf");
}

std::string ScaleRtfFontSizes(const std::string& rtf, int zoom) {
  if (zoom == 100) return rtf;
  std::string out;
  out.reserve(rtf.size());
  for (size_t i = 0; i < rtf.size();) {
    // A digit must follow, so a font family word such as \fswiss passes through unchanged. At zoom
    // 150, \fs24 becomes \fs36; fractions are cut off, so \fs21 at 50 gives \fs10.
    if (rtf.compare(i, 3, "\\fs") == 0 && i + 3 < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i + 3]))) {
      size_t j = i + 3;
      int64_t n = 0;
      // At most nine digits are taken in and the rest are skipped, which keeps the multiplication
      // by the zoom within 64 bits.
      while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j])) && n < 100000000)
        n = n * 10 + (rtf[j++] - '0');
      while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
      out += "\\fs" + std::to_string(n * zoom / 100);
      i = j;
    } else {
      out += rtf[i++];
    }
  }
  return out;
}

// An empty document counts as a failure, and bytes is left empty whenever the result is false.
bool ReadDocumentBytes(CRes* resource, std::string& bytes) {
  bytes.clear();
  if (!IsValidResource(resource)) return false;
  if (resource->IsPackaged()) {
    std::vector<uint8_t> data;
    if (!ReadResourceData(resource, data) || data.empty() || data.size() > kMaxDocumentBytes) return false;
    bytes.assign(data.begin(), data.end());
    return true;
  }
  const NativePath path = ResolvePath(resource->m_strFullPath.view());
  if (!path.ok) return false;
  if (!ReadRegularFile(path.path, &bytes, kMaxDocumentBytes)) bytes.clear();
  return !bytes.empty();
}

WString DocumentText(const std::string& bytes) {
  // The bytes FF FE mark little-endian UTF-16, read two at a time, so FF FE 41 00 gives "A" and an
  // odd last byte is dropped. Anything else is taken as UTF-8.
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) text.push_back(char16_t(LoadLe16(&bytes[i])));
    return WString(text);
  }
  return WString::FromUtf8(bytes);
}

// ---- The text view ----

CWndTextView::~CWndTextView() { DestroyControl(); }

void CWndTextView::DestroyControl() {
  // The pointer is cleared after closing, so the derived destructors, the base destructor and
  // MakeControl can each call this without closing a control twice.
  if (control_) CloseTer(control_);
  control_ = nullptr;
}

bool CWndTextView::MakeControl(const std::string* rtf, const WString* plain, const std::string& face, int points,
                               COLORREF text, COLORREF background) {
  DestroyControl();
  RECT client{};
  GetClientRect(&client);
  TerCreateParams p;
  p.x = 0;
  p.y = 0;
  p.width = std::max<int>(client.Width(), 1);
  p.height = std::max<int>(client.Height(), 1);
  p.limit = 100000;
  p.readOnly = 1;
  // Framed, with a vertical bar also while the text fits, as a read-only
  // multi-line edit box.
  p.scrollBars = 2;
  p.parent = GetSafeHwnd();
  p.style = WS_CHILD | WS_BORDER;
  p.fontFace = face;
  p.pointSize = points;
  p.textColor = text;
  p.backgroundColor = background;
  // The defaults that the text blocks set for themselves do not apply here.
  TerSetFlags7(nullptr, 0, TER_FLAG7_BACKGROUND_DC | TER_FLAG7_CLICK_TO_PARENT | TER_FLAG7_HAND_CURSOR);
  if (!CreateTerWindow(&p)) return false;
  control_ = p.control;
  if (rtf) {
    // The control takes the length as an int, so a longer buffer is cut at the largest value that
    // fits.
    SetTerBuffer(control_, rtf->data(), int(std::min<size_t>(rtf->size(), INT32_MAX)), nullptr, 0);
  } else if (plain) {
    // The default font is set before the text goes in, so that the text takes it. Filling the view
    // is not an edit, so the modified flag is reset at the end.
    SetTerDefaultFont(control_, face.c_str(), points, 0, 0, text, 1);
    TerInsertTextU(control_, plain->c_str(), 0, -1, 1);
    TerSetModify(control_, 0);
  }
  if (ui::Window* c = ui::Window::FromHandle(control_)) c->ShowWindow(SW_SHOW);
  return true;
}

void CWndTextView::Draw(DC* dc, int x, int y, int flag) {
  if (!dc || !MayDraw(flag)) return;
  RECT client{};
  if (IsWindow()) GetClientRect(&client);
  PrintControl(dc, x, y, client.right, client.bottom);
}

void CWndTextView::PrintControl(DC* dc, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  // The area is painted white first, so it is not left undefined if there is no control or the
  // bitmap cannot be made.
  dc->PatBlt(x, y, w, h, WHITENESS);
  ui::Window* control = control_ ? ui::Window::FromHandle(control_) : nullptr;
  if (!control || w > kMaxWindowSide || h > kMaxWindowSide) return;
  CBmp picture;
  if (!picture.Create(w, h) || !picture.m_pDC) return;
  picture.m_pDC->PatBlt(0, 0, w, h, WHITENESS);
  // The control prints at the origin of a bitmap of its own, which is then copied to (x, y).
  control->Print(picture.m_pDC.get(), PRF_NONCLIENT | PRF_CLIENT);
  dc->BitBlt(x, y, w, h, picture.m_pDC.get(), 0, 0, SRCCOPY);
}

void CWndTextView::DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  if (!dc || !object) return;
  const int w = object->GetWidth(), h = object->GetHeight();
  if (w <= 0 || h <= 0 || w > kMaxWindowSide || h > kMaxWindowSide) return;
  CBmp picture;
  if (!picture.Create(w, h) || !picture.m_pDC) return;
  picture.m_pDC->PatBlt(0, 0, w, h, WHITENESS);
  // An open window draws its present contents. Otherwise a temporary view is filled from the
  // object; if that fails, the white box is still drawn.
  if (CWndObject* window = page ? page->FindObjectWindow(object) : nullptr) {
    window->Draw(picture.m_pDC.get(), 0, 0, 0);
  } else {
    // A hidden stand-in holds the control while it prints.
    std::unique_ptr<CWndTextView> temporary;
    if (object->m_nContentKind == CONTENT_DOCUMENT) temporary = std::make_unique<CWndDocument>();
    else if (object->m_nContentKind == CONTENT_REFERENCELIST) temporary = std::make_unique<CWndReferenceList>();
    else return;
    // Fill reads the object from here. The page is not set on the temporary view, so the plate is
    // passed as an argument.
    temporary->object_ = object;
    if (temporary->CreateEx(0, u"", u"", WS_POPUP, RECT{0, 0, w, h}, nullptr, 0) && temporary->Fill(plate))
      temporary->PrintControl(picture.m_pDC.get(), 0, 0, w, h);
  }
  picture.Draw(dc, WrapAdd(x, object->GetLeft(plate)), WrapAdd(y, object->GetTop(plate)));
}

void CWndTextView::OnPaint() {
  // The control paints itself. This pair only marks the window as painted; without it the paint
  // message would keep coming back.
  PAINTSTRUCT ps;
  BeginPaint(&ps);
  EndPaint(&ps);
}

void CWndTextView::OnSize(UINT type, int cx, int cy) {
  // Type 0 is SIZE_RESTORED; the control is then stretched to fill the new client area.
  if (type == 0 && control_)
    if (ui::Window* c = ui::Window::FromHandle(control_))
      c->SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  CWndObject::OnSize(type, cx, cy);
}

// ---- Documents ----

CWndDocument::~CWndDocument() {
  // The control is a child of this window and would be destroyed along with it, so it is closed
  // first, while its handle is still valid.
  DestroyControl();
  DestroyWindow();
}

int CWndDocument::CreateForObject(CWndPage* page, CCWObject* object) {
  if (!page || !object) return 0;
  page_ = page;
  object_ = object;
  PlaceIfUnset(this, page, object);
  if (!CreateObjectWnd(page, object)) return 0;
  // An unreadable document does not stop creation; Load then shows an empty view.
  Load(object->m_pRes);
  return 1;
}

bool CWndDocument::Fill(CPlate* plate) { return Load(object_ ? object_->m_pRes : nullptr, plate); }

bool CWndDocument::Load(CRes* resource, CPlate* plate) {
  std::string face;
  int points = 10;
  COLORREF colour = 0;
  // A plate passed in comes before the page's own, and without either the default font applies.
  PageFont(plate ? plate : page_ ? page_->GetPage() : nullptr, face, points, colour);
  const int zoom = page_ ? page_->GetZoomPercent() : 100;
  std::string bytes;
  const bool read = ReadDocumentBytes(resource, bytes);
  if (read && IsRtfDocument(resource)) {
    // RTF carries its own sizes, so the zoom is written into the text. Plain text is zoomed
    // through the point size below: 10 points at 150 gives 15.
    const std::string rtf = ScaleRtfFontSizes(bytes, zoom);
    return MakeControl(&rtf, nullptr, face, points, colour, RGB(255, 255, 255));
  }
  const WString text = read ? DocumentText(bytes) : WString();
  return MakeControl(nullptr, &text, face, std::max(1, points * zoom / 100), colour, RGB(255, 255, 255));
}

int CWndDocument::Show() {
  CWndObject::Show();
  if (object_ && !IsValidResource(object_->m_pRes)) Invalidate(FALSE);
  return 1;
}

void CWndDocument::ChangeContents(CRes* resource) {
  if (!IsValidResource(resource) || resource->m_nType != RESTYPE_DOCUMENT) return;
  Load(resource);
  if (page_) {
    const RECT r = GetRectInParent();
    page_->RedrawPage(&r);
  }
}

// ---- Reference lists ----

CWndReferenceList::~CWndReferenceList() {
  DestroyControl();
  DestroyWindow();
}

int CWndReferenceList::CreateForObject(CWndPage* page, CCWObject* object) {
  if (!page || !object) return 0;
  page_ = page;
  object_ = object;
  PlaceIfUnset(this, page, object);
  if (!CreateObjectWnd(page, object)) return 0;
  // Unlike a document, a list that cannot be filled makes creation fail.
  return Fill(page->GetPage()) ? 1 : 0;
}

bool CWndReferenceList::Fill(CPlate* plate) {
  auto* list = dynamic_cast<CObjReferenceList*>(object_);
  if (!list || !plate) return false;
  WString text;
  CTitleData* title = list->m_pIndexTitle;
  if (title) BuildReferenceListText(title, list, text, plate);
  std::string face;
  int points = 10;
  COLORREF colour = 0;
  // A height of -1 means the list has no font of its own. The page's text colour is then used too,
  // in place of m_crText.
  if (list->m_font.lfHeight == -1) {
    PageFont(plate, face, points, colour);
  } else {
    face = list->m_font.lfFaceName[0] ? Utf16ToUtf8(list->m_font.lfFaceName) : std::string("Arial");
    points = std::max(1, std::abs(MulDiv(list->m_font.lfHeight, 72, 96)));
    colour = list->m_crText;
  }
  const int zoom = page_ ? page_->GetZoomPercent() : 100;
  const COLORREF background = list->m_crBackground == COLORREF(-1) ? RGB(255, 255, 255) : list->m_crBackground;
  return MakeControl(nullptr, &text, face, std::max(1, points * zoom / 100), colour, background);
}

void CWndReferenceList::RefreshList() {
  // The list is rebuilt first, so the page redraw that follows shows the new text.
  if (page_) Fill(page_->GetPage());
  if (page_ && page_->IsWindow()) {
    page_->RedrawPage(nullptr);
    page_->Invalidate(FALSE);
    Invalidate(FALSE);
  }
}
