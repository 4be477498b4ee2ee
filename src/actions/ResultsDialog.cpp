/*
 * Shows a results text in a read-only box, scrolled to its end, and prints it on request. Printing
 * takes the lines as the box has wrapped them, so the width of the box decides the line breaks on
 * paper. OnPrint gets the lines from PrintLines, lets PaginateLines spread them over pages and
 * draws them in the units of a fixed sheet that is scaled to the printer's page.
 */
#include "actions/ResultsDialog.h"

#include <algorithm>

#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "model/AppCommon.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/PrintJob.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Host.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowClass.h"

namespace {

ui::DialogTemplate ResultsTemplate() {
  ui::DialogTemplate d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 282;
  d.cy = 234;
  d.caption = u"Results";
  // The box has no ES_AUTOHSCROLL, so long lines wrap; PrintLines builds on that.
  d.items = {
      {ui::kEditClass, u"", IDC_RESULTS_TEXT, 7, 7, 268, 193,
       ES_MULTILINE | ES_READONLY | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
      {ui::kButtonClass, u"&OK", IDOK, 85, 213, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
      {ui::kButtonClass, u"&Print", IDC_RESULTS_PRINT, 146, 213, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
  };
  return d;
}

// The title's own wording wins; the fallback serves when there is no application object or the
// message is empty.
WString ResultsTitleMessage(UINT id, const char16_t* fallback) {
  WString text;
  if (CAppCommon* app = CAppCommon::Instance()) app->GetTitleMessage(id, text, false);
  return text.IsEmpty() ? WString(fallback) : text;
}

}  // namespace

// A null caption keeps the template's "Results", while an empty one blanks the title bar.
CResultsDialog::CResultsDialog(const WString& results, const WString* caption, ui::Window* parent)
    : ui::Dialog(ResultsTemplate(), parent),
      m_strResults(results),
      m_strCaption(caption ? *caption : WString()),
      m_bHasCaption(caption != nullptr),
      m_pParent(parent) {}

bool CResultsDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  if (m_pParent) {
    // A minimised parent is restored first, as its rectangle would otherwise be no use for
    // centring.
    if (m_pParent->IsIconic()) m_pParent->ShowWindow(SW_RESTORE);
    RECT p, d;
    m_pParent->GetWindowRect(&p);
    GetWindowRect(&d);
    SetWindowPos(HWND_TOP, p.left + (p.Width() - d.Width()) / 2, p.top + (p.Height() - d.Height()) / 2, 0, 0,
                 SWP_NOSIZE);
  }
  if (m_bHasCaption) SetWindowText(m_strCaption);
  SetDlgItemText(IDC_RESULTS_TEXT, m_strResults);
  ScrollToEnd();
  SetDlgItemText(IDOK, ResultsTitleMessage(IDS_BUTTON_OK, u"OK"));
  SetDlgItemText(IDC_RESULTS_PRINT, ResultsTitleMessage(IDS_BUTTON_PRINT, u"Print"));
  // Scrolls once more from the message loop, after the initialisation has returned.
  PostTask([this] { ScrollToEnd(); });
  return true;
}

void CResultsDialog::ScrollToEnd() {
  if (auto* edit = dynamic_cast<ui::Edit*>(GetDlgItem(IDC_RESULTS_TEXT))) {
    edit->SetSel(-1, -1);
    edit->ScrollCaret();
  }
}

Brush* CResultsDialog::OnCtlColor(DC* dc, ui::Window* control, UINT ctlColorMessage) {
  // A read-only edit box asks for its colours with the message for static controls, so both
  // messages are accepted.
  if ((ctlColorMessage == WM_CTLCOLOREDIT || ctlColorMessage == WM_CTLCOLORSTATIC) && control && dc &&
      control->GetDlgCtrlID() == IDC_RESULTS_TEXT) {
    // The report is black on white, as on paper, although the box is
    // read-only.
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkColor(RGB(255, 255, 255));
    return Brush::Stock(WHITE_BRUSH).get();
  }
  return ui::Dialog::OnCtlColor(dc, control, ctlColorMessage);
}

void CResultsDialog::OnShowWindow(bool show, UINT status) {
  ui::Dialog::OnShowWindow(show, status);
  ScrollToEnd();
}

bool CResultsDialog::OnCommand(UINT id, UINT code, ui::Window* control) {
  if (id == IDC_RESULTS_PRINT) {
    OnPrint();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

WStringArray CResultsDialog::PrintLines(ui::Window* box) {
  WStringArray lines;
  auto* edit = dynamic_cast<ui::Edit*>(box);
  if (!edit) return lines;
  const WString text = edit->GetWindowText();
  // An edit box counts one line even when empty; taking 0 here makes OnPrint stop before it asks
  // for a printer.
  const int count = text.IsEmpty() ? 0 : edit->GetLineCount();
  for (int i = 0; i < count; ++i) {
    const int start = edit->LineIndex(i);
    if (start < 0) break;
    const int length = edit->LineLength(start);
    // A longer line is cut at kMaxPrintedLine and not carried over to another line.
    lines.push_back(text.Mid(start, std::min(length, kMaxPrintedLine)));
  }
  return lines;
}

// A line goes on the page while its top is below 800. With a height of 14, the tops run from 0 to
// 798, which is 58 lines, so 100 lines give pages of 58 and 42. The last line may reach past 800,
// into the rest of the 830-unit sheet.
std::vector<std::vector<int>> CResultsDialog::PaginateLines(int lineCount, int lineHeight) {
  std::vector<std::vector<int>> pages;
  // With a height of 0, y would never advance and all lines would land on one page.
  if (lineHeight <= 0) lineHeight = 1;
  int line = 0;
  while (line < lineCount) {
    std::vector<int> page;
    for (int y = 0; line < lineCount && y < 800; y += lineHeight) page.push_back(line++);
    pages.push_back(std::move(page));
  }
  return pages;
}

void CResultsDialog::OnPrint() {
  const WStringArray lines = PrintLines(GetDlgItem(IDC_RESULTS_TEXT));
  if (lines.empty()) return;
  host::PrintRequest request;
  std::unique_ptr<PrintJob> job = host::ChoosePrinter(GetSafeHwnd(), request, nullptr);
  if (!job || !job->StartDoc(WString())) return;
  // Lines of an 11-unit Arial on a 640 x 830 sheet, from its top left corner.
  constexpr int kFontHeight = -11;
  int lineHeight = -kFontHeight;
  // The height is measured in sheet units and not on the printer, so the page breaks do not depend
  // on its resolution. Without a font, the 11 units above stand.
  if (auto logical = Font::Create(u"Arial", kFontHeight)) {
    auto measure = DC::CreateMemory();
    measure->SelectFont(logical);
    TEXTMETRICW metrics{};
    if (measure->GetTextMetrics(&metrics)) lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
  }
  const IsotropicMapping sheet(640, 830, job->PageSize());
  auto font = Font::Create(u"Arial", sheet.Map(kFontHeight));
  for (const std::vector<int>& page : PaginateLines(int(lines.size()), lineHeight)) {
    DC* dc = job->StartPage();
    // A page that cannot be started ends the printing, but EndDoc below still closes the job.
    if (!dc) break;
    auto old = dc->SelectFont(font);
    dc->SetBkMode(TRANSPARENT);
    int y = 0;
    for (int line : page) {
      // Both positions are mapped from sheet units at drawing time; 50 is the left margin.
      dc->TextOut(sheet.Map(50), sheet.Map(y), lines[size_t(line)].view());
      y += lineHeight;
    }
    dc->SelectFont(old);
    job->EndPage();
  }
  job->EndDoc();
}
