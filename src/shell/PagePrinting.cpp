#include "shell/PagePrinting.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "actions/TestResults.h"
#include "model/Plate.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/PrintJob.h"
#include "platform/host/Host.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Styles.h"
#include "runtime/PageRenderer.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "shell/PreviewWnd.h"

namespace {

constexpr int kSheetWidth = 640;
constexpr int kSheetHeight = 830;
constexpr int kFooterFontHeight = -8;
constexpr UINT kNoPagesMessage = 32172;
constexpr UINT kPageLabel = 32397;

bool IsUnitOrFrame(const CBaseObject* entry) {
  return entry->GetType() == TAG_ASSU || entry->GetType() == TAG_FRAM;
}

bool IsNumberedKind(const CBaseObject* entry) {
  const ObjectTypeTag t = entry->GetType();
  return t != TAG_CHAP && t != TAG_SECT && t != TAG_TEST && t != TAG_SURV && t != TAG_TSEC;
}

// The page drawn by the renderer at its own size, then scaled onto the sheet.
void DrawPageOnSheet(DC* dc, const IsotropicMapping& sheet, CWndPage* live, CPlate* page, int width, int height, int x,
                     int y) {
  auto picture = Bitmap::CreateColor(width, height);
  auto memory = DC::CreateMemory();
  if (!picture || !memory) return;
  memory->SelectBitmap(picture);
  RenderPageToDC(memory.get(), live, page, width, height, 0, 0, false, true);
  const RECT at = sheet.Map(RECT{x, y, x + width, y + height});
  dc->SetStretchBltMode(HALFTONE);
  dc->StretchBlt(at.left, at.top, at.Width(), at.Height(), memory.get(), 0, 0, width, height, SRCCOPY);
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
    const WString label = WString::Format(LoadResString(kPageLabel).c_str(), page->m_nNumInTitle);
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

 private:
  std::vector<std::pair<CPlate*, int32_t>> saved_;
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

  // 1. The current page.
  const bool singlePage = live && live->GetMainView() != g_pMainView;
  CPlate* current = live ? live->GetPage() : (g_pMainView ? g_pMainView->GetCurrentPage() : nullptr);
  if (!current) return;

  // 2. The pages.
  std::vector<CBaseObject*> entries;
  if (live) entries.push_back(current);
  else title.GetPageList(title.m_pRoot, &entries, 0, true);
  std::erase(entries, nullptr);
  if (entries.empty()) return;
  NumberingGuard numbering(entries);

  // 3. Numbers.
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
  // 4. A container's first page stands for it.
  if (current->m_nNumInTitle == 0)
    if (CPlate* first = current->FindFirstPage()) current = first;

  // 5 and 6. The dialog.
  if (last <= 0) {
    host::MessageBox(nullptr, LoadResString(kNoPagesMessage), app->m_strAppTitle, MB_OK);
    return;
  }
  host::PrintRequest request;
  request.documentName = title.m_pRoot->m_strName;
  request.minPage = 1;
  request.maxPage = last;
  request.fromPage = current->m_nNumInTitle;
  request.toPage = 65535;
  request.offerPageRange = false;
  ui::Window* owner = live;
  if (!owner && app->g_bFullScreenMode && app->GetMainFrame()) owner = app->GetMainFrame()->GetFullScreenWnd();
  host::PrintChoice choice;
  std::unique_ptr<PrintJob> job = host::ChoosePrinter(ui::HandleOf(owner), request, &choice);
  if (!job) return;

  // 7 and 8.
  const int from = choice.pageRange ? choice.fromPage : request.minPage;
  const int to = choice.pageRange ? choice.toPage : request.maxPage;
  auto logicalFont = Font::Create(u"Times Roman", kFooterFontHeight);
  if (!logicalFont || !job->StartDoc(title.m_pRoot->m_strName)) return;
  int lineHeight = -kFooterFontHeight;
  {
    auto measure = DC::CreateMemory();
    measure->SelectFont(logicalFont);
    TEXTMETRICW metrics{};
    if (measure->GetTextMetrics(&metrics)) lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
  }

  // 9. Wait cursor, zoom 100.
  const HCURSOR oldCursor = ui::SetCursor(ui::Cursor::Standard(IDC_WAIT));
  const int zoom = g_pMainView ? g_pMainView->GetZoomPercent() : 100;
  if (g_pMainView) g_pMainView->SetZoomPercent(100);

  // 10. One sheet per page.
  const SIZE device = job->PageSize();
  for (CBaseObject* e : entries) {
    auto* page = dynamic_cast<CPlate*>(e);
    if (!page || page->FindFirstPage() != page) continue;
    const int number = page->m_nNumInTitle;
    const bool results = page->GetType() == TAG_TRST;
    if (!((number >= from && number <= to) || (!choice.pageRange && results))) continue;
    int32_t w = 0, h = 0;
    page->GetPageSize(&w, &h);
    if (w <= 0 || h <= 0) continue;
    const int blockWidth = w, blockHeight = h;
    int windowWidth = kSheetWidth, windowHeight = kSheetHeight;
    int x = 0, y = 0;
    if (blockWidth > kSheetWidth || blockHeight > kSheetHeight) {
      const int s = std::max(1, std::min(83000 / blockHeight, 64000 / blockWidth));
      windowWidth = 64000 / s;
      windowHeight = 83000 / s;
      x += windowWidth / 2 - blockWidth / 2;
      y += windowHeight / 2 - blockHeight / 2;
    } else {
      x += kSheetWidth / 2 - blockWidth / 2;
      y += kSheetHeight / 2 - blockHeight / 2;
    }
    DC* dc = job->StartPage();
    if (!dc) break;
    DrawPageOnSheet(dc, IsotropicMapping(windowWidth, windowHeight, device), live, page, w, h, x, y);
    DrawFooter(dc, device, job->IsPortrait(), page, lineHeight);
    job->EndPage();
  }

  // 11.
  if (g_pMainView) g_pMainView->SetZoomPercent(zoom);
  job->EndDoc();
  ui::SetCursor(oldCursor);
}
