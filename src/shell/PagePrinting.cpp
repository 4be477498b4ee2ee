#include "shell/PagePrinting.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "actions/TestResults.h"
#include "common/StringIds.h"
#include "model/Plate.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/PrintJob.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Host.h"
#include "platform/ui/Styles.h"
#include "platform/ui/SystemMetrics.h"
#include "runtime/PageRenderer.h"
#include "runtime/WndPage.h"
#include "runtime/WndTitle.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "shell/PreviewWnd.h"

namespace {

constexpr int kSheetWidth = 640;
constexpr int kSheetHeight = 830;
constexpr int kFooterFontHeight = -8;

bool IsUnitOrFrame(const CBaseObject* entry) { return entry->GetType() == TAG_ASSU || entry->GetType() == TAG_FRAM; }

bool IsNumberedKind(const CBaseObject* entry) {
  const ObjectTypeTag t = entry->GetType();
  return t != TAG_CHAP && t != TAG_SECT && t != TAG_TEST && t != TAG_SURV && t != TAG_TSEC;
}

bool Has(const CPlate* frame, uint32_t sides) { return (frame->m_nFrameSides & sides) == sides; }

SIZE PageSizeOf(CPlate* plate) {
  int32_t w = 0, h = 0;
  plate->GetPageSize(&w, &h);
  return SIZE{w, h};
}

CPlate* NearestFrame(const CBaseObject* object) {
  for (CBaseObject* p = object->GetParent(); p; p = p->GetParent())
    if (p->GetType() == TAG_FRAM) return static_cast<CPlate*>(p);
  return nullptr;
}

// A page of another frame, printed around each page of the content frame.
struct SidePage {
  CPlate* page = nullptr;
  CPlate* frame = nullptr;
  CWndPage* window = nullptr;
};

// The frames of a framed title as printing lays them out: the content
// frame's pages with the pages that the other frames show now around them,
// all in one block.
struct PrintedFrames {
  const FrameStyleLayout* layout = nullptr;
  CPlate* content = nullptr;
  CWndPage* contentWindow = nullptr;
  std::vector<SidePage> sides;
  int sideWidth = 0;   // of the frames left or right of the content frame
  int sideHeight = 0;  // of the frames above or below it
  int contentX = 0;    // the content frame's offsets in the block, before the border
  int contentY = 0;
  int border = 0;   // the bars' width
  int borderX = 0;  // the border across the block where frames stand side by side
  int borderY = 0;  // and where they stand one above the other
};

// The content frame by the layout; false when the title names none.
bool FindContentFrame(CPlate* root, const FrameStyleLayout& layout, PrintedFrames* out) {
  for (CBaseObject* child : root->GetChildren())
    if (child->GetType() == TAG_FRAM && Has(static_cast<CPlate*>(child), layout.contentSides)) {
      out->content = static_cast<CPlate*>(child);
      return true;
    }
  return false;
}

// Whether the layout has side frames both beside and above or below the
// content frame (which then sits in the bottom right corner).
bool HasCornerContent(const FrameStyleLayout& layout) {
  return layout.sideWidthSides != 0 && layout.sideHeightSides != 0;
}

// Reads the frame set of the main view: the content frame, its pane, the
// side extents and the pages the other frames show. False when nothing can
// be printed (no content frame, or no pane shows a page of it).
bool ReadFrames(CPlate* root, CWndTitle* frameSet, PrintedFrames* out) {
  out->layout = FrameStyleLayoutOf(root->m_nFrameStyle);
  if (!out->layout || !FindContentFrame(root, *out->layout, out)) return false;
  const FrameStyleLayout& layout = *out->layout;
  const bool corner = HasCornerContent(layout);
  for (CBaseObject* child : root->GetChildren()) {
    if (child->GetType() != TAG_FRAM || child == out->content) continue;
    auto* frame = static_cast<CPlate*>(child);
    const SIZE size = PageSizeOf(frame);
    if (layout.sideWidthSides && Has(frame, layout.sideWidthSides)) {
      out->sideWidth = corner ? std::max<int>(out->sideWidth, size.cx) : size.cx;
      if (layout.sideWidthSides == FRAMESIDE_LEFT) out->contentX = out->sideWidth;
    }
    if (layout.sideHeightSides && Has(frame, layout.sideHeightSides)) {
      out->sideHeight = corner ? std::max<int>(out->sideHeight, size.cy) : size.cy;
      if (layout.sideHeightSides == FRAMESIDE_TOP) out->contentY = out->sideHeight;
    }
    CWndPage* pane = frameSet->PaneOfFrame(frame);
    if (pane && pane->GetPage()) out->sides.push_back(SidePage{pane->GetPage(), frame, pane});
  }
  out->contentWindow = frameSet->PaneOfFrame(out->content);
  CPlate* shown = out->contentWindow ? out->contentWindow->GetPage() : nullptr;
  if (!shown || NearestFrame(shown) != out->content) return false;
  if (root->m_bThickFrame) {
    out->border = ui::GetSystemMetrics(SM_CXDLGFRAME);
    if (layout.sideWidthSides) out->borderX = out->border;
    if (layout.sideHeightSides) out->borderY = out->border;
  }
  return true;
}

// Where a side page goes in the block. Pages right of or below the content
// frame's edge sit behind the border, as the content page does.
POINT SidePosition(const PrintedFrames& f, const SidePage& side, SIZE content) {
  const FrameStyleLayout& layout = *f.layout;
  POINT at{0, 0};
  if (HasCornerContent(layout)) {
    if (!Has(side.frame, FRAMESIDE_LEFT) && Has(side.frame, FRAMESIDE_RIGHT)) at.x = f.contentX + f.borderX;
    if (!Has(side.frame, FRAMESIDE_TOP) && Has(side.frame, FRAMESIDE_BOTTOM)) at.y = f.contentY + f.borderY;
    return at;
  }
  if (layout.sideWidthSides == FRAMESIDE_RIGHT) at.x = content.cx + f.borderX;
  if (layout.sideHeightSides == FRAMESIDE_BOTTOM) at.y = content.cy + f.borderY;
  return at;
}

// The bars between the frames, in the gaps the border leaves: a full-height
// bar right of the left column and a full-width one below the top row;
// where a banner spans the block, the other bar starts below or beside it.
void DrawSeparators(DC* dc, const PrintedFrames& f, SIZE block, SIZE content) {
  if (f.border <= 0) return;
  const FrameStyleLayout& layout = *f.layout;
  // The bars stand where the side frames end, before or after the content.
  const int x = layout.sideWidthSides == FRAMESIDE_LEFT    ? f.contentX
                : layout.sideWidthSides == FRAMESIDE_RIGHT ? int(content.cx)
                                                           : 0;
  const int y = layout.sideHeightSides == FRAMESIDE_TOP      ? f.contentY
                : layout.sideHeightSides == FRAMESIDE_BOTTOM ? int(content.cy)
                                                             : 0;
  if (layout.nests && layout.containerRow > 0 && x > 0 && y > 0) {
    // Banner on top: the bar between left and right runs below it.
    DrawFrameSeparators(dc, block.cx, block.cy, f.border, 0, y);
    const POINT old = dc->SetViewportOrg(0, y + f.border);
    DrawFrameSeparators(dc, block.cx, block.cy - y - f.border, f.border, x, 0);
    dc->SetViewportOrg(old.x, old.y);
  } else if (layout.nests && layout.containerColumn > 0 && x > 0 && y > 0) {
    // Left frame down the side: the bar between top and right runs beside it.
    DrawFrameSeparators(dc, block.cx, block.cy, f.border, x, 0);
    const POINT old = dc->SetViewportOrg(x + f.border, 0);
    DrawFrameSeparators(dc, block.cx - x - f.border, block.cy, f.border, 0, y);
    dc->SetViewportOrg(old.x, old.y);
  } else {
    DrawFrameSeparators(dc, block.cx, block.cy, f.border, x, y);
  }
}

// The window that shows `page` now, whose objects' state the printout
// follows; none when no window shows it (the page is drawn as it rests).
CWndPage* WindowShowing(CPlate* page, std::initializer_list<CWndPage*> windows) {
  for (CWndPage* w : windows)
    if (w && w->GetPage() == page) return w;
  return nullptr;
}

void DrawFooter(DC* dc, SIZE device, bool portrait, CPlate* page, int lineHeight) {
  const int sheetWidth = portrait ? kSheetWidth : kSheetHeight;
  const int sheetHeight = portrait ? kSheetHeight : kSheetWidth;
  const IsotropicMapping sheet(sheetWidth, sheetHeight, device);
  auto font = Font::Create(u"Times Roman", sheet.Map(kFooterFontHeight));
  if (!font) return;
  auto old = dc->SelectFont(font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  const int t = sheetHeight - lineHeight;
  auto pen = Pen::Create(PS_SOLID, std::max(1, sheet.Map(1)), RGB(0, 0, 0));
  auto oldPen = dc->SelectPen(pen);
  dc->MoveTo(sheet.Map(10), sheet.Map(t - 1));
  dc->LineTo(sheet.Map(sheetWidth - 10), sheet.Map(t - 1));
  dc->SelectPen(oldPen);
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  dc->TextOut(sheet.Map(10), sheet.Map(t), page->m_strName.view());
  if (page->m_nNumInTitle != 0) {
    const WString label = WString::Format(LoadResString(IDS_PAGE_LABEL).c_str(), page->m_nNumInTitle);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->TextOut(sheet.Map(sheetWidth - 10), sheet.Map(t), label.view());
    dc->SetTextAlign(TA_LEFT | TA_TOP);
  }
  dc->SelectFont(old);
}

// Page numbers as printing counts them, put back when the job ends.
class NumberingGuard {
 public:
  explicit NumberingGuard(const std::vector<CBaseObject*>& entries) {
    for (CBaseObject* e : entries)
      if (auto* p = dynamic_cast<CPlate*>(e)) saved_.emplace_back(p, p->m_nNumInTitle);
  }
  ~NumberingGuard() {
    for (auto& [page, number] : saved_) page->m_nNumInTitle = number;
  }
  NumberingGuard(const NumberingGuard&) = delete;
  NumberingGuard& operator=(const NumberingGuard&) = delete;

 private:
  std::vector<std::pair<CPlate*, int32_t>> saved_;
};

// The wait cursor and the main view's zoom of 100 while the job runs.
class PrintingState {
 public:
  PrintingState() : cursor_(ui::SetCursor(ui::Cursor::Standard(IDC_WAIT))) {
    if (g_pMainView) {
      zoom_ = g_pMainView->GetZoomPercent();
      g_pMainView->SetZoomPercent(100);
    }
  }
  ~PrintingState() {
    if (g_pMainView) g_pMainView->SetZoomPercent(zoom_);
    ui::SetCursor(cursor_);
  }
  PrintingState(const PrintingState&) = delete;
  PrintingState& operator=(const PrintingState&) = delete;

 private:
  HCURSOR cursor_;
  int zoom_ = 100;
};

}  // namespace

void DrawFrameSeparators(DC* dc, int width, int height, int barWidth, int x, int y) {
  if (!dc || (barWidth <= 0 && x <= 0 && y <= 0)) return;
  if (x > 0) dc->FillSolidRect(RECT{x, 0, x + barWidth, height}, RGB(0, 0, 0));
  if (y > 0) dc->FillSolidRect(RECT{0, y, width, y + barWidth}, RGB(0, 0, 0));
}

void PrintPages(CWndPage* live) {
  CApp* app = CApp::Get();
  if (!app || !app->g_TitleData.m_pRoot) return;
  CTitleData& title = app->g_TitleData;
  CPlate* root = title.m_pRoot;

  // The current page, and the frames around it: what the main view shows
  // is its frame set or its page window.
  const bool singlePage = live && live->GetMainView() != g_pMainView;
  ui::Window* content = g_pMainView ? g_pMainView->GetContentWindow() : nullptr;
  auto* frameSet = dynamic_cast<CWndTitle*>(content);
  const bool framed = !singlePage && FrameStyleLayoutOf(root->m_nFrameStyle) && frameSet;
  PrintedFrames frames;
  CPlate* current = nullptr;
  if (framed) {
    if (!ReadFrames(root, frameSet, &frames)) return;
    current = frames.contentWindow->GetPage();
  } else if (live) {
    current = live->GetPage();
  } else if (auto* shown = dynamic_cast<CWndPage*>(content)) {
    current = shown->GetPage();
  }
  if (!current) return;

  // The pages to print: the live window's page alone, else the title's (or
  // the framed content's) page list.
  std::vector<CBaseObject*> entries;
  if (live) entries.push_back(current);
  else title.GetPageList(framed ? frames.content : root, &entries, 0, true);
  std::erase(entries, nullptr);
  if (entries.empty()) return;
  // The print numbering lasts as long as the job: the title keeps its own.
  NumberingGuard numbering(entries);

  // The job's page numbers: a list that begins with a unit or a frame is
  // numbered afresh, without its containers' further pages; `last` is the
  // highest number, which the dialog offers.
  int last = 0;
  if (!singlePage && IsUnitOrFrame(entries.front())) {
    int d = 1;
    std::vector<CBaseObject*> kept;
    for (CBaseObject* e : entries) {
      auto* plate = dynamic_cast<CPlate*>(e);
      if (!plate) continue;
      if (IsUnitOrFrame(e) && plate->FindFirstPage() != plate) continue;
      if (IsNumberedKind(e)) {
        plate->m_nNumInTitle = d;
        last = d++;
      }
      kept.push_back(e);
    }
    entries = std::move(kept);
  }
  if (last == 0) {
    for (CBaseObject* e : entries) {
      auto* plate = dynamic_cast<CPlate*>(e);
      if (!plate) continue;
      if (e->GetType() == TAG_TRST) ++last;
      last = std::max<int>(last, plate->m_nNumInTitle);
    }
  }
  // A container's first page stands for it.
  if (current->m_nNumInTitle == 0)
    if (CPlate* first = current->FindFirstPage()) current = first;

  // The dialog: a range of pages may be chosen when the whole title prints.
  const auto nothingToPrint = [&] {
    host::MessageBox(nullptr, LoadResString(IDS_NO_PAGES_TO_PRINT), app->m_strAppTitle, MB_OK);
  };
  if (last <= 0) {
    nothingToPrint();
    return;
  }
  host::PrintRequest request;
  request.documentName = root->m_strName;
  request.minPage = 1;
  request.maxPage = last;
  request.fromPage = current->m_nNumInTitle;
  request.toPage = 65535;
  request.offerPageRange = live == nullptr;
  request.onePage = live != nullptr;
  ui::Window* owner = live;
  if (!owner && app->g_bFullScreenMode && app->GetMainFrame()) owner = app->GetMainFrame()->GetFullScreenWnd();
  host::PrintChoice choice;
  std::unique_ptr<PrintJob> job = host::ChoosePrinter(ui::HandleOf(owner), request, &choice);
  if (!job) return;

  // The range chosen, and the footer's font and line height.
  const bool ranged = choice.pageRange;
  const int from = ranged ? choice.fromPage : request.minPage;
  const int to = ranged ? choice.toPage : request.maxPage;
  // The pages that print, by their numbers; a choice that leaves no sheet
  // prints nothing and says so.
  const auto prints = [&](CPlate* page) {
    if (!page || page->FindFirstPage() != page) return false;
    const int number = page->m_nNumInTitle;
    if (!((number >= from && number <= to) || (!ranged && page->GetType() == TAG_TRST))) return false;
    const SIZE content = PageSizeOf(page);
    return content.cx > 0 && content.cy > 0;
  };
  std::vector<int> numbers;
  for (CBaseObject* e : entries)
    if (auto* page = dynamic_cast<CPlate*>(e); prints(page)) numbers.push_back(std::max(0, page->m_nNumInTitle));
  if (job->Layout().Sheets(numbers) == 0) {
    nothingToPrint();
    return;
  }
  auto logicalFont = Font::Create(u"Times Roman", kFooterFontHeight);
  if (!logicalFont || !job->StartDoc(root->m_strName)) return;
  int lineHeight = -kFooterFontHeight;
  {
    auto measure = DC::CreateMemory();
    measure->SelectFont(logicalFont);
    TEXTMETRICW metrics{};
    if (measure->GetTextMetrics(&metrics)) lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
  }

  // Wait cursor, zoom 100, until the job ends.
  const PrintingState printing;

  // One sheet per page: the page (with the frames around it) as one
  // block, centred on the sheet, scaled down to fit when it is larger.
  const SIZE device = job->PageSize();
  CWndPage* active = g_pMainView ? g_pMainView->GetActivePageWindow() : nullptr;
  for (CBaseObject* e : entries) {
    auto* page = dynamic_cast<CPlate*>(e);
    if (!prints(page)) continue;
    const int number = page->m_nNumInTitle;
    const SIZE content = PageSizeOf(page);
    const SIZE block{frames.borderX + content.cx + frames.sideWidth, frames.borderY + content.cy + frames.sideHeight};
    if (block.cx > Bitmap::kMaxSide || block.cy > Bitmap::kMaxSide) continue;
    int windowWidth = kSheetWidth, windowHeight = kSheetHeight;
    if (block.cx > kSheetWidth || block.cy > kSheetHeight) {
      const int s = std::max(1, std::min(83000 / block.cy, 64000 / block.cx));
      windowWidth = 64000 / s;
      windowHeight = 83000 / s;
    }
    const int left = windowWidth / 2 - block.cx / 2, top = windowHeight / 2 - block.cy / 2;

    auto picture = Bitmap::CreateColor(block.cx, block.cy);
    auto memory = DC::CreateMemory();
    if (!picture || !memory) continue;
    memory->SelectBitmap(picture);
    memory->FillSolidRect(RECT{0, 0, block.cx, block.cy}, RGB(255, 255, 255));
    const int x = frames.contentX + (frames.contentX > 0 ? frames.borderX : 0);
    const int y = frames.contentY + (frames.contentY > 0 ? frames.borderY : 0);
    RenderPageToDC(memory.get(), WindowShowing(page, {live, frames.contentWindow, active}), page, content.cx,
                   content.cy, x, y, false, true);
    for (const SidePage& side : frames.sides) {
      if (!NearestFrame(side.page)) continue;
      const SIZE size = PageSizeOf(side.page);
      const POINT at = SidePosition(frames, side, content);
      RenderPageToDC(memory.get(), side.window, side.page, size.cx, size.cy, at.x, at.y, false, true);
    }
    if (framed) DrawSeparators(memory.get(), frames, block, content);

    // The page's number in the title: the dialog's page ranges choose by it.
    DC* dc = job->StartPage(std::max(0, number));
    if (!dc) break;
    const RECT at =
        IsotropicMapping(windowWidth, windowHeight, device).Map(RECT{left, top, left + block.cx, top + block.cy});
    dc->SetStretchBltMode(HALFTONE);
    dc->StretchBlt(at.left, at.top, at.Width(), at.Height(), memory.get(), 0, 0, block.cx, block.cy, SRCCOPY);
    DrawFooter(dc, device, job->IsPortrait(), page, lineHeight);
    // A printer that fails takes no more pages.
    if (!job->EndPage()) break;
  }

  job->EndDoc();
}
