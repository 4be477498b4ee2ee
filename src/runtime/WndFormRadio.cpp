/*
 * Creates, drives and paints the button of one radio or check box field. CreateForObject makes the
 * object window first, copies the page behind it and then puts the button inside as a child.
 * checked_ is the state that drawing and GetCheck read; SetButtonCheck copies it to the button. A
 * click arrives through OnCommand and goes to Clicked, which updates the state, the variable or
 * answer, and then the event. Painting arrives through OnDrawItem, or through Draw when the page
 * asks for a picture, and both end in DrawItem.
 */
#include "runtime/WndFormRadio.h"

#include <algorithm>

#include "common/StringIds.h"
#include "media/FormElementPictures.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "objects/ObjFormFields.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/QuestionObject.h"
#include "platform/gfx/Pen.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Control.h"
#include "platform/ui/FrameControls.h"
#include "runtime/TabNotifyControls.h"
#include "runtime/WndPage.h"

namespace {

constexpr UINT kPrintRadioAll = PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_OWNED;

// The button's window text takes a single ampersand as the mark of a shortcut letter, so "R&D" is
// passed as "R&&D". DrawItem paints the plain label with DT_NOPREFIX and needs no doubling.
WString DoubledAmpersands(const WString& label) {
  std::u16string out;
  for (char16_t c : label.view()) {
    out += c;
    if (c == u'&') out += u'&';
  }
  return WString(out);
}

// Null for a null field, a field without a parent, or a parent that is no radio group; callers
// then turn to the question or to the field's own variable.
CObjFormRadioGroup* Group(const CBaseObject* field) {
  CBaseObject* p = field ? field->GetParent() : nullptr;
  return (p && p->GetType() == TAG_RGRP) ? dynamic_cast<CObjFormRadioGroup*>(p) : nullptr;
}

// The title's on and off pictures of the field's kind.
CBmp& OnPicture(bool radio) { return radio ? FormElementPictures().radioOn : FormElementPictures().checkOn; }
CBmp& OffPicture(bool radio) { return radio ? FormElementPictures().radioOff : FormElementPictures().checkOff; }

// Polyline does not close a figure, so the first corner is repeated as the fifth point.
void Outline(DC* dc, COLORREF colour, int left, int top, int right, int bottom) {
  auto oldPen = dc->SelectPen(Pen::Create(PS_SOLID, 2, colour));
  auto oldBrush = dc->SelectBrush(Brush::Stock(NULL_BRUSH));
  const POINT p[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  dc->Polyline(p);
  dc->SelectPen(oldPen);
  dc->SelectBrush(oldBrush);
}

}  // namespace

CWndFormRadio::CWndFormRadio() = default;

// The button is a child of this window and goes first; left to the member's own destruction, it
// would outlive the window it sits in.
CWndFormRadio::~CWndFormRadio() {
  button_.reset();
  DestroyWindow();
}

CObjFormRadio* CWndFormRadio::Field() const { return dynamic_cast<CObjFormRadio*>(object_); }
bool CWndFormRadio::IsRadio() const { return object_ && object_->GetKind() == FIELD_RADO; }

// Returns 0 only when there is no object window. If just the button fails, the answer is still 1
// and button_ stays null, so the other methods test it before use.
int CWndFormRadio::CreateForObject(CWndPage* page, CObjFormRadio* field) {
  if (!page || !field) return 0;
  page_ = page;
  object_ = field;
  font_ = MakeFormFieldFont(field, page->GetZoomPercent(), false, COLORREF(-1));
  if (!CreateObjectWnd(page, field)) return 0;
  UpdateBackground();

  // A width of zero means the title brings no on picture for this kind; the standard frame is
  // drawn then.
  custom_ = OnPicture(IsRadio()).m_cx > 0;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
  if (field->HasFlag(FIELDFLAG_TEXTLEFT)) style |= BS_LEFTTEXT;
  RECT client;
  GetClientRect(&client);
  button_ = std::make_unique<CTabNotifyButton>();
  if (!button_->Create(DoubledAmpersands(field->m_strLabel), style, client, this, kBoxControlId)) {
    button_.reset();
    return 1;
  }
  button_->SetFont(font_.font, true);

  // The first holder that applies decides: the group, then the question, then the field's own
  // variable. With the group's variable at "B", only a radio button named "B" starts checked. The
  // field's checked flag counts only where the group or the lone field has no variable.
  bool checked = false;
  if (CObjFormRadioGroup* group = Group(field)) {
    checked =
        group->m_pVariable ? group->m_pVariable->GetValue() == field->m_strName : field->HasFlag(FIELDFLAG_CHECKED);
  } else if (CObjQuestion* question = FieldQuestion(field)) {
    checked = question->m_pAnswerVar && question->IsChoiceInAnswer(field);
  } else {
    checked = field->m_pVariable ? !field->m_pVariable->GetValue().IsEmpty() : field->HasFlag(FIELDFLAG_CHECKED);
  }
  // SetCheck would also write the variable; creation only reads it.
  SetButtonCheck(checked ? 1 : 0);
  return 1;
}

// Any nonzero state becomes 1, so Clicked can compare old and new values directly. Neither the
// variable nor the event is touched here.
void CWndFormRadio::SetButtonCheck(int state) {
  checked_ = state ? 1 : 0;
  if (button_) button_->SetCheck(checked_ ? BST_CHECKED : BST_UNCHECKED);
}

// Off is stored as an empty text, which CreateForObject reads back as unchecked. A field without a
// variable of its own is left alone.
void CWndFormRadio::WriteVariable(bool on) {
  CObjFormRadio* field = Field();
  if (field && field->m_pVariable) field->m_pVariable->SetValue(on ? LoadResString(IDS_CHECKED_VALUE) : WString());
}

// Writes only the field's own variable, never the group's, and fires no event. Clicked relies on
// both when it unchecks the other radio buttons.
void CWndFormRadio::SetCheck(int state) {
  SetButtonCheck(state);
  WriteVariable(state != 0);
  Invalidate(false);
  if (button_) button_->Invalidate(false);
}

// Any text that is not empty checks the box, even "0".
void CWndFormRadio::SetValueText(const WString& text) { SetCheck(text.IsEmpty() ? 0 : 1); }

void CWndFormRadio::SetValueFromVariable(CVariable* variable) {
  SetValueText(variable ? variable->GetValue() : WString());
}

// Goes back to the checked flag of the field and enables the window again, without an event.
void CWndFormRadio::ResetForm() {
  CObjFormRadio* field = Field();
  if (!field) return;
  EnableWindow(true);
  if (field->HasFlag(FIELDFLAG_CHECKED)) {
    SetButtonCheck(1);
    if (field->m_pVariable) WriteVariable(true);
    else if (CObjFormRadioGroup* group = Group(field); group && group->m_pVariable)
      group->m_pVariable->SetValue(field->m_strName);
  } else {
    // The group's variable is not cleared here: a sibling reset earlier may just have stored its
    // name there.
    SetButtonCheck(0);
    WriteVariable(false);
  }
  Invalidate(false);
  if (button_) button_->Invalidate(false);
}

// Radio buttons only ever turn on by a click, while check boxes toggle. The old state is kept so
// that clicking a radio button that is already on fires no event, though it still answers the
// question.
void CWndFormRadio::Clicked() {
  CObjFormRadio* field = Field();
  if (!field || !button_) return;
  const int old = checked_;
  CBaseObject* parent = field->GetParent();
  CObjQuestion* question = FieldQuestion(field);
  // Goes through the direct children of the group or question and passes over the clicked field,
  // other kinds, and radio buttons without a window.
  auto uncheckOthers = [&](CBaseObject* holder) {
    for (CBaseObject* child : holder->GetChildren()) {
      if (child == field || child->GetKind() != FIELD_RADO) continue;
      if (auto* w = dynamic_cast<CWndFormRadio*>(FindFieldWindow(page_, dynamic_cast<CCWObject*>(child))))
        w->SetCheck(0);
    }
  };
  if (IsRadio()) {
    SetButtonCheck(1);
    // The field's own variable comes first, then the group, then the question; only one of the
    // three branches runs.
    if (field->m_pVariable) {
      WriteVariable(true);
    } else if (CObjFormRadioGroup* group = Group(field)) {
      // The name may be stored before the others are unchecked, because SetCheck(0) on them leaves
      // the group's variable as it is.
      if (group->m_pVariable) group->m_pVariable->SetValue(field->m_strName);
      uncheckOthers(group);
    } else if (question) {
      uncheckOthers(question);
      question->AnswerWithChoice(field, nullptr);
      question->AccumulateTime();
      if (page_) page_->QuestionAnswerChanged(question);
    }
  } else {
    const int now = checked_ ? 0 : 1;
    WriteVariable(now != 0);
    // Must come before the boxes are collected below, since the collection reads each window's
    // check and has to see the new state of this one.
    SetButtonCheck(now);
    if (question) {
      // The answer is made from the full set of checked boxes. With A on, a click on B gives A and
      // B; a further click on A leaves only B. Boxes without a window are not counted.
      std::vector<CBaseObject*> checkedBoxes;
      for (CBaseObject* child : question->GetChildren()) {
        if (child->GetKind() != FIELD_CHKB) continue;
        auto* w = dynamic_cast<CWndFormRadio*>(FindFieldWindow(page_, dynamic_cast<CCWObject*>(child)));
        if (w && w->GetCheck()) checkedBoxes.push_back(child);
      }
      question->AnswerWithChoice(field, &checkedBoxes);
      question->AccumulateTime();
      if (page_) page_->QuestionAnswerChanged(question);
    }
  }
  (void)parent;
  // Fired after the variable and the answer have their new values.
  if (checked_ != old) FireSelectChange();
  Invalidate(false);
  button_->Invalidate(false);
}

// Returns 0 when there is no window, its size is empty or beyond kMaxWindowSide, or the buffer
// cannot be made.
int CWndFormRadio::UpdateBackground() {
  if (!IsWindow()) return 0;
  RECT r;
  GetRect(&r);
  const int w = r.Width(), h = r.Height();
  if (w <= 0 || h <= 0 || w > kMaxWindowSide || h > kMaxWindowSide) return 0;
  // The buffer is replaced only when too small: one of 100 by 20 still serves a window of 80 by
  // 20, but not one of 120 by 20.
  if (back_.m_cx < w || back_.m_cy < h) back_.Free(0);
  if (!back_.m_pDC && !back_.Create(w, h)) return 0;
  CBmp* pagePicture = page_ ? page_->GetPageBitmap() : nullptr;
  if (pagePicture && pagePicture->m_pDC && pagePicture->m_cx > 0)
    back_.m_pDC->BitBlt(0, 0, w, h, pagePicture->m_pDC.get(), r.left, r.top, SRCCOPY);
  return 1;
}

// The copy shows the page at the old place, so it is taken again before the repaint.
void CWndFormRadio::Moved(int, int) {
  UpdateBackground();
  Invalidate(false);
}

void CWndFormRadio::OnFormTab(bool backwards) { TabFromFormControl(backwards); }

bool CWndFormRadio::OnDrawItem(UINT id, const ui::DRAWITEMSTRUCT* item) {
  if (id != kBoxControlId) return CWndObject::OnDrawItem(id, item);
  DrawItem(*item);
  return true;
}

void CWndFormRadio::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  // The box control covers the window and draws the page behind itself.
  if (dc && back_.m_pDC && !(button_ && button_->IsWindowVisible())) back_.Draw(dc, 0, 0);
  EndPaint(&ps);
}

void CWndFormRadio::OnSetFocus(ui::Window* oldFocus) {
  CWndObject::OnSetFocus(oldFocus);
  if (!button_ || !button_->IsWindow()) return;
  // Giving a button the focus can itself send a click notification. While this flag is set
  // OnCommand swallows it, so that arriving by keyboard does not change the check.
  focusing_ = true;
  button_->SetFocus();
  focusing_ = false;
}

bool CWndFormRadio::OnCommand(UINT id, UINT code, ui::Window*) {
  if (id != kBoxControlId || code != BN_CLICKED) return false;
  if (!focusing_) Clicked();
  return true;
}

// Coordinates are those of the button, which fills the window, so back_ is copied from its own
// origin. The label and the box lie side by side, swapped when the text is on the left.
void CWndFormRadio::DrawItem(const ui::DRAWITEMSTRUCT& item) {
  DC* dc = item.hDC;
  CObjFormRadio* field = Field();
  if (!dc || !field) return;
  const int zoom = page_ ? page_->GetZoomPercent() : 100;
  const RECT& r = item.rcItem;
  // The page behind the whole button first, so that a label drawn again
  // does not thicken.
  if (back_.m_pDC) dc->BitBlt(r.left, r.top, r.Width(), r.Height(), back_.m_pDC.get(), 0, 0, SRCCOPY);
  CObjQuestion* question = FieldQuestion(field);
  // The focus shows on screen as the platform's controls show it, never in
  // the page picture.
  const bool focusMark = (item.itemState & ui::ODS_FOCUS) && !printing_;
  // A choice that is a transparent area has no box or label; the outline alone shows that it is
  // checked.
  if (question && question->HasFlag(QFLAG_TRANSPARENTAREA)) {
    if (checked_) Outline(dc, question->m_crLine, 2, 2, r.Width() - 1, r.Height() - 1);
    if (focusMark) ui::DrawFocusRect(dc, RECT{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4}, question->m_crLine);
    return;
  }
  const bool left = field->HasFlag(FIELDFLAG_TEXTLEFT);
  // Sizes follow the zoom and are cut to whole pixels: at 150 percent the gap of 7 becomes 10, the
  // side of 12 becomes 18 and the top offset of 4 becomes 6.
  const int gap = zoom * 7 / 100;
  RECT box{};
  if (custom_) {
    CBmp& picture = checked_ ? OnPicture(IsRadio()) : OffPicture(IsRadio());
    const int bw = zoom * picture.m_cx / 100, bh = zoom * picture.m_cy / 100;
    // With the text on the left the box sits against the right edge. A picture of 20 by 20 takes
    // 30 by 30 at 150 percent.
    box = RECT{left ? r.right - bw : r.left, r.top, left ? r.right : r.left + bw, r.top + bh};
    if (zoom == 100) picture.Draw(dc, box.left, box.top);
    else picture.StretchDraw(dc, box.left, box.top, bw, bh, 0, 0, picture.m_cx, picture.m_cy);
  } else {
    const int side = zoom * 12 / 100, top = r.top + zoom * 4 / 100;
    box = RECT{left ? r.right - side : r.left, top, left ? r.right : r.left + side, top + side};
    UINT state = IsRadio() ? ui::DFCS_BUTTONRADIO : ui::DFCS_BUTTONCHECK;
    if (checked_) state |= ui::DFCS_CHECKED;
    if (!IsWindowEnabled()) state |= ui::DFCS_INACTIVE;
    ui::DrawFrameControl(dc, box, ui::DFC_BUTTON, state);
  }
  RECT text = left ? RECT{r.left, r.top, box.left - gap, r.bottom} : RECT{box.right + gap, r.top, r.right, r.bottom};
  auto oldFont = dc->SelectFont(font_.font);
  dc->SetTextColor(font_.text);
  dc->SetBkMode(TRANSPARENT);
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (left ? DT_RIGHT : 0);
  dc->DrawText(field->m_strLabel.view(), &text, format);
  if (focusMark) {
    // Around the label, or the box when there is none.
    RECT mark = text;
    dc->DrawText(field->m_strLabel.view(), &mark, format | DT_CALCRECT);
    // The measured label may be larger than its room, so the mark is cut to it. It is then centred
    // vertically as DT_VCENTER does with the text: a height of 16 in a button of 30 starts 7 below
    // the top.
    const int w = std::min(mark.Width(), text.Width()), h = std::min(mark.Height(), r.Height());
    const int x = left ? text.right - w : text.left, y = r.top + (r.Height() - h) / 2;
    mark = field->m_strLabel.IsEmpty() ? box : RECT{x, y, x + w, y + h};
    ui::DrawFocusRect(dc, RECT{mark.left - 2, mark.top - 1, mark.right + 2, mark.bottom + 1}, font_.text);
  }
  if (oldFont) dc->SelectFont(oldFont);
}

void CWndFormRadio::Draw(DC* dc, int x, int y, int flag) {
  if (!dc || !MayDraw(flag)) return;
  CObjFormRadio* field = Field();
  if (!field) return;
  OriginShift shift(dc, x, y);
  CObjQuestion* question = FieldQuestion(field);
  if (question && question->HasFlag(QFLAG_TRANSPARENTAREA)) {
    RECT c;
    GetClientRect(&c);
    Outline(dc, question->m_crLine, 0, 0, c.Width(), c.Height());
    return;
  }
  if (button_) {
    // Print makes the button draw itself through DrawItem, which leaves the focus mark out while
    // this flag is set.
    printing_ = true;
    button_->Print(dc, kPrintRadioAll);
    printing_ = false;
  }
}

// Needs no window, so the check comes from the field's flag and not from a variable or checked_.
// Measures are those of DrawItem at 100 percent.
void CWndFormRadio::DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  auto* field = dynamic_cast<CObjFormRadio*>(object);
  if (!dc || !field) return;
  DrawFieldPicture(page, dc, field, plate, x, y, COLORREF(-1), [&](DC* pdc, int w, int h) {
    const bool radio = field->GetKind() == FIELD_RADO;
    const bool textLeft = field->HasFlag(FIELDFLAG_TEXTLEFT);
    const FormFieldFont font = MakeFormFieldFont(field, 100, false, COLORREF(-1));
    auto oldFont = pdc->SelectFont(font.font);
    pdc->SetTextColor(font.text);
    pdc->SetBkMode(TRANSPARENT);
    RECT box{};
    if (OnPicture(radio).m_cx > 0) {
      CBmp& p = field->HasFlag(FIELDFLAG_CHECKED) ? OnPicture(radio) : OffPicture(radio);
      box = RECT{textLeft ? w - p.m_cx : 0, 0, textLeft ? w : p.m_cx, p.m_cy};
      p.Draw(pdc, box.left, 0);
    } else {
      const int top4 = 4;
      // With a width of 200 and the text on the left, the box spans 188 to 200 and the label ends
      // at 181, 7 before it.
      box = RECT{textLeft ? w - 12 : 0, top4, textLeft ? w : 12, top4 + 12};
      ui::DrawFrameControl(pdc, box, ui::DFC_BUTTON,
                           (radio ? ui::DFCS_BUTTONRADIO : ui::DFCS_BUTTONCHECK) |
                               (field->HasFlag(FIELDFLAG_CHECKED) ? ui::DFCS_CHECKED : 0));
    }
    RECT text = textLeft ? RECT{0, 0, box.left - 7, h} : RECT{box.right + 7, 0, w, h};
    pdc->DrawText(field->m_strLabel.view(), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (textLeft ? DT_RIGHT : 0));
    if (oldFont) pdc->SelectFont(oldFont);
  });
}
