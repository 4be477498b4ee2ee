/*
 * Runs an entry field around one edit control. Creation fills the control from the question's
 * answer, the bound variable or the initial text; after that each change notice from the control
 * leads to TextChanged, which writes the text back and fires the event. Text set by code goes in
 * while filling_ is true, so that it is not taken for typing. Page pictures come from the live
 * control, or from the field's data when there is no window.
 */
#include "runtime/WndFormEntry.h"

#include "media/Bmp.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "objects/ObjFormFields.h"
#include "objects/QuestionObject.h"
#include "platform/gfx/Pen.h"
#include "platform/ui/Input.h"
#include "runtime/TabNotifyControls.h"
#include "runtime/WndPage.h"

namespace {

constexpr DWORD kMultiLineStyle = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
constexpr UINT kPrintAll = PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_OWNED;
const char16_t kNumberChars[] = u"0123456789.,-";

WString ValueOf(CVariable* variable) { return variable ? variable->GetValue() : WString(); }

// What a page picture shows of a field's text: a password as its mask.
WString Shown(const CObjFormEntry* field, const WString& text) {
  // Multi-line wins over password: such a field shows its text as it is, and only a single-line
  // one becomes a row of asterisks of equal length.
  if (!field->HasFlag(FIELDFLAG_PASSWORD) || field->HasFlag(FIELDFLAG_MULTILINE)) return text;
  return WString(std::u16string(size_t(text.GetLength()), u'*'));
}

DWORD EditStyle(const CObjFormEntry* field) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;
  style |= field->HasFlag(FIELDFLAG_MULTILINE) ? kMultiLineStyle : ES_AUTOHSCROLL;
  if (field->HasFlag(FIELDFLAG_READONLY)) style |= ES_READONLY;
  if (field->HasFlag(FIELDFLAG_PASSWORD)) style |= ES_PASSWORD;
  return style;
}

}  // namespace

// The brush only decides whether the box is filled with the back colour or with stock white; its
// own colour is not used. The previous pen, brush and font are put back at the end, but the text
// and background colours stay changed in the DC.
void DrawEntryLine(DC* dc, int width, int height, const RECT& format, const WString& text, const FormFieldFont& font,
                   COLORREF back, const Brush* brush) {
  auto oldPen = dc->SelectPen(Pen::Stock(BLACK_PEN));
  auto oldBrush = dc->SelectBrush(brush ? Brush::CreateSolid(back) : Brush::Stock(WHITE_BRUSH));
  dc->Rectangle(0, 0, width, height);
  dc->SelectPen(oldPen);
  dc->SelectBrush(oldBrush);
  auto oldFont = dc->SelectFont(font.font);
  dc->SetTextColor(font.text);
  dc->SetBkColor(back);
  RECT r = format;
  dc->DrawText(text.view(), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  dc->FrameRect(RECT{0, 0, width, height}, Brush::CreateSolid(4).get());
  if (oldFont) dc->SelectFont(oldFont);
}

CWndFormEntry::CWndFormEntry() = default;

CWndFormEntry::~CWndFormEntry() {
  // The edit control is a child of this window, so it goes before its parent does.
  edit_.reset();
  DestroyWindow();
}

CObjFormEntry* CWndFormEntry::Field() const { return dynamic_cast<CObjFormEntry*>(object_); }

int CWndFormEntry::CreateForObject(CWndPage* page, CObjFormEntry* field) {
  if (!page || !field) return 0;
  page_ = page;
  object_ = field;
  font_ = MakeFormFieldFont(field, page->GetZoomPercent(), true, field->m_crBackground);
  if (!CreateObjectWnd(page, field)) return 0;

  back_ = FieldBackground(field->m_crBackground);
  brush_ = Brush::CreateSolid(back_);
  RECT client;
  GetClientRect(&client);
  edit_ = std::make_unique<CTabNotifyEdit>();
  // The field's window stands even when its edit control cannot be made, hence the success result;
  // the other methods test edit_ before they use it.
  if (!edit_->Create(EditStyle(field), client, this, kEntryControlId)) {
    edit_.reset();
    return 1;
  }
  edit_->SetFont(font_.font, true);
  edit_->SetColors(font_.text, back_, brush_);
  if (field->HasFlag(FIELDFLAG_NUMONLY)) edit_->SetAllowedChars(WString(kNumberChars));
  CObjQuestion* question = FieldQuestion(field);
  const int limit = question ? question->m_nMaxLength : field->m_nMaxChars;
  // A limit of 0 or less leaves the control's own.
  if (limit > 0) edit_->SetLimitText(limit);
  // The text the page starts with is no change of the learner's.
  filling_ = true;
  // A question's answer takes precedence over a variable bound to the field, and without an answer
  // variable the control starts empty.
  if (question) {
    if (question->m_pAnswerVar) edit_->SetWindowText(question->m_pAnswerVar->GetValue());
    edit_->SetOwnerWindow(this);
  } else {
    edit_->SetWindowText(field->m_pVariable ? field->m_pVariable->GetValue() : field->m_strInitialText);
  }
  filling_ = false;
  return 1;
}

void CWndFormEntry::OnFormTab(bool backwards) { TabFromFormControl(backwards); }

void CWndFormEntry::OnFormKillFocus() {
  // Leaving the field of a question: the answer stands as typed.
  if (CObjQuestion* question = FieldQuestion(object_)) {
    question->AccumulateTime();
    if (page_) page_->QuestionAnswerChanged(question);
  }
}

void CWndFormEntry::OnPaint() {
  // The edit control paints itself.
  ValidateRect(nullptr);
}

void CWndFormEntry::OnSetFocus(ui::Window* oldFocus) {
  CWndObject::OnSetFocus(oldFocus);
  // The outer window has nothing to type into, so focus given to it is passed on to the edit
  // control.
  if (edit_ && edit_->IsWindow()) edit_->SetFocus();
}

bool CWndFormEntry::OnCommand(UINT id, UINT code, ui::Window*) {
  if (id == kEntryControlId && code == EN_CHANGE) {
    // The notice counts as handled even while filling_ is set; only the write-back is skipped.
    if (!filling_) TextChanged();
    return true;
  }
  return false;
}

// Stores the control's text in the variable, or failing that in the question's answer. The old
// value must be read before the store, because the comparison at the end decides whether the event
// fires: retyping the same text stores it again but fires nothing.
void CWndFormEntry::TextChanged() {
  CObjFormEntry* field = Field();
  if (!field || !edit_) return;
  const WString now = edit_->GetWindowText();
  WString old;
  if (field->m_pVariable) {
    old = field->m_pVariable->GetValue();
    field->m_pVariable->SetValue(now);
  } else if (CObjQuestion* question = FieldQuestion(field); question && question->m_pAnswerVar) {
    old = question->m_pAnswerVar->GetValue();
    question->m_pAnswerVar->SetValue(now);
    question->AccumulateTime();
    // A changed answer is judged anew, also while the field keeps the focus.
    if (old.view() != now.view()) question->m_bProcessed = 0;
  }
  if (old.view() != now.view()) FireSelectChange();
}

// Sets control and variable without firing the change event. The variable is written even when
// there is no edit control.
void CWndFormEntry::SetValueText(const WString& text) {
  if (edit_) {
    filling_ = true;
    edit_->SetWindowText(text);
    filling_ = false;
  }
  if (CObjFormEntry* field = Field(); field && field->m_pVariable) field->m_pVariable->SetValue(text);
}

void CWndFormEntry::SetValueFromVariable(CVariable* variable) { SetValueText(ValueOf(variable)); }

void CWndFormEntry::ResetForm() {
  CObjFormEntry* field = Field();
  if (!field || !edit_) return;
  // The notice raised by setting the text is held back and TextChanged is called once afterwards,
  // so a reset is stored and reported like typing, and reported only if the text differs from the
  // stored value.
  filling_ = true;
  edit_->SetWindowText(field->m_strInitialText);
  filling_ = false;
  TextChanged();
}

void CWndFormEntry::Draw(DC* dc, int x, int y, int flag) {
  if (!dc || !MayDraw(flag) || !edit_) return;
  CObjFormEntry* field = Field();
  if (!field) return;
  OriginShift shift(dc, x, y);
  if (field->HasFlag(FIELDFLAG_MULTILINE)) {
    // Wrapping and scroll position exist only in the control, so a multi-line field is printed
    // from it; a single line is drawn by hand with the control's own formatting rectangle.
    edit_->Print(dc, kPrintAll);
    return;
  }
  // The text the learner sees, typed or not, bound or not.
  DrawEntryLine(dc, field->GetWidth(), field->GetHeight(), edit_->GetFormatRect(), Shown(field, edit_->GetWindowText()),
                font_, back_, brush_.get());
}

void CWndFormEntry::DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  auto* field = dynamic_cast<CObjFormEntry*>(object);
  if (!dc || !field) return;
  const COLORREF back = FieldBackground(field->m_crBackground);
  DrawFieldPicture(page, dc, field, plate, x, y, back, [&](DC* pdc, int w, int h) {
    // Without a window the field shows what it holds: the bound variable's
    // value (or the question's answer), else its default text.
    WString text = field->m_strInitialText;
    if (field->m_pVariable) text = field->m_pVariable->GetValue();
    else if (CObjQuestion* question = FieldQuestion(field); question && question->m_pAnswerVar)
      text = question->m_pAnswerVar->GetValue();
    // The picture is laid out at 100 percent, whatever zoom the page has.
    const FormFieldFont font = MakeFormFieldFont(field, 100, false, field->m_crBackground);
    auto brush = Brush::CreateSolid(back);
    CTabNotifyEdit edit;
    DWORD style = WS_CHILD | WS_BORDER | WS_VSCROLL | ES_AUTOVSCROLL | ES_MULTILINE;
    ui::Window* parent = page ? static_cast<ui::Window*>(page) : nullptr;
    // A child window cannot exist without a parent, so with no page the temporary control becomes
    // a popup.
    if (!parent) style = (style & ~WS_CHILD) | WS_POPUP;
    if (field->HasFlag(FIELDFLAG_MULTILINE) && edit.Create(style, RECT{0, 0, w, h}, parent, kEntryControlId)) {
      edit.SetFont(font.font, false);
      edit.SetColors(font.text, back, brush);
      edit.SetWindowText(text);
      edit.Print(pdc, kPrintAll);
      edit.DestroyWindow();
    } else {
      // Stands in for the control's formatting rectangle: a 120 by 24 field gives left 2, top 1,
      // right 118, bottom 23. This branch also serves a multi-line field whose temporary control
      // could not be made.
      RECT format{2, 1, w - 2, h - 1};
      DrawEntryLine(pdc, w, h, format, Shown(field, text), font, back, brush.get());
    }
  });
}
