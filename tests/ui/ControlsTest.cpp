// Standard controls (edit, button, static) and dialogs run by keyboard.
#include "UiTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Static.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowClass.h"

namespace uitest {
namespace {

// A parent that logs the notifications of its controls as "id:code".
class Parent : public LogWindow {
 public:
  using LogWindow::LogWindow;
  // In order of arrival. MakeEdit empties it once the control is set up, so a test counts just
  // what its own input causes.
  std::vector<std::string> notes;

 protected:
  bool OnCommand(UINT id, UINT code, ui::Window*) override {
    // Both numbers are decimal: control 5 with code 0 gives "5:0".
    notes.push_back(std::to_string(id) + ":" + std::to_string(code));
    return true;
  }
};

// Gives each test a borderless popup at the screen's origin, so a child's place in the parent is
// also its place on the screen: a click at (20, 20) hits a control placed at (10, 10).
class Controls : public UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(0, 0, 300, 200), nullptr, 0));
  }
  // Makes the edit with id 7, focuses it and lets the messages that follow run before the notes
  // are cleared, so creation and focus leave no entries behind. The fixture owns the edit, and the
  // next call destroys it: a pointer from an earlier call must not be used after that.
  ui::Edit* MakeEdit(DWORD style, const char16_t* text = u"") {
    edit = std::make_unique<ui::Edit>();
    EXPECT_TRUE(edit->CreateEx(WS_EX_CLIENTEDGE, ui::kEditClass, text, WS_CHILD | WS_VISIBLE | style,
                               Rc(10, 10, 210, 90), &parent, 7));
    edit->SetFocus();
    host.RunUntilIdle();
    parent.notes.clear();
    return edit.get();
  }
  // The modifier is held down around the key, as a user would do it, and released so that later
  // keys arrive plain.
  void Ctrl(UINT key) {
    host.KeyDown(VK_CONTROL);
    host.PressKey(key);
    host.KeyUp(VK_CONTROL);
  }
  void Shift(UINT key) {
    host.KeyDown(VK_SHIFT);
    host.PressKey(key);
    host.KeyUp(VK_SHIFT);
  }

  // Declared before the edit and so destroyed after it: the child goes while its parent still
  // exists.
  Parent parent{&log, "P"};
  std::unique_ptr<ui::Edit> edit;
};

// One row of the typing table: the style the edit is made with, the input played to it and the
// text it must hold afterwards.
struct EditCase {
  const char* name;
  DWORD style;
  std::function<void(Controls*, host::HeadlessHost&)> input;
  std::u16string want;
};

// Makes the protected key helpers public. The table's lambdas get a Controls pointer, through
// which they could not call them, and cast it to this class. The cast holds because the tests that
// use it run on this fixture.
class EditTyping : public Controls {
 public:
  using Controls::Ctrl;
  using Controls::Shift;
};

TEST_F(EditTyping, KeysEditTheText) {
  const EditCase cases[] = {
      {"insert in the middle", ES_AUTOHSCROLL,
       [](Controls*, host::HeadlessHost& h) {
         h.TypeText(u"hello");
         h.PressKey(VK_LEFT);
         // Two steps left from the end put the caret between "hel" and "lo".
         h.PressKey(VK_LEFT);
         h.TypeText(u"X");
       },
       u"helXlo"},
      {"shift selects, typing replaces", ES_AUTOHSCROLL,
       [](Controls* c, host::HeadlessHost& h) {
         h.TypeText(u"abc def");
         h.PressKey(VK_HOME);
         // Selects from the start to the end, so the next character replaces all seven.
         static_cast<EditTyping*>(c)->Shift(VK_END);
         h.TypeText(u"z");
       },
       u"z"},
      {"backspace and delete", ES_AUTOHSCROLL,
       [](Controls*, host::HeadlessHost& h) {
         h.TypeText(u"abcd");
         // Leaves "abc"; Home and Delete then take the "a".
         h.PressKey(VK_BACK);
         h.PressKey(VK_HOME);
         h.PressKey(VK_DELETE);
         h.PressKey(VK_BACK);  // nothing before the caret
       },
       u"bc"},
      {"single line ignores Enter", ES_AUTOHSCROLL,
       [](Controls*, host::HeadlessHost& h) {
         h.TypeText(u"a");
         h.PressKey(VK_RETURN);
         h.TypeText(u"b");
       },
       u"ab"},
      {"multi-line Enter breaks the line, Up goes back", ES_MULTILINE | ES_WANTRETURN,
       [](Controls*, host::HeadlessHost& h) {
         h.TypeText(u"ab");
         h.PressKey(VK_RETURN);
         h.TypeText(u"cd");
         // The caret goes from the end of "cd" to the end of "ab", so the X lands before the line
         // break, which the text holds as \r\n.
         h.PressKey(VK_UP);
         h.TypeText(u"X");
       },
       u"abX\r\ncd"},
      {"cut and paste through the clipboard", ES_AUTOHSCROLL,
       [](Controls* c, host::HeadlessHost& h) {
         h.TypeText(u"hello");
         h.PressKey(VK_HOME);
         h.PressKey(VK_RIGHT);
         // The caret stands after the "h", so two steps select "el". Cutting leaves "hlo", and
         // pasting twice at the end gives "hloelel".
         static_cast<EditTyping*>(c)->Shift(VK_RIGHT);
         static_cast<EditTyping*>(c)->Shift(VK_RIGHT);
         static_cast<EditTyping*>(c)->Ctrl('X');
         h.PressKey(VK_END);
         static_cast<EditTyping*>(c)->Ctrl('V');
         static_cast<EditTyping*>(c)->Ctrl('V');
       },
       u"hloelel"},
      {"read-only refuses typing", ES_AUTOHSCROLL | ES_READONLY,
       [](Controls*, host::HeadlessHost& h) {
         h.TypeText(u"abc");
         h.PressKey(VK_BACK);
       },
       u"start"},
  };
  for (const EditCase& k : cases) {
    // A read-only edit needs its text from the start, since typing cannot put it there. Each case
    // gets a new edit, so no text or selection carries over.
    ui::Edit* e = MakeEdit(k.style, k.style & ES_READONLY ? u"start" : u"");
    k.input(this, host);
    host.RunUntilIdle();
    EXPECT_EQ(e->GetWindowText().str(), k.want) << k.name;
  }
}

TEST_F(Controls, EditLimitsWhatTheUserEnters) {
  ui::Edit* e = MakeEdit(ES_AUTOHSCROLL);
  e->SetLimitText(3);
  host.TypeText(u"abcd");
  host.RunUntilIdle();
  EXPECT_EQ(e->GetWindowText(), u"abc");
  // The fourth character is refused and the parent is told so. The search asks whether the notice
  // came, not how often.
  EXPECT_NE(std::find(parent.notes.begin(), parent.notes.end(), "7:" + std::to_string(EN_MAXTEXT)), parent.notes.end());
  // The program may set a longer text; pasting is cut to the limit.
  e->SetWindowText(u"longer");
  EXPECT_EQ(e->GetWindowText(), u"longer");
  // Emptied first so that the whole limit is free for the paste: of "12345" three characters fit.
  e->SetWindowText(u"");
  host.SetClipboard({{"text", "12345"}});
  e->Paste();
  EXPECT_EQ(e->GetWindowText(), u"123");
}

TEST_F(Controls, PasswordEditKeepsItsTextOffTheClipboard) {
  ui::Edit* e = MakeEdit(ES_PASSWORD | ES_AUTOHSCROLL);
  // A known text is put there first, so that a copy or cut that got through would show as a
  // change.
  host.SetClipboard({{"text", "before"}});
  host.TypeText(u"secret");
  // Selects everything, so Copy and Cut have something to take; without a selection the test would
  // prove nothing.
  e->SetSel(0, -1);
  e->Copy();
  e->Cut();
  host.RunUntilIdle();
  std::string clip;
  ASSERT_TRUE(host.GetClipboard("text", &clip));
  EXPECT_EQ(clip, "before");
  // Cut must not delete either, or the text would be lost without having reached the clipboard.
  EXPECT_EQ(e->GetWindowText(), u"secret");
  EXPECT_EQ(e->GetPasswordChar(), u'*');
}

TEST_F(Controls, EditReportsChangesAsWindowsDoes) {
  struct Case {
    DWORD style;
    bool changeOnSetText;
  };
  // Setting the text from the program reports EN_CHANGE for a single-line edit but not for a
  // multi-line one; a typed character reports it once in both.
  for (const Case& k : {Case{ES_AUTOHSCROLL, true}, Case{ES_MULTILINE, false}}) {
    ui::Edit* e = MakeEdit(k.style);
    e->SetWindowText(u"x");
    std::string change = "7:" + std::to_string(EN_CHANGE);
    EXPECT_EQ(std::count(parent.notes.begin(), parent.notes.end(), change), k.changeOnSetText ? 1 : 0);
    // Drops what SetWindowText caused, so the next count covers the typed character alone.
    parent.notes.clear();
    host.TypeText(u"y");
    host.RunUntilIdle();
    EXPECT_EQ(std::count(parent.notes.begin(), parent.notes.end(), change), 1);
    EXPECT_TRUE(e->GetModify());
  }
}

TEST_F(Controls, EditSelectionByMessagesAndMouse) {
  ui::Edit* e = MakeEdit(ES_AUTOHSCROLL, u"one two three");
  int s = 0, t = 0;
  // An end of -1 stands for the end of the text, here 13.
  e->SetSel(0, -1);
  e->GetSel(&s, &t);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(t, 13);
  // The end is exclusive: 4 to 7 is "two". Its replacement shortens the text to 11 characters, so
  // "three" then runs from 6 to 11.
  e->SetSel(4, 7);
  e->ReplaceSel(u"2");
  EXPECT_EQ(e->GetWindowText(), u"one 2 three");
  // Double click on the last word selects it.
  RECT wr;
  e->GetWindowRect(&wr);
  // Window rectangles are in screen coordinates, as the host's mouse positions are.
  POINT end{wr.right - 12, wr.top + 8};
  host.DoubleClick(end);
  host.RunUntilIdle();
  e->GetSel(&s, &t);
  EXPECT_EQ(s, 6);
  EXPECT_EQ(t, 11);
  // A click at the far left puts the caret at the start.
  host.Advance(1000);
  host.Click(POINT{wr.left + 3, wr.top + 8});
  host.RunUntilIdle();
  e->GetSel(&s, &t);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(t, 0);
}

TEST_F(Controls, ButtonClicksOnReleaseInsideAndBySpace) {
  ui::Button b;
  ASSERT_TRUE(b.Create(ui::kButtonClass, u"Go", WS_CHILD | WS_VISIBLE | WS_TABSTOP, Rc(10, 10, 90, 40), &parent, 5));
  host.RunUntilIdle();
  // The button's id and the click code, BN_CLICKED, which is 0.
  const std::string clicked = "5:0";
  struct Case {
    const char* name;
    std::function<void()> act;
    int clicks;
  };
  // All cases share one button and run in this order. The disabling one comes last, as nothing
  // enables the button again.
  const Case cases[] = {
      {"click",
       [&] {
         host.Click(POINT{20, 20});
       },
       1},
      {"released outside",
       [&] {
         host.MouseDown(POINT{20, 20});
         // (150, 150) lies outside the button, which ends at (90, 40), so the release there must
         // not count as a click.
         host.MouseMove(POINT{150, 150});
         host.MouseUp(POINT{150, 150});
       },
       0},
      {"space", [&] { host.PressKey(VK_SPACE); }, 1},
      {"BM_CLICK", [&] { b.SendMessage(BM_CLICK); }, 1},
      {"disabled",
       [&] {
         b.EnableWindow(FALSE);
         host.Click(POINT{20, 20});
       },
       0},
  };
  for (const Case& k : cases) {
    parent.notes.clear();
    // Time passes between cases, so that a click is not paired with the previous case's click on
    // the same spot as a double click.
    host.Advance(1000);
    k.act();
    host.RunUntilIdle();
    EXPECT_EQ(std::count(parent.notes.begin(), parent.notes.end(), clicked), k.clicks) << k.name;
    // The pressed look must be gone as well, also after a release outside.
    EXPECT_FALSE(b.IsPushed()) << k.name;
  }
}

TEST_F(Controls, StaticTextLetsClicksThrough) {
  ui::Static s;
  ASSERT_TRUE(s.Create(ui::kStaticClass, u"Label", WS_CHILD | WS_VISIBLE, Rc(10, 10, 90, 40), &parent, 6));
  host.RunUntilIdle();
  // Forgets what creating the windows logged, so the comparison sees the click alone.
  log.clear();
  host.Click(POINT{20, 20});
  host.RunUntilIdle();
  EXPECT_EQ(log, (Log{"P:ldown", "P:lup"}));
  EXPECT_EQ(ui::WindowFromPoint(POINT{20, 20}), &parent);
}

// ---- Dialogs ----

ui::DialogTemplate AskTemplate() {
  ui::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.cx = 129;
  t.cy = 111;
  t.caption = u"Ask";
  // Places and sizes are in dialog units, not pixels. The order is also the tab order: the field,
  // OK, then Cancel; the label is no tab stop.
  t.items = {
      {ui::kStaticClass, u"Name", 0xFFFF, 15, 55, 100, 8, SS_CENTER},
      {ui::kEditClass, u"", 100, 15, 68, 100, 14, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
      {ui::kButtonClass, u"OK", IDOK, 11, 93, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
      {ui::kButtonClass, u"Cancel", IDCANCEL, 68, 93, 50, 14, WS_TABSTOP},
  };
  return t;
}

class AskDialog : public ui::Dialog {
 public:
  explicit AskDialog(ui::Window* owner) : ui::Dialog(AskTemplate(), owner) {}
  // Filled in OnOK alone, so it stays empty when the dialog is cancelled, whatever was typed.
  WString answer;
  bool initialised = false;

 protected:
  bool OnInitDialog() override {
    initialised = true;
    return Dialog::OnInitDialog();
  }
  void OnOK() override {
    answer = GetDlgItemText(100);
    // Returning before the base's OnOK leaves the dialog running, so the user can go on typing.
    if (answer.IsEmpty()) return;  // stays open
    Dialog::OnOK();
  }
};

// DoModal does not return until the dialog ends, so each case's input is queued beforehand and
// played by the host while the dialog runs. Afterwards the owner must be enabled and active again.
TEST_F(Controls, DialogRunsByKeyboard) {
  struct Case {
    const char* name;
    std::vector<std::function<void(host::HeadlessHost&)>> steps;
    int result;
    const char16_t* answer;
  };
  const Case cases[] = {
      {"type and Enter",
       {[](auto& h) {
         h.TypeText(u"Ann");
         h.PressKey(VK_RETURN);
       }},
       IDOK,
       u"Ann"},
      {"Escape",
       {[](auto& h) {
         h.TypeText(u"x");
         h.PressKey(VK_ESCAPE);
       }},
       IDCANCEL,
       u""},
      {"Enter on an empty field stays, then a name",
       {[](auto& h) { h.PressKey(VK_RETURN); },
        [](auto& h) {
          // Reached with the dialog still open, because Enter on the empty field did not end it.
          h.TypeText(u"Bo");
          h.PressKey(VK_RETURN);
        }},
       IDOK,
       u"Bo"},
      {"Tab to Cancel, Enter presses it",
       {[](auto& h) {
         h.TypeText(u"x");
         // The first Tab goes to OK, the second to Cancel. Enter then presses the focused button
         // rather than the default one, so OnOK does not run and the answer stays empty.
         h.PressKey(VK_TAB);
         h.PressKey(VK_TAB);
         h.PressKey(VK_RETURN);
       }},
       IDCANCEL,
       u""},
      {"Shift+Tab from the field wraps to Cancel",
       {[](auto& h) {
         h.KeyDown(VK_SHIFT);
         // The field is the first tab stop, so going back from it wraps round to the last, which
         // Space then presses.
         h.PressKey(VK_TAB);
         h.KeyUp(VK_SHIFT);
         h.PressKey(VK_SPACE);
       }},
       IDCANCEL,
       u""},
  };
  for (const Case& k : cases) {
    AskDialog dlg(&parent);
    // The step is copied into the queued function, which runs later, inside DoModal.
    for (auto& step : k.steps) host.QueueStep([&host = host, step] { step(host); });
    int result = dlg.DoModal();
    // A dialog that closed too early would leave steps unplayed: had the first Enter ended the
    // empty one, the step typing "Bo" would still be waiting.
    EXPECT_EQ(host.PendingSteps(), 0u) << k.name;
    EXPECT_EQ(result, k.result) << k.name;
    EXPECT_EQ(dlg.answer, k.answer) << k.name;
    EXPECT_TRUE(dlg.initialised);
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_TRUE(parent.IsWindowEnabled());
    EXPECT_EQ(ui::GetActiveWindow(), &parent);
  }
  // Stops here if no loop was recorded, since back() on an empty container is undefined.
  ASSERT_FALSE(host.ModalLoops().empty());
  EXPECT_EQ(host.ModalLoops().back().caption, u"Ask");
}

// The edit has the focus before the dialog takes it, and must have it again once the dialog has
// closed.
TEST_F(Controls, FocusComesBackToTheOwnersControlAfterAModalRun) {
  ui::Edit* e = MakeEdit(ES_AUTOHSCROLL);
  AskDialog dlg(&parent);
  host.QueueStep([&] { host.PressKey(VK_ESCAPE); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(ui::GetFocus(), e);
}

TEST_F(Controls, DialogIsLaidOutInDialogUnits) {
  AskDialog dlg(&parent);
  // A failed ASSERT inside the step leaves just the lambda, so this flag, set near its end, tells
  // the test that the checks were run through.
  bool checked = false;
  host.QueueStep([&] {
    RECT r;
    dlg.GetClientRect(&r);
    // Horizontal units are quarters of 6 pixels and vertical ones eighths of 13: 129 * 6 / 4 =
    // 193.5, rounded to 194, and 111 * 13 / 8 = 180.4, rounded to 180.
    EXPECT_EQ(r, Rc(0, 0, 194, 180));  // 129 x 111 units of 6 x 13
    ui::Window* field = dlg.GetDlgItem(100);
    ASSERT_NE(field, nullptr);
    RECT f = field->GetRectInParent();
    // Each edge is converted and rounded by itself. The bottom is 68 + 14 = 82 units, 82 * 13 / 8
    // = 133.25, so 133; a height rounded separately (22.75 to 23) and added to the top at 111
    // would give 134.
    EXPECT_EQ(f, Rc(23, 111, 173, 133));
    EXPECT_EQ(ui::GetFocus(), field);  // first tab stop
    EXPECT_FALSE(parent.IsWindowEnabled());
    // Centred on its owner (kept inside the work area).
    RECT w;
    dlg.GetWindowRect(&w);
    // The owner spans 0 to 300, so its middle is 150. The tolerance allows for a width that cannot
    // be halved evenly.
    EXPECT_NEAR((w.left + w.right) / 2.0, 150.0, 1.0);
    checked = true;
    // The value given here is what DoModal returns; it need not be a button's id.
    dlg.EndDialog(42);
  });
  EXPECT_EQ(dlg.DoModal(), 42);
  EXPECT_TRUE(checked);
}

TEST_F(Controls, DialogShowsInTheScreenshot) {
  AskDialog dlg(nullptr);
  std::shared_ptr<Bitmap> shot;
  host.QueueStep([&] {
    // Lets pending messages, painting among them, run before the picture is taken.
    host.RunUntilIdle();
    shot = host.Screenshot(dlg.GetSafeHwnd());
    // For looking at the result by eye: UI_SHOT names the file to save to, and without it nothing
    // is written.
    if (getenv("UI_SHOT")) host.SaveScreenshot(dlg.GetSafeHwnd(), getenv("UI_SHOT"));
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  ASSERT_TRUE(shot);
  // Caption bar, dialog face and the white edit field.
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(shot->Width() / 2, 3 + 4)), ui::GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(6, 30)), ui::GetSysColor(COLOR_BTNFACE));
  // Past the 3 pixel frame and 18 pixel caption this is client point (60, 120), inside the field's
  // 23 to 173 by 111 to 133.
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(3 + 60, 3 + 18 + 120)), ui::GetSysColor(COLOR_WINDOW));
}

// A window that shows text of its own, as a rich-text block does: it
// answers the text messages through the typed hooks and records the
// selection asked of it.
class OwnTextWindow : public ui::Window {
 public:
  WString shown = u"words shown";
  std::vector<std::pair<int, int>> selections;
  std::vector<WString> replacements;
  // Set by a test to choose how a dialog treats this window; DLGC_HASSETSEL makes it select the
  // text on focus, as for an edit.
  UINT dlgCode = 0;

  WString OnGetText() override { return shown; }
  int OnGetTextLength() override { return shown.GetLength(); }
  void OnSetSel(int start, int end) override { selections.emplace_back(start, end); }
  void OnReplaceSel(const WString& text) override { replacements.push_back(text); }
  UINT OnGetDlgCode() override { return dlgCode; }
};

TEST_F(Controls, AWindowWithTextOfItsOwnAnswersTheTextMessages) {
  OwnTextWindow w;
  // The title differs from the shown text, so the answer tells which of the two was read.
  ASSERT_TRUE(w.Create(u"", u"title", WS_CHILD | WS_VISIBLE, Rc(0, 0, 50, 20), &parent, 9));
  EXPECT_EQ(w.GetWindowText(), u"words shown") << "the shown text, not the title";
  EXPECT_EQ(w.GetWindowTextLength(), 11);
  // WM_GETTEXT from any caller: as much as fits, ended inside the buffer.
  struct Case {
    size_t size, copied;
  };
  // The size counts the terminating zero: 4 takes "wor" and the zero, 11 is one short of the whole
  // text, 12 just holds it, and 40 still copies 11. A size of 0 copies nothing.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{4, 3}, Case{11, 10}, Case{12, 11}, Case{40, 11}}) {
    // Four marker characters follow the stated size, so a write past it shows up below.
    std::vector<char16_t> buffer(c.size + 4, u'#');
    EXPECT_EQ(size_t(w.SendMessage(WM_GETTEXT, c.size, LPARAM(buffer.data()))), c.copied) << c.size;
    if (c.size > 0) {
      EXPECT_EQ(std::u16string(buffer.data(), c.copied), std::u16string(u"words shown").substr(0, c.copied));
      EXPECT_EQ(buffer[c.copied], 0) << c.size;
    }
    // With a size of 4, places 4 to 7 must still hold the marker. For size 0 the check starts at
    // place 1.
    for (size_t i = std::max<size_t>(c.size, 1); i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], u'#') << "written past the buffer of " << c.size;
  }
  EXPECT_EQ(w.SendMessage(WM_GETTEXT, 8, 0), 0) << "no buffer";

  // The selection messages arrive typed; a replacement without text is none.
  w.SendMessage(EM_SETSEL, 0, -1);
  w.SendMessage(EM_SETSEL, 3, 7);
  w.SendMessage(EM_REPLACESEL, 0, 0);
  w.SendMessage(EM_REPLACESEL, 0, LPARAM(u"new"));
  // The values arrive as sent, with -1 passed on unchanged rather than turned into a length.
  EXPECT_EQ(w.selections, (std::vector<std::pair<int, int>>{{0, -1}, {3, 7}}));
  EXPECT_EQ(w.replacements, std::vector<WString>{WString(u"new")});

  // A dialog that gives it the focus selects all of it, as it does an edit.
  AskDialog dlg(&parent);
  // Modeless, so the call returns and the test can add a control and move the focus itself.
  ASSERT_TRUE(dlg.CreateModeless(&parent));
  OwnTextWindow field;
  field.dlgCode = DLGC_HASSETSEL;
  ASSERT_TRUE(field.Create(u"", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, Rc(0, 0, 50, 20), &dlg, 101));
  dlg.GotoDlgCtrl(&field);
  // Exactly one selection: moving the focus must not ask twice.
  EXPECT_EQ(field.selections, (std::vector<std::pair<int, int>>{{0, -1}}));
  dlg.DestroyWindow();

  // A plain window answers its own text.
  LogWindow plain(&log, "P");
  ASSERT_TRUE(plain.Create(u"", u"plain title", WS_CHILD, Rc(0, 0, 10, 10), &parent, 10));
  EXPECT_EQ(plain.GetWindowText(), u"plain title");
  char16_t small[6] = {};
  // Six places hold the five letters of "plain" and the zero, and the zero is not counted.
  EXPECT_EQ(plain.SendMessage(WM_GETTEXT, 6, LPARAM(small)), 5);
  EXPECT_EQ(std::u16string(small), u"plain");
}

}  // namespace
}  // namespace uitest
