// Form element windows end to end: the form fixture read by the real loader,
// its page shown in the headless host, keys and clicks injected as a learner
// makes them, the bound variables and the actions the view receives checked.
#include <gtest/gtest.h>

#include "PageTitleTest.h"
#include "media/Bmp.h"
#include "media/FormElementPictures.h"
#include "model/Variable.h"
#include "objects/ObjFormFields.h"
#include "platform/ui/Input.h"
#include "runtime/PageRenderer.h"
#include "runtime/TabNotifyControls.h"
#include "runtime/WndFormEntry.h"
#include "runtime/WndFormList.h"
#include "runtime/WndFormRadio.h"
#include "runtime/WndMenu.h"

namespace {

class FormWindows : public PageTitleTest {
 protected:
  void SetUp() override {
    LoadTitle("runtime", "runtime/forms.xml");
    Show(12);
    view.records.clear();
  }
  POINT Screen(int x, int y) { return POINT{50 + x, 50 + y}; }
  WString Var(int32_t id) { return title.FindVariableById(id)->GetValue(); }
  CWndObject* Window(int32_t id) { return page.FindWindowByObjectId(id); }
  // The object window that holds the focus (itself or through its control).
  int32_t FocusedObject() {
    for (ui::Window* w = ui::GetFocus(); w; w = w->GetParent())
      if (auto* o = dynamic_cast<CWndObject*>(w)) return o->GetObjectId();
    return 0;
  }
  int SelectChanges(int32_t actionId) {
    int n = 0;
    for (auto& r : view.records)
      if (r->source && r->source->GetId() == actionId) ++n;
    return n;
  }
  // AltGr as the keyboard makes it: Ctrl and right Alt held around the key
  // that types the character.
  void TypeAltGr(UINT vk, char16_t ch) {
    host.KeyDown(VK_LCONTROL);
    host.KeyDown(VK_RMENU);
    host.KeyDown(vk);
    ui::input::Char(ch);
    host.KeyUp(vk);
    host.KeyUp(VK_RMENU);
    host.KeyUp(VK_LCONTROL);
  }
  // A dead key types nothing; the next key types the composed character.
  void TypeDeadKey(UINT deadVk, UINT vk, char16_t composed) {
    host.PressKey(deadVk);
    host.KeyDown(vk);
    ui::input::Char(composed);
    host.KeyUp(vk);
  }
  // Dark pixels in a rectangle of a picture of the page.
  static int DarkPixels(CBmp& picture, const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF c = picture.m_pDC->GetPixel(x, y);
        if (GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96) ++n;
      }
    return n;
  }
};

TEST_F(FormWindows, TypedTextOfAnyLanguageReachesTheVariableAndTabMovesOn) {
  host.Click(Screen(60, 20));
  host.RunUntilIdle();
  ASSERT_EQ(FocusedObject(), 21);
  host.TypeText(u"Zo\u00EB ");
  TypeAltGr('E', u'\u20AC');
  TypeDeadKey(VK_OEM_7, 'E', u'\u00C9');
  ui::input::Text(u"\u65E5\u672C");  // committed by an input method
  host.RunUntilIdle();
  EXPECT_EQ(Var(60), WString(u"Zo\u00EB \u20AC\u00C9\u65E5\u672C"));
  // Every real change fired the field's selectchange once.
  EXPECT_EQ(SelectChanges(40), 8);

  host.PressKey(VK_TAB);
  host.RunUntilIdle();
  EXPECT_EQ(FocusedObject(), 22);
  EXPECT_EQ(Var(60), WString(u"Zo\u00EB \u20AC\u00C9\u65E5\u672C"));
}

TEST_F(FormWindows, TabGoesThroughTheFormInOrderAndWrapsBothWays) {
  Window(21)->SetFocus();
  std::vector<int32_t> order;
  for (int i = 0; i < 9; ++i) {
    if (i) {
      host.PressKey(VK_TAB);
      host.RunUntilIdle();
    }
    order.push_back(FocusedObject());
  }
  EXPECT_EQ(order, (std::vector<int32_t>{21, 22, 23, 24, 25, 27, 28, 29, 21}));
  host.KeyDown(VK_SHIFT);
  host.PressKey(VK_TAB);
  host.KeyUp(VK_SHIFT);
  host.RunUntilIdle();
  EXPECT_EQ(FocusedObject(), 29);
}

TEST_F(FormWindows, TabOnAnObjectOutsideTheFormEntersTheForm) {
  // The picture's window hands the key to the page, which moves into the
  // form from its start (Shift: its end).
  struct Case {
    bool shift;
    int32_t focused;
  };
  for (const Case& c : {Case{false, 21}, Case{true, 29}}) {
    ASSERT_NE(Window(90), nullptr);
    Window(90)->SetFocus();
    ASSERT_EQ(FocusedObject(), 90);
    if (c.shift) host.KeyDown(VK_SHIFT);
    host.PressKey(VK_TAB);
    if (c.shift) host.KeyUp(VK_SHIFT);
    host.RunUntilIdle();
    EXPECT_EQ(FocusedObject(), c.focused) << c.shift;
  }
}

TEST_F(FormWindows, NumberFieldRefusesLettersWithABeepButKeepsEditingKeys) {
  Window(22)->SetFocus();
  host.PressKey(VK_END);
  host.TypeText(u"1a,5");
  host.PressKey(VK_BACK);
  host.RunUntilIdle();
  auto* entry = dynamic_cast<CWndFormEntry*>(Window(22));
  EXPECT_EQ(entry->GetEdit()->GetWindowText(), WString(u"71,"));
  EXPECT_EQ(host.Beeps().size(), 1u);
  // Clipboard keys still work in a filtered field, pasted text is not
  // filtered.
  host.KeyDown(VK_CONTROL);
  host.PressKey('A');
  host.KeyUp(VK_CONTROL);
  ui::input::Text(u"");
  entry->GetEdit()->SetSel(0, -1);
  host.KeyDown(VK_CONTROL);
  host.PressKey('C');
  host.PressKey(VK_END);
  host.PressKey('V');
  host.KeyUp(VK_CONTROL);
  host.RunUntilIdle();
  EXPECT_EQ(entry->GetEdit()->GetWindowText(), WString(u"71,71,"));
}

TEST_F(FormWindows, TextLongerThanTheLimitIsCutAndControlCharactersNeverReachTheVariable) {
  Window(21)->SetFocus();
  host.TypeText(u"abcdefghijklmnopqrstuvwxyz");
  host.RunUntilIdle();
  EXPECT_EQ(Var(60), WString(u"abcdefghijkl"));
  // A megabyte pasted into the full field adds nothing; into an emptied one
  // it is cut at the limit, control characters and all stay out.
  auto* entry = dynamic_cast<CWndFormEntry*>(Window(21));
  entry->GetEdit()->SetSel(0, -1);
  entry->GetEdit()->Clear();
  std::u16string big(1 << 20, u'x');
  big[1] = u'\t';
  big[2] = u'\x07';
  entry->GetEdit()->ReplaceSel(WString(big));
  host.RunUntilIdle();
  EXPECT_EQ(Var(60).GetLength(), 12);
}

TEST_F(FormWindows, PagePicturesShowTypedTextAndMaskPasswords) {
  Window(22)->SetFocus();
  host.PressKey(VK_END);
  host.TypeText(u"888888");
  host.RunUntilIdle();
  Window(23)->SetFocus();
  host.TypeText(u"hunter2");
  host.RunUntilIdle();
  EXPECT_EQ(Var(65), WString(u"hunter2"));

  CBmp typed;
  ASSERT_TRUE(typed.Create(300, 200));
  RenderPageToDC(typed.m_pDC.get(), &page, Page(12), 300, 200, 0, 0, false, false);
  // The number field has no variable; its picture still shows what was
  // typed (wider than the default "7").
  const RECT numberText{13, 43, 127, 59};
  EXPECT_GT(DarkPixels(typed, numberText), 60);
  // The password shows as its mask: as many stars as characters, the same
  // picture whatever the characters.
  auto* secret = dynamic_cast<CWndFormEntry*>(Window(23));
  secret->SetValueText(WString(u"abcdefg"));
  CBmp other;
  ASSERT_TRUE(other.Create(300, 200));
  RenderPageToDC(other.m_pDC.get(), &page, Page(12), 300, 200, 0, 0, false, false);
  for (int y = 70; y < 92; ++y)
    for (int x = 10; x < 130; ++x) ASSERT_EQ(typed.m_pDC->GetPixel(x, y), other.m_pDC->GetPixel(x, y)) << x << "," << y;
}

TEST_F(FormWindows, ResetAndSetValueFollowTheirRules) {
  auto* name = dynamic_cast<CWndFormEntry*>(Window(21));
  name->SetValueText(WString(u"Ann"));
  host.RunUntilIdle();
  EXPECT_EQ(Var(60), WString(u"Ann"));
  EXPECT_EQ(SelectChanges(40), 0);
  // Reset to the default text (empty) is a change: it fires once.
  name->ResetForm();
  host.RunUntilIdle();
  EXPECT_EQ(Var(60), WString());
  EXPECT_EQ(SelectChanges(40), 1);
  // Typing what the variable already holds fires nothing.
  name->SetValueText(WString(u"B"));
  name->GetEdit()->SetSel(0, -1);
  name->SetFocus();
  host.TypeText(u"B");
  host.RunUntilIdle();
  EXPECT_EQ(SelectChanges(40), 1);
}

TEST_F(FormWindows, ListsTakeTheirVariablesAtTheStartAndFollowMouseAndKeyboard) {
  // A value that names no entry is emptied; one that names entries in
  // another case and order becomes the entries' own texts in list order.
  EXPECT_EQ(Var(61), WString());
  EXPECT_EQ(Var(62), WString(u"Apple,Cherry"));
  auto* drop = dynamic_cast<CWndFormList*>(Window(24))->GetDrop();
  EXPECT_EQ(drop->GetCurSel(), -1);

  host.Click(Screen(210, 21));
  host.RunUntilIdle();
  ASSERT_TRUE(drop->IsDropped());
  ui::ListBox* dropped = drop->DroppedList();
  RECT r;
  dropped->GetWindowRect(&r);
  const int row = dropped->GetItemHeight();
  host.MouseMove(POINT{r.left + 20, r.top + 1 + row / 2});
  host.Click(POINT{r.left + 20, r.top + 1 + 2 * row + row / 2});
  host.RunUntilIdle();
  EXPECT_FALSE(drop->IsDropped());
  EXPECT_EQ(Var(61), WString(u"Blue"));
  host.PressKey(VK_UP);
  host.RunUntilIdle();
  EXPECT_EQ(Var(61), WString(u"Green"));
  // Escape leaves an open list without choosing.
  host.PressKey(VK_F4);
  host.PressKey(VK_DOWN);
  host.PressKey(VK_ESCAPE);
  host.RunUntilIdle();
  EXPECT_EQ(Var(61), WString(u"Green"));

  auto* list = dynamic_cast<CWndFormList*>(Window(25))->GetList();
  const int h = list->GetItemHeight();
  host.Click(Screen(200, 40 + 2 + h + h / 2));
  host.RunUntilIdle();
  EXPECT_EQ(Var(62), WString(u"Banana"));
  host.KeyDown(VK_CONTROL);
  host.Click(Screen(200, 40 + 2 + 2 * h + h / 2));
  host.KeyUp(VK_CONTROL);
  host.RunUntilIdle();
  EXPECT_EQ(Var(62), WString(u"Banana,Cherry"));
  host.PressKey(VK_HOME);
  host.KeyDown(VK_SHIFT);
  host.PressKey(VK_DOWN);
  host.KeyUp(VK_SHIFT);
  host.RunUntilIdle();
  EXPECT_EQ(Var(62), WString(u"Apple,Banana"));
}

TEST_F(FormWindows, SetValueSelectsTheEntriesFoundWhateverTheirCase) {
  auto* fruits = dynamic_cast<CWndFormList*>(Window(25));
  const struct {
    const char16_t* given;
    const char16_t* stored;
  } cases[] = {
      {u"Cherry,Apple", u"Cherry,Apple"},  // the text's order, the entries found
      {u"apple\r\nKiwi", u"apple"},        // lines split, unknown entries dropped
      {u"", u""},
      {u",,banana,,", u"banana"},
  };
  for (const auto& c : cases) {
    std::u16string given = c.given;
    fruits->SetValueText(WString(given));
    EXPECT_EQ(Var(62), WString(c.stored)) << WString(given).ToUtf8();
  }
  EXPECT_EQ(fruits->GetList()->SendMessage(LB_GETSELCOUNT), 1);
}

TEST_F(FormWindows, RadioGroupAndCheckBoxStoreWhatTheLearnerChecks) {
  auto* small = dynamic_cast<CWndFormRadio*>(Window(27));
  auto* large = dynamic_cast<CWndFormRadio*>(Window(28));
  auto* agree = dynamic_cast<CWndFormRadio*>(Window(29));
  // The group's empty variable decides over the "checked" mark; a check box
  // bound to "0" is checked (any value counts).
  EXPECT_EQ(small->GetCheck() + large->GetCheck(), 0);
  EXPECT_EQ(agree->GetCheck(), 1);

  host.Click(Screen(20, 120));
  host.RunUntilIdle();
  EXPECT_EQ(Var(63), WString(u"small"));
  host.PressKey(VK_TAB);
  host.PressKey(VK_SPACE);
  host.RunUntilIdle();
  EXPECT_EQ(Var(63), WString(u"large"));
  EXPECT_EQ(small->GetCheck(), 0);
  EXPECT_EQ(large->GetCheck(), 1);

  host.Click(Screen(160, 120));
  host.RunUntilIdle();
  EXPECT_EQ(agree->GetCheck(), 0);
  EXPECT_EQ(Var(64), WString());
  host.PressKey(VK_SPACE);
  host.RunUntilIdle();
  EXPECT_EQ(Var(64), WString(u"on"));
  // Reset follows the marks of the title and fires nothing.
  agree->ResetForm();
  large->ResetForm();
  EXPECT_EQ(Var(64), WString());
  EXPECT_EQ(Var(63), WString(u"large"));
}

TEST_F(FormWindows, DrawingAPageWithoutWindowsChangesNoVariable) {
  page.SetPage(nullptr);
  host.RunUntilIdle();
  title.FindVariableById(61)->SetValue(WString(u"blue"));
  title.FindVariableById(62)->SetValue(WString(u"cherry,nothing"));
  CBmp picture;
  ASSERT_TRUE(picture.Create(300, 200));
  RenderPageToDC(picture.m_pDC.get(), nullptr, Page(12), 300, 200, 0, 0, false, false);
  EXPECT_EQ(Var(61), WString(u"blue"));
  EXPECT_EQ(Var(62), WString(u"cherry,nothing"));
  // The drop-down shows the entry the value names.
  EXPECT_GT(DarkPixels(picture, RECT{153, 13, 200, 29}), 10);
}

// A field's own background colour fills its control on the display.
TEST_F(FormWindows, FieldsShowTheirOwnBackgroundColour) {
  constexpr COLORREF kCream = RGB(255, 255, 192);
  EXPECT_EQ(At(125, 28), RGB(255, 255, 255));
  dynamic_cast<CObjFormEntry*>(Object(21))->m_crBackground = kCream;
  dynamic_cast<CObjFormList*>(Object(25))->m_crBackground = kCream;
  page.SetPage(nullptr);
  page.SetPage(Page(12));
  host.RunUntilIdle();
  // Inside the borders, clear of text and scroll bar.
  EXPECT_EQ(At(125, 28), kCream);
  EXPECT_EQ(At(200, 97), kCream);
  EXPECT_EQ(At(200, 66), kCream);              // behind an item not chosen
  EXPECT_EQ(At(140, 28), RGB(255, 255, 255));  // the page between them
}

class CustomBoxes : public FormWindows {
 protected:
  void SetUp() override {
    LoadTitle("runtime", "runtime/forms.xml");
    LoadRadioButtonImages(title);
    Show(12);
  }
  void TearDown() override {
    FreeFormElementPictures();
    FormWindows::TearDown();
  }
};

TEST_F(CustomBoxes, RadioButtonsShowTheTitlesPicturesCheckBoxesTheStandardLook) {
  auto* small = dynamic_cast<CWndFormRadio*>(Window(27));
  EXPECT_TRUE(small->HasCustomPictures());
  EXPECT_FALSE(dynamic_cast<CWndFormRadio*>(Window(29))->HasCustomPictures());
  EXPECT_EQ(At(15, 115), RGB(128, 128, 0));  // off
  host.Click(Screen(40, 120));
  host.RunUntilIdle();
  EXPECT_EQ(At(15, 115), RGB(0, 0, 128));  // on
  EXPECT_EQ(At(15, 140), RGB(128, 128, 0));
}

class MenuWindow : public FormWindows {
 protected:
  void SetUp() override {
    LoadTitle("runtime", "runtime/forms.xml");
    Show(13);
    view.records.clear();
    host.SetAutoAdvance(false);
  }
  CWndMenu* Menu() { return dynamic_cast<CWndMenu*>(Window(30)); }
  POINT OnItem(int index) {
    RECT r = Menu()->GetItemRects()[size_t(index)];
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    Menu()->ClientToScreen(&p);
    return p;
  }
  // The pointer moving onto a pop-up item: the window that holds the
  // capture lets go at the first move, the pop-up takes the next.
  void MoveOnto(POINT p) {
    host.MouseMove(POINT{p.x - 1, p.y});
    host.MouseMove(p);
    host.RunUntilIdle();
  }
  POINT OnPopupItem(CPopMenu* popup, int index) {
    RECT r = popup->GetItemRects()[size_t(index)];
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    popup->ClientToScreen(&p);
    return p;
  }
};

TEST_F(MenuWindow, OpensOnHoverClosesASecondAfterLeavingAndItsItemsNavigate) {
  ASSERT_NE(Menu(), nullptr);
  // The bar has the size of its items.
  EXPECT_EQ(Menu()->GetItemRects().size(), 2u);
  host.MouseMove(OnItem(1));
  host.RunUntilIdle();
  CPopMenu* popup = Menu()->GetOpenPopup();
  ASSERT_NE(popup, nullptr);
  RECT item = Menu()->GetItemRects()[1], pr;
  popup->GetWindowRect(&pr);
  POINT below{item.left, item.bottom};
  Menu()->ClientToScreen(&below);
  EXPECT_EQ(pr.left, below.x);
  EXPECT_EQ(pr.top, below.y);

  // Away from both: open for a while, closed after a second.
  host.MouseMove(Screen(250, 150));
  host.RunUntilIdle();
  host.Advance(900);
  EXPECT_NE(Menu()->GetOpenPopup(), nullptr);
  host.Advance(200);
  host.RunUntilIdle();
  EXPECT_EQ(Menu()->GetOpenPopup(), nullptr);

  // Into the pop-up and onto its first item: its action goes to the view.
  host.MouseMove(OnItem(1));
  host.RunUntilIdle();
  popup = Menu()->GetOpenPopup();
  ASSERT_NE(popup, nullptr);
  MoveOnto(OnPopupItem(popup, 0));
  EXPECT_EQ(popup->GetHotItem(), 0);
  host.Click(OnPopupItem(popup, 0));
  host.RunUntilIdle();
  ASSERT_EQ(view.records.size(), 1u);
  EXPECT_EQ(view.records[0]->source->GetId(), 30);
  EXPECT_EQ(view.records[0]->thenItem->m_pTargetObject, Object(12));
  EXPECT_EQ(Menu()->GetOpenPopup(), nullptr);

  // A bar item runs at once; an item whose page was removed has no target,
  // and a separator runs nothing.
  host.MouseMove(OnItem(0));
  host.Click(OnItem(0));
  host.RunUntilIdle();
  ASSERT_EQ(view.records.size(), 2u);
  host.MouseMove(OnItem(1));
  host.RunUntilIdle();
  popup = Menu()->GetOpenPopup();
  ASSERT_NE(popup, nullptr);
  MoveOnto(OnPopupItem(popup, 1));
  host.Click(OnPopupItem(popup, 1));
  host.RunUntilIdle();
  EXPECT_EQ(view.records.size(), 2u);
  popup = Menu()->GetOpenPopup();
  ASSERT_NE(popup, nullptr);
  MoveOnto(OnPopupItem(popup, 2));
  host.Click(OnPopupItem(popup, 2));
  host.RunUntilIdle();
  ASSERT_EQ(view.records.size(), 3u);
  EXPECT_EQ(view.records[2]->thenItem->m_pTargetObject, nullptr);
}

TEST_F(MenuWindow, HotItemShowsItsHoverColours) {
  const RECT item = Menu()->GetItemRects()[0];
  EXPECT_EQ(At(10 + item.left + 2, 10 + item.top + 2), RGB(0xC0, 0xC0, 0xC0));
  host.MouseMove(OnItem(0));
  host.RunUntilIdle();
  EXPECT_EQ(At(10 + item.left + 2, 10 + item.top + 2), RGB(0, 0, 0x80));
}

}  // namespace
