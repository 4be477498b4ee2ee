/*
 * Runs a list field as either a list box or a drop-down, with one set of helpers serving both.
 * MakeControl creates the control, fills it from the field's items and selects what the question
 * or variable holds; user changes then go through ListChanged or DropChanged, which pass the
 * selection on to the variable or question. In ranking questions the drop-downs of one question
 * depend on each other, so DropChanged reads all of their windows. Static pictures use a temporary
 * window of the same class.
 */
#include "runtime/WndFormList.h"

#include <algorithm>

#include "media/Bmp.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "objects/ObjFormFields.h"
#include "objects/QuestionChoice.h"
#include "objects/QuestionObject.h"
#include "platform/ui/FrameControls.h"
#include "platform/ui/SystemMetrics.h"
#include "runtime/TabNotifyControls.h"
#include "runtime/WndPage.h"

namespace {

constexpr UINT kPrintListAll = PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_OWNED;
constexpr int kDropExtra = 200;

WString ItemText(const ui::ComboBox* drop, int index) { return WString(drop->GetLBText(index)); }
WString ItemText(const ui::ListBox* list, int index) { return WString(list->GetText(index)); }

// Selects the item at `index` (a multiple list adds it), or clears the
// selection when `index` is -1.
void SelectListRow(ui::ComboBox* drop, ui::ListBox* list, int index) {
  // Index -1 works for all three kinds: it empties a drop-down or single list, and in a multiple
  // list SetSel with -1 and false deselects every row.
  if (drop) drop->SetCurSel(index);
  else if (list->IsMultiple()) list->SetSel(index, index >= 0);
  else list->SetCurSel(index);
}

// Entries of a value: one, or for a multiple list split at line breaks, else
// at commas; empty entries are skipped.
std::vector<WString> Entries(const WString& text, bool multiple) {
  std::vector<WString> out;
  if (text.IsEmpty()) return out;
  if (!multiple) {
    out.push_back(text);
    return out;
  }
  const std::u16string_view v = text.view();
  // One line break anywhere makes commas ordinary text: "a", CR LF, "b,c" gives "a" and "b,c", the
  // empty piece between CR and LF being skipped.
  const bool lines = v.find_first_of(u"\r\n") != std::u16string_view::npos;
  const std::u16string_view separators = lines ? u"\r\n" : u",";
  size_t start = 0;
  // For "a,b" start runs 0, 2, 4 and the loop ends at 4, past the size of 3. Setting end to the
  // size when no separator is left is what ends it.
  while (start <= v.size()) {
    size_t end = v.find_first_of(separators, start);
    if (end == std::u16string_view::npos) end = v.size();
    if (end > start) out.push_back(WString(std::u16string(v.substr(start, end - start))));
    start = end + 1;
  }
  return out;
}

// Commas are written whichever separator was read, so a value held on two lines comes back as
// "a,b".
WString Join(const std::vector<WString>& parts) {
  WString out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += u",";
    out += parts[i];
  }
  return out;
}

}  // namespace

CWndFormList::CWndFormList() = default;

CWndFormList::~CWndFormList() {
  list_.reset();
  drop_.reset();
  DestroyWindow();
}

CObjFormList* CWndFormList::Field() const { return dynamic_cast<CObjFormList*>(object_); }

// MakeControl creates one of the two, so the other pointer stays null; the result is null when
// creation failed.
ui::Window* CWndFormList::Control() const {
  if (list_) return list_.get();
  return drop_.get();
}

int CWndFormList::CreateForObject(CWndPage* page, CObjFormList* field) {
  if (!page || !field) return 0;
  page_ = page;
  object_ = field;
  font_ = MakeFormFieldFont(field, page->GetZoomPercent(), true, field->m_crBackground);
  if (!CreateObjectWnd(page, field)) return 0;
  RECT client;
  GetClientRect(&client);
  if (!MakeControl(this, client, true)) return 1;
  CObjQuestion* question = FieldQuestion(field);
  // Here the rows are the question's choices rather than the field's items. Each row carries a
  // pointer to the first choice with its text, which DropChanged later reads back to tell which
  // choice was picked.
  if (drop_ && question && question->m_nQuestionType == QTYPE_ORDINAL && question->HasFlag(QFLAG_DROPLISTBOX)) {
    drop_->ResetContent();
    for (const WString& text : question->GetChoiceOrder()) {
      const int at = drop_->AddString(text.c_str());
      for (const auto& c : question->m_choices)
        if (CObjQuestion::GetChoiceText(c.get()) == text) {
          drop_->SetItemDataPtr(at, c.get());
          break;
        }
    }
  }
  // The starting selection takes the same path as a user's change, so the variable or question
  // agrees with the control from the start.
  if (list_) ListChanged();
  else DropChanged();
  return 1;
}

// Expects object_ and font_ to be set, and leaves both control pointers null on failure. With
// store true, a bound variable is rewritten with the entries that were really found in the list; a
// picture passes false to leave it alone.
bool CWndFormList::MakeControl(ui::Window* parent, const RECT& rect, bool store) {
  CObjFormList* field = Field();
  back_ = FieldBackground(field->m_crBackground);
  brush_ = Brush::CreateSolid(back_);
  DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
  if (!parent || !parent->IsWindow()) return false;
  if (field->HasFlag(FIELDFLAG_MULTISELECT)) style |= LBS_MULTIPLESEL | LBS_EXTENDEDSEL;
  if (field->GetKind() == FIELD_COMB) {
    drop_ = std::make_unique<CTabNotifyCombo>();
    RECT r = rect;
    // A drop-down's height includes its opened list: a field 24 high is created 224 high.
    r.bottom += kDropExtra;
    if (!drop_->Create(style | CBS_DROPDOWNLIST, r, parent, kDropControlId)) {
      drop_.reset();
      return false;
    }
    drop_->SetFont(font_.font, true);
    drop_->SetColors(font_.text, back_, brush_);
    // Index -1 addresses the closed selection field, not the rows. A height of 24 gives 18, and
    // very low fields are held at 1.
    drop_->SetItemHeight(-1, std::max(1, int(rect.Height()) - 6));
  } else {
    list_ = std::make_unique<CTabNotifyListbox>();
    if (!list_->Create(style | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, rect, parent, kListControlId)) {
      list_.reset();
      return false;
    }
    list_->SetFont(font_.font, true);
    list_->SetColors(font_.text, back_, brush_);
  }
  // The rows must be in place before the value is selected, since selection looks its entries up
  // among them.
  FillItems();
  if (CObjQuestion* question = FieldQuestion(field)) {
    WString text;
    question->GetDropListText(field, text);
    SelectFromText(text, false);
  } else if (field->m_pVariable) {
    SelectFromText(field->m_pVariable->GetValue(), store);
  }
  return true;
}

void CWndFormList::FillItems() {
  CObjFormList* field = Field();
  if (!field) return;
  if (!Control()) return;
  if (drop_) drop_->ResetContent();
  else list_->ResetContent();
  for (const auto& item : field->m_items) {
    const int at = drop_ ? drop_->AddString(item->m_strText.c_str()) : list_->AddString(item->m_strText.c_str());
    // In a single-selection control each selected item replaces the one before, so the last marked
    // item wins.
    if (item->m_bSelected) SelectListRow(drop_.get(), list_.get(), at);
  }
}


// Replaces the whole selection. Entries without a matching row are dropped from the stored value
// too: with rows "red" and "blue", a multiple list given "red,green" selects and stores "red". A
// question's answer is not written here.
void CWndFormList::SelectFromText(const WString& text, bool store) {
  if (!Control()) return;
  const bool multiple = list_ && list_->IsMultiple();
  SelectListRow(drop_.get(), list_.get(), -1);
  std::vector<WString> found;
  for (const WString& entry : Entries(text, multiple)) {
    const int at = drop_ ? drop_->FindStringExact(0, entry.c_str()) : list_->FindStringExact(0, entry.c_str());
    if (at < 0) continue;
    found.push_back(entry);
    SelectListRow(drop_.get(), list_.get(), at);
  }
  CObjFormList* field = Field();
  if (store && field && field->m_pVariable && !FieldQuestion(field)) field->m_pVariable->SetValue(Join(found));
}

void CWndFormList::ListChanged() {
  CObjFormList* field = Field();
  if (!field || !list_) return;
  std::vector<WString> selected;
  if (list_->IsMultiple()) {
    // Rows are gathered from top to bottom, so the joined value follows list order and not the
    // order of clicking.
    for (int i = 0; i < list_->GetCount(); ++i)
      if (list_->GetSel(i)) selected.push_back(ItemText(list_.get(), i));
  } else if (const int cur = list_->GetCurSel(); cur >= 0) {
    selected.push_back(ItemText(list_.get(), cur));
  }
  WString old, now = Join(selected);
  if (CObjQuestion* question = FieldQuestion(field)) {
    if (question->m_pAnswerVar) question->m_pAnswerVar->SetValue(now);
    question->AccumulateTime();
    if (page_) page_->QuestionAnswerChanged(question);
  } else {
    if (field->m_pVariable) {
      old = field->m_pVariable->GetValue();
      field->m_pVariable->SetValue(now);
    }
  }
  if (old.view() != now.view()) FireSelectChange();
}

// Handles three cases: a plain field stores the chosen text, a multiple-choice question receives a
// single pick, and an ordinal question receives a table built from all its drop-downs. In the
// ordinal case old and now hold rank numbers as text, so the comparison at the end is between
// ranks.
void CWndFormList::DropChanged() {
  CObjFormList* field = Field();
  if (!field || !drop_) return;
  CObjQuestion* question = FieldQuestion(field);
  const int cur = drop_->GetCurSel();
  const WString chosen = cur >= 0 ? ItemText(drop_.get(), cur) : WString();
  WString old, now;
  if (!question) {
    if (field->m_pVariable) old = field->m_pVariable->GetValue();
    now = chosen;
  } else if (question->m_nQuestionType == QTYPE_MULTCHOICE) {
    old = question->GetAnswer();
    now = chosen;
    QuestionListPick pick{cur >= 0, chosen, nullptr, field};
    question->AnswerFromDropLists(pick, {});
    question->AccumulateTime();
    if (page_) page_->QuestionAnswerChanged(question);
  } else if (question->m_nQuestionType == QTYPE_ORDINAL) {
    const int32_t rank = question->GetChoiceRankByObject(field);
    if (rank >= 1) old = WString::Format(u"%d", rank);
    // Ranks count from 1, with 0 for no selection: the first row is rank 1.
    const int r = cur >= 0 ? cur + 1 : 0;
    const int n = int(question->m_choices.size());
    // One slot for each choice; slots of drop-downs without a selection keep their default pick.
    std::vector<QuestionListPick> table(size_t(std::max(n, 0)));
    int position = 0;
    bool complete = true;
    for (CBaseObject* child : question->GetChildren()) {
      auto* list = dynamic_cast<CObjFormList*>(child);
      if (!list || list->GetKind() != FIELD_COMB) continue;
      auto* w = dynamic_cast<CWndFormList*>(FindFieldWindow(page_, list));
      // Each window calls this method while it is created, when later drop-downs of the question
      // may not exist yet. The answer is therefore handed over only once all of them have a
      // control.
      if (!w || !w->drop_) {
        complete = false;
        break;
      }
      const int sel = w->drop_->GetCurSel();
      const int e = sel + 1;
      if (e >= 1 && e <= n) {
        // If this drop-down was just set to rank 2 and another holds 2, the other is cleared and
        // adds nothing to the table.
        if (e == r && w != this) {
          // A rank is held by one drop-down only.
          w->drop_->SetCurSel(-1);
        } else if (question->HasFlag(QFLAG_DROPLISTBOX)) {
          auto* choice = static_cast<CQuestionChoice*>(w->drop_->GetItemDataPtr(sel));
          // The row's pointer is looked up among the question's present choices and used only when
          // found there.
          const bool ours = std::any_of(question->m_choices.begin(), question->m_choices.end(),
                                        [&](const auto& c) { return c.get() == choice; });
          // Here the slot is the drop-down's place among its siblings and the row tells the
          // choice.
          if (choice && ours && position < n)
            table[size_t(position)] = QuestionListPick{true, ItemText(w->drop_.get(), sel), choice, list};
        } else {
          // Here the slot is the chosen rank: drop-downs A, B and C set to rows 2, 0 and 1 fill
          // slots 2, 0 and 1, so the table reads B, C, A.
          table[size_t(e - 1)] = QuestionListPick{true, ItemText(w->drop_.get(), sel), nullptr, list};
        }
        if (w == this) now = WString::Format(u"%d", e);
      }
      // Drop-downs without a selection are counted as well, so later ones keep their own slots.
      ++position;
    }
    if (complete) {
      question->AnswerFromDropLists(QuestionListPick{}, table);
      question->AccumulateTime();
      if (page_) page_->QuestionAnswerChanged(question);
    }
  }
  if (old.view() != now.view()) {
    // Only a field outside a question writes its variable here; a question has already received
    // its answer above.
    if (!question && field->m_pVariable) field->m_pVariable->SetValue(now);
    FireSelectChange();
  }
}

void CWndFormList::OnFormTab(bool backwards) { TabFromFormControl(backwards); }

void CWndFormList::OnPaint() { ValidateRect(nullptr); }

void CWndFormList::OnSetFocus(ui::Window* oldFocus) {
  CWndObject::OnSetFocus(oldFocus);
  if (ui::Window* control = Control(); control && control->IsWindow()) control->SetFocus();
}

bool CWndFormList::OnCommand(UINT id, UINT code, ui::Window*) {
  if (id == kListControlId && code == LBN_SELCHANGE && list_) {
    ListChanged();
    return true;
  }
  if (id == kDropControlId && code == CBN_SELENDOK && drop_) {
    DropChanged();
    return true;
  }
  return false;
}

// Both setters select and store without firing the change event.
void CWndFormList::SetValueText(const WString& text) { SelectFromText(text, true); }

void CWndFormList::SetValueFromVariable(CVariable* variable) {
  SelectFromText(variable ? variable->GetValue() : WString(), true);
}

void CWndFormList::ResetForm() {
  // Refilling brings back the items' own selected marks, and the change method then stores that
  // state and fires the event if the value differs.
  FillItems();
  if (list_) ListChanged();
  else DropChanged();
}

void CWndFormList::Draw(DC* dc, int x, int y, int flag) {
  if (!dc || !MayDraw(flag)) return;
  CObjFormList* field = Field();
  if (!field) return;
  OriginShift shift(dc, x, y);
  // The field's whole area is filled first, so whatever the control does not paint shows the
  // field's background.
  dc->FillSolidRect(RECT{0, 0, field->GetWidth(), field->GetHeight()}, back_);
  if (ui::Window* control = Control()) control->Print(dc, kPrintListAll);
}

void CWndFormList::DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  auto* field = dynamic_cast<CObjFormList*>(object);
  if (!dc || !field) return;
  DrawFieldPicture(page, dc, field, plate, x, y, FieldBackground(field->m_crBackground), [&](DC* pdc, int w, int h) {
    // A stand-in window holds a control made as the live one is, drawn and
    // thrown away; drawing changes no variable.
    CWndFormList temp;
    temp.object_ = field;
    temp.page_ = page;
    temp.font_ = MakeFormFieldFont(field, 100, false, field->m_crBackground);
    // MakeControl is called directly rather than through CreateForObject, which would end in
    // ListChanged or DropChanged and so touch the variable or question.
    if (temp.CreateEx(0, u"", u"", WS_POPUP, RECT{0, 0, w, h}, nullptr, 0) &&
        temp.MakeControl(&temp, RECT{0, 0, w, h}, false)) {
      temp.Control()->Print(pdc, kPrintListAll);
      if (temp.drop_) {
        const int edge = ui::GetSystemMetrics(SM_CYEDGE);
        // The arrow button is painted over the right end: with w 100 and a scroll bar width of 17
        // it spans 83 to 100. The max keeps its left side from going negative in narrow fields.
        ui::DrawFrameControl(pdc, RECT{std::max(0, w - ui::GetSystemMetrics(SM_CXVSCROLL)), edge, w, h - edge},
                             ui::DFC_SCROLL, ui::DFCS_SCROLLCOMBOBOX);
      }
    }
    // The field is only borrowed, and is let go before the temporary window is destroyed.
    temp.object_ = nullptr;
  });
}
