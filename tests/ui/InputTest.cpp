// Mouse and keyboard input: hit-testing, capture and focus notices, double
// clicks, key state, the pre-translate walk, cursors.
#include <functional>

#include "UiTestSupport.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/WindowClass.h"

namespace uitest {
namespace {

// A top-level window at (100, 100) with a client area 300 x 200 and these
// children (client coordinates of the top window):
//   A (10,10)-(110,110), B (60,60)-(160,160) above A, H hidden, D disabled,
//   A1 inside A at (5,5)-(25,25) of A.
class Input : public UiTest {
 protected:
  // Creation order sets the stacking: B is created after A, so it lies above A where they overlap.
  // A1's rectangle counts from A's client area, which puts it at (115,115)-(135,135) on the
  // screen.
  void SetUp() override {
    ASSERT_TRUE(top.CreateEx(0, u"", u"top", WS_POPUP | WS_VISIBLE, Rc(100, 100, 400, 300), nullptr, 0));
    ASSERT_TRUE(a.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(10, 10, 110, 110), &top, 1));
    ASSERT_TRUE(a1.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(5, 5, 25, 25), &a, 11));
    ASSERT_TRUE(b.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(60, 60, 160, 160), &top, 2));
    ASSERT_TRUE(h.Create(u"", u"", WS_CHILD, Rc(200, 10, 250, 60), &top, 3));
    ASSERT_TRUE(d.Create(u"", u"", WS_CHILD | WS_VISIBLE | WS_DISABLED, Rc(200, 100, 250, 150), &top, 4));
    // Creating and showing the windows leaves messages behind. They are drained and the log
    // emptied here, because the tests compare the whole log and would otherwise find set-up
    // entries in it.
    host.RunUntilIdle();
    log.clear();
  }
  void TearDown() override { top.DestroyWindow(); }

  // All six windows write to one log, each entry prefixed with the window's name, so a test can
  // check the order of messages across windows and not just within one.
  LogWindow top{&log, "T"}, a{&log, "A"}, a1{&log, "A1"}, b{&log, "B"}, h{&log, "H"}, d{&log, "D"};
};

TEST_F(Input, WindowFromPointFollowsZOrderVisibilityAndEnabledState) {
  struct Case {
    POINT screen;
    const char* want;
  };
  // The edge points test that right and bottom are exclusive: T covers x 100 to 399 and y 100 to
  // 299, so (399,299) is its last pixel, while (99,99) lies just outside its first.
  const Case cases[] = {
      {{100 + 40, 100 + 20}, "A"},                         // A alone
      {{100 + 17, 100 + 17}, "A1"},                        // grandchild
      {{100 + 80, 100 + 80}, "B"},                         // A and B overlap: B is higher
      {{100 + 220, 100 + 20}, "T"},                        // hidden H is skipped
      {{100 + 220, 100 + 120}, "T"},                       // disabled D passes to its parent
      {{100 + 299, 100 + 199}, "T"}, {{99, 99}, nullptr},  // outside every window
  };
  for (const Case& c : cases) {
    ui::Window* w = ui::WindowFromPoint(c.screen);
    // The cast of a null window gives null, so "no window" becomes an empty string on both sides
    // of the comparison, and a null name is never turned into a std::string.
    auto* lw = dynamic_cast<LogWindow*>(w);
    EXPECT_EQ(lw ? lw->name() : std::string(), c.want ? std::string(c.want) : std::string())
        << c.screen.x << "," << c.screen.y;
  }
}

TEST_F(Input, ClicksReachTheWindowUnderTheMouseInItsClientCoordinates) {
  POINT got{};
  UINT flags = 0;
  // A handler that returns false only watches: the window goes on to treat the message as usual.
  // The filter on WM_RBUTTONDOWN matters, since the release would otherwise overwrite the flags.
  b.handler = [&](UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
    if (m == WM_RBUTTONDOWN) {
      got = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      flags = UINT(wp);
    }
    return false;
  };
  host.KeyDown(VK_SHIFT);
  // B's client area starts at (160,160) on the screen, so the press at (170,175) must arrive as
  // (10,15). Shift is held around the click so that its flag shows up next to the button's own.
  host.Click(POINT{100 + 70, 100 + 75}, 1);
  host.KeyUp(VK_SHIFT);
  host.RunUntilIdle();
  EXPECT_EQ(log, (Log{"T:keydown", "B:rdown", "B:rup", "T:keyup"}));  // T has the focus
  EXPECT_EQ(got, (POINT{10, 15}));
  EXPECT_EQ(flags, MK_RBUTTON | MK_SHIFT);
}

TEST_F(Input, CaptureSendsAllMouseInputToOneWindowAndNoticesItsLoss) {
  a.SetCapture();
  b.SetCapture();
  // Only A is told, since it is the one that lost the capture. Nothing was pumped before this
  // check, so the notice has to be sent from within SetCapture.
  EXPECT_EQ(log, (Log{"A:capturechanged"}));
  EXPECT_EQ(host.CaptureWindow(), b.GetSafeHwnd());
  log.clear();
  POINT got{};
  b.handler = [&](UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_LBUTTONUP) got = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    return false;
  };
  // Outside every window: still B, in B's client coordinates.
  host.MouseDown(POINT{100 + 20, 100 + 20});
  // The release at (50,40) is left of and above B, which gives (-110,-120) in its client
  // coordinates. GET_X_LPARAM keeps the sign; LOWORD would turn -110 into 65426.
  host.MouseUp(POINT{50, 40});
  host.RunUntilIdle();
  EXPECT_EQ(log, (Log{"B:ldown", "B:lup"}));
  EXPECT_EQ(got, (POINT{50 - 160, 40 - 160}));
  log.clear();
  ui::ReleaseCapture();
  EXPECT_EQ(log, (Log{"B:capturechanged"}));
  EXPECT_EQ(ui::GetCapture(), nullptr);
}

TEST_F(Input, FocusChangesSendKillThenSetWithTheOtherWindow) {
  HWND other = reinterpret_cast<HWND>(1);
  b.handler = [&](UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_SETFOCUS) other = reinterpret_cast<HWND>(wp);
    return false;
  };
  a.SetFocus();
  log.clear();
  // SetFocus returns the window that had the focus before, and WM_SETFOCUS names the same window
  // in its wParam, which the handler above stores in `other`.
  EXPECT_EQ(b.SetFocus(), &a);
  EXPECT_EQ(log, (Log{"A:killfocus", "B:setfocus"}));
  EXPECT_EQ(other, a.GetSafeHwnd());
  EXPECT_EQ(ui::GetFocus(), &b);

  // Destroying the focus window gives the focus to its parent.
  log.clear();
  a1.SetFocus();
  log.clear();
  a1.DestroyWindow();
  // The focus moves on before the window goes: A1 still gets its killfocus, and A its setfocus,
  // ahead of A1's destroy messages.
  EXPECT_EQ(log, (Log{"A1:killfocus", "A:setfocus", "A1:destroy", "A1:ncdestroy"}));
  EXPECT_EQ(ui::GetFocus(), &a);
}

TEST_F(Input, DoubleClicksOnlyForClassesThatAskForThem) {
  const ui::WindowClass* dbl =
      ui::RegisterWindowClass(u"DblTest", CS_DBLCLKS, ui::Cursor::Standard(IDC_ARROW), nullptr);
  ASSERT_NE(dbl, nullptr);
  LogWindow c(&log, "C");
  ASSERT_TRUE(c.Create(u"DblTest", u"", WS_CHILD | WS_VISIBLE, Rc(200, 160, 290, 190), &top, 5));
  struct Case {
    ui::Window* target;
    POINT at;
    uint64_t gapMs;
    Log want;
  };
  const Case cases[] = {
      {&c, {100 + 210, 100 + 170}, 100, {"C:ldown", "C:lup", "C:ldbl", "C:lup"}},
      {&c, {100 + 210, 100 + 170}, 600, {"C:ldown", "C:lup", "C:ldown", "C:lup"}},  // too slow
      {&a, {100 + 40, 100 + 20}, 100, {"A:ldown", "A:lup", "A:ldown", "A:lup"}},    // plain class
  };
  for (const Case& k : cases) {
    log.clear();
    host.Click(k.at);
    host.Advance(k.gapMs);
    host.Click(k.at);
    host.RunUntilIdle();
    EXPECT_EQ(log, k.want);
    // The pause keeps the cases apart. Without it the next case's first click, at the same point,
    // could pair with this case's last one and count as a double click.
    host.Advance(1000);
  }
}

TEST_F(Input, APressAHostMenuTookStartsADoubleClick) {
  // The menu closed with the first press's release; the second press lands
  // on the window below.
  ui::RegisterWindowClass(u"DblTest", CS_DBLCLKS, ui::Cursor::Standard(IDC_ARROW), nullptr);
  LogWindow c(&log, "C");
  ASSERT_TRUE(c.Create(u"DblTest", u"", WS_CHILD | WS_VISIBLE, Rc(200, 160, 290, 190), &top, 5));
  struct Case {
    POINT menuPress;
    uint64_t gapMs;
    Log want;
  };
  // This is (310,270) on the screen, inside C, which spans x 300 to 389. The "too far" press at x
  // 350 is still over C, so distance alone, not a change of window, rules out the double click.
  const POINT at{100 + 210, 100 + 170};
  const Case cases[] = {
      {at, 100, {"C:ldbl", "C:lup"}},
      {at, 600, {"C:ldown", "C:lup"}},                      // too slow
      {POINT{at.x + 40, at.y}, 100, {"C:ldown", "C:lup"}},  // too far
  };
  for (const Case& k : cases) {
    log.clear();
    // The press is only reported for double-click tracking, so the log must stay empty until the
    // real click below.
    ui::input::PressTakenByHost(0, k.menuPress);
    host.RunUntilIdle();
    EXPECT_TRUE(log.empty()) << "the menu's press makes no message";
    host.Advance(k.gapMs);
    host.Click(at);
    host.RunUntilIdle();
    EXPECT_EQ(log, k.want);
    host.Advance(1000);
  }
}

TEST_F(Input, DisabledTopLevelWindowsGetNoInput) {
  top.EnableWindow(false);
  log.clear();
  host.Click(POINT{100 + 20, 100 + 20});
  // The wheel neither: a window under a modal dialog does not scroll.
  host.Wheel(-WHEEL_DELTA, POINT{100 + 20, 100 + 20});
  host.RunUntilIdle();
  EXPECT_TRUE(log.empty());
  // Input refused by a disabled window is not silent: the user hears a beep.
  EXPECT_FALSE(host.Beeps().empty());
  top.EnableWindow(true);
}

TEST_F(Input, AHostDialogTakesTheMouseCapture) {
  // A button hovered over holds the capture; the dialog that opens takes
  // the mouse away, and the button is told (so it drops its hover look).
  a.SetCapture();
  log.clear();
  ui::RunHostModal(top.GetSafeHwnd(), [] { return true; });
  EXPECT_EQ(ui::GetCapture(), nullptr);
  // The log is searched rather than compared as a whole, so other messages that the modal run
  // causes do not matter here. The owner must also be enabled again once the run returns.
  EXPECT_NE(std::find(log.begin(), log.end(), "A:capturechanged"), log.end());
  EXPECT_TRUE(top.IsWindowEnabled());
}

TEST_F(Input, KeysGoToTheFocusWindowWithKeyStateAndCharacters) {
  a.SetFocus();
  log.clear();
  short shiftDuringA = 0;
  std::u16string chars;
  a.handler = [&](UINT m, WPARAM wp, LPARAM, LRESULT*) {
    // The key state is read inside the handler because it belongs to the message being handled.
    // Once everything has been pumped, Shift is up again, as the check after the run shows. A held
    // key sets the top bit, which makes the short negative.
    if (m == WM_KEYDOWN && wp == 'A') shiftDuringA = ui::GetKeyState(VK_SHIFT);
    if (m == WM_CHAR) chars += char16_t(wp);
    return false;
  };
  host.TypeText(u"Ab");
  host.PressKey(VK_RETURN);
  host.KeyDown(VK_MENU);
  host.PressKey('X');
  host.KeyUp(VK_MENU);
  host.RunUntilIdle();
  EXPECT_LT(shiftDuringA, 0);
  EXPECT_EQ(ui::GetKeyState(VK_SHIFT) & 0x8000, 0);
  // Alt+X adds nothing here: with Alt held, the character comes as WM_SYSCHAR, which this handler
  // does not collect.
  EXPECT_EQ(chars, u"Ab\r");
  EXPECT_EQ(log, (Log{"A:keydown", "A:keydown", "A:char", "A:keyup", "A:keyup",                    // Shift, A
                      "A:keydown", "A:char", "A:keyup",                                            // b
                      "A:keydown", "A:char", "A:keyup",                                            // Return
                      "A:syskeydown", "A:syskeydown", "A:syschar", "A:syskeyup", "A:syskeyup"}));  // Alt+X
}

TEST_F(Input, CharactersFollowTheirKeyDownInQueueOrder) {
  // A's key-down handler moves the focus to B and posts a message: the
  // character still goes to A, before that message.
  a.SetFocus();
  a.handler = [&](UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_KEYDOWN) {
      b.SetFocus();
      a.PostMessage(WM_USER);
    }
    return false;
  };
  b.handler = [&](UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_KEYDOWN) a.SetFocus();
    return false;
  };
  struct Case {
    const char* name;
    std::function<void()> type;
  };
  const Case cases[] = {
      {"typed letter", [&] { host.TypeText(u"x"); }},
      {"Return", [&] { host.PressKey(VK_RETURN); }},
  };
  for (const Case& c : cases) {
    // The previous case left the focus with B, so it has to be put back on A before the log is
    // cleared.
    a.SetFocus();
    log.clear();
    c.type();
    host.RunUntilIdle();
    // The key-up goes to B because its target is the focus window at the time it is handled,
    // whereas the character stays with the window that got the key-down.
    EXPECT_EQ(log, (Log{"A:keydown", "A:killfocus", "B:setfocus", "A:char", "A:user", "B:keyup"})) << c.name;
  }
}

TEST_F(Input, DisabledWindowsTakeNeitherFocusNorKeys) {
  a.SetFocus();
  log.clear();
  // D is disabled; A1 sits inside a disabled A.
  EXPECT_EQ(d.SetFocus(), nullptr);
  EXPECT_EQ(ui::GetFocus(), &a);
  // A1's own enabled flag is set, so the refusal below can only come from its disabled parent. B
  // takes the focus first, so that disabling A does not itself move it.
  a1.EnableWindow(true);
  b.SetFocus();
  a.EnableWindow(false);
  log.clear();
  EXPECT_EQ(a1.SetFocus(), nullptr);
  EXPECT_EQ(ui::GetFocus(), &b);
  EXPECT_TRUE(log.empty());
  // A window disabled while it has the focus loses it; keys then reach no
  // one below the disabled window.
  a.EnableWindow(true);
  a1.SetFocus();
  a.EnableWindow(false);
  log.clear();
  host.TypeText(u"k");
  host.RunUntilIdle();
  // rfind with position 0 tests for a prefix. Only A1's entries are counted, since the test does
  // not fix which other window, if one, receives the key.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& m) { return m.rfind("A1:", 0) == 0; }), 0);
  a.EnableWindow(true);
}

TEST_F(Input, SystemKeysAndControlCharacters) {
  a.SetFocus();
  std::vector<std::pair<std::string, UINT>> got;
  a.handler = [&](UINT m, WPARAM wp, LPARAM, LRESULT*) {
    // Plain WM_KEYDOWN is left out, so the Ctrl and Tab cases list just their characters.
    if (m == WM_CHAR || m == WM_SYSCHAR || m == WM_SYSKEYDOWN) got.emplace_back(MessageName(m), UINT(wp));
    return false;
  };
  struct Case {
    const char* name;
    std::vector<UINT> held;
    UINT key;
    std::vector<std::pair<std::string, UINT>> want;
  };
  const Case cases[] = {
      {"Ctrl+A", {VK_CONTROL}, 'A', {{"char", 0x01}}},
      {"Ctrl+Z", {VK_CONTROL}, 'Z', {{"char", 0x1A}}},
      {"Ctrl+Return", {VK_CONTROL}, VK_RETURN, {{"char", 0x0A}}},
      {"Alt+F", {VK_MENU}, 'F', {{"syskeydown", VK_MENU}, {"syskeydown", 'F'}, {"syschar", 'f'}}},
      {"Alt+Shift+F",
       {VK_MENU, VK_SHIFT},
       'F',
       {{"syskeydown", VK_MENU}, {"syskeydown", VK_SHIFT}, {"syskeydown", 'F'}, {"syschar", 'F'}}},
      {"F10", {}, VK_F10, {{"syskeydown", VK_F10}}},
      {"Tab", {}, VK_TAB, {{"char", '\t'}}},
  };
  for (const Case& c : cases) {
    got.clear();
    for (UINT k : c.held) host.KeyDown(k);
    host.PressKey(c.key);
    // Held keys are released in the reverse order of their pressing, so a modifier stays down
    // until the key itself has been released.
    for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) host.KeyUp(*it);
    host.RunUntilIdle();
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST_F(Input, AltF4ClosesTheTopLevelWindowThroughTheDefaultHandler) {
  LogWindow other(&log, "O");
  ASSERT_TRUE(other.CreateEx(0, u"", u"other", WS_POPUP | WS_VISIBLE, Rc(500, 100, 600, 200), nullptr, 0));
  top.SetActiveWindow();
  a1.SetFocus();
  std::vector<UINT> sysCommands;
  top.handler = [&](UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m == WM_SYSCOMMAND) sysCommands.push_back(UINT(wp));
    // Returning true stops the default handling of WM_CLOSE, which would destroy the window. The
    // message is logged all the same, so T:close can still be counted below.
    if (m == WM_CLOSE) {  // keeps the window for the fixture
      *r = 0;
      return true;
    }
    return false;
  };
  log.clear();
  host.KeyDown(VK_MENU);
  host.PressKey(VK_F4);
  host.KeyUp(VK_MENU);
  host.RunUntilIdle();
  EXPECT_EQ(sysCommands, (std::vector<UINT>{SC_CLOSE}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "T:close"), 1);
  // The keys go to A1, which has the focus, yet the close must reach its top-level window T and
  // leave the other top-level window O alone.
  EXPECT_EQ(std::count(log.begin(), log.end(), "O:close"), 0);
  // F4 alone closes nothing.
  sysCommands.clear();
  host.PressKey(VK_F4);
  host.RunUntilIdle();
  EXPECT_TRUE(sysCommands.empty());
  // The handler refers to the local sysCommands, and TearDown sends T more messages after that
  // vector is gone, so it is detached here.
  top.handler = nullptr;
}

TEST_F(Input, ApplicationDeactivationLeavesNoActiveWindowAndComesBackToTheFocus) {
  top.SetActiveWindow();
  a1.SetFocus();
  std::vector<std::pair<std::string, int>> got;
  for (LogWindow* w : {&top, &a1}) {
    // `w` is captured by value because the loop variable ends with each pass, while `got` outlives
    // both handlers' use. For WM_ACTIVATE only the low word is the state; the high word tells
    // whether the window is minimized.
    w->handler = [&got, w](UINT m, WPARAM wp, LPARAM, LRESULT*) {
      if (m == WM_ACTIVATEAPP) got.emplace_back(w->name() + ":activateapp", int(wp));
      if (m == WM_ACTIVATE) got.emplace_back(w->name() + ":activate", int(LOWORD(uint32_t(wp))));
      if (m == WM_KILLFOCUS || m == WM_SETFOCUS) got.emplace_back(w->name() + ":" + MessageName(m), 0);
      return false;
    };
  }
  ui::input::AppActivation(false);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                     {"T:activate", WA_INACTIVE}, {"A1:killfocus", 0}, {"T:activateapp", FALSE}}));
  EXPECT_EQ(ui::GetActiveWindow(), nullptr);
  EXPECT_EQ(ui::GetFocus(), nullptr);
  got.clear();
  // Only T is named, yet the focus returns to A1, so the window that had it at deactivation must
  // be remembered. The order differs too: activateapp comes last on leaving and first on
  // returning.
  ui::input::AppActivation(true, &top);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                     {"T:activateapp", TRUE}, {"T:activate", WA_ACTIVE}, {"A1:setfocus", 0}}));
  EXPECT_EQ(ui::GetActiveWindow(), &top);
  EXPECT_EQ(ui::GetFocus(), &a1);
  // Both handlers write to the local `got`. Destroying the windows in TearDown takes the focus
  // from A1, which would push into a dead vector if they were still attached.
  top.handler = a1.handler = nullptr;
}

TEST_F(Input, PreTranslateWalksFromTheFocusWindowUp) {
  class Eater : public LogWindow {
   public:
    using LogWindow::LogWindow;
    std::vector<std::string>* walk = nullptr;
    UINT eat = 0;
    bool PreTranslateMessage(MSG* msg) override {
      if (msg->message != WM_KEYDOWN) return false;
      // The name is recorded before the decision, so the window that eats a key also appears in
      // the walk. `walk` must be set before a key-down is pumped, as it starts out null.
      walk->push_back(name());
      return msg->wParam == eat;
    }
  };
  std::vector<std::string> walk;
  Eater p(&log, "P"), c(&log, "C"), g(&log, "G");
  ASSERT_TRUE(p.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(0, 0, 100, 100), nullptr, 0));
  ASSERT_TRUE(c.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(0, 0, 50, 50), &p, 1));
  ASSERT_TRUE(g.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(0, 0, 20, 20), &c, 2));
  p.walk = c.walk = g.walk = &walk;
  c.eat = VK_F5;
  g.SetFocus();
  log.clear();
  host.KeyDown(VK_F5);
  host.KeyDown(VK_F6);
  host.RunUntilIdle();
  // F5 stops at C, giving G, C, and is never dispatched. F6 is eaten by no one, so it passes G, C
  // and P and then reaches G as an ordinary key-down.
  EXPECT_EQ(walk, (std::vector<std::string>{"G", "C", "G", "C", "P"}));
  EXPECT_EQ(log, (Log{"G:keydown"}));  // F6 only; C took F5
}

TEST_F(Input, CursorComesFromTheWindowOrItsParent) {
  b.SetWindowCursor(ui::Cursor::Standard(IDC_HAND));
  host.MouseMove(POINT{100 + 80, 100 + 80});
  host.RunUntilIdle();
  EXPECT_EQ(host.CurrentCursorId(), IDC_HAND);
  // This point lies on A1, for which no cursor was set here, so the arrow comes back instead of
  // B's hand staying on.
  host.MouseMove(POINT{100 + 20, 100 + 20});
  host.RunUntilIdle();
  EXPECT_EQ(host.CurrentCursorId(), IDC_ARROW);
  // A parent that answers WM_SETCURSOR decides for its children.
  top.handler = [&](UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_SETCURSOR) return false;
    ui::SetCursor(ui::Cursor::Standard(IDC_WAIT));
    *r = TRUE;
    // The answer TRUE ends the matter before B's own hand cursor is applied, although the mouse is
    // over B.
    return true;
  };
  host.MouseMove(POINT{100 + 80, 100 + 80});
  host.RunUntilIdle();
  EXPECT_EQ(host.CurrentCursorId(), IDC_WAIT);
}

TEST_F(Input, GeometryMapsBetweenClientAndScreen) {
  RECT r;
  b.GetWindowRect(&r);
  EXPECT_EQ(r, Rc(160, 160, 260, 260));
  POINT p{5, 6};
  a1.ClientToScreen(&p);
  EXPECT_EQ(p, (POINT{100 + 10 + 5 + 5, 100 + 10 + 5 + 6}));
  POINT q{5, 6};
  // The point goes by way of the screen: (5,6) in A1 is (120,121) there, and less B's origin
  // (160,160) it becomes (-40,-39).
  a1.MapWindowPoints(&b, &q, 1);
  EXPECT_EQ(q, (POINT{100 + 10 + 5 + 5 - 160, 100 + 10 + 5 + 6 - 160}));
  // A bordered window keeps its client area inside the frame.
  LogWindow framed(&log, "F");
  ASSERT_TRUE(framed.CreateEx(WS_EX_CLIENTEDGE, u"", u"", WS_CHILD | WS_BORDER, Rc(0, 0, 50, 40), &top, 9));
  framed.GetClientRect(&r);
  // The border takes 1 pixel and the client edge 2 on each side, so 50 x 40 leaves 44 x 34.
  // CalcWindowRect below goes the other way and adds the same 3 pixels all round.
  EXPECT_EQ(r, Rc(0, 0, 44, 34));
  RECT want{0, 0, 44, 34};
  framed.CalcWindowRect(&want);
  EXPECT_EQ(want, Rc(-3, -3, 47, 37));
  // Moving sends WM_MOVE and WM_SIZE from the call.
  log.clear();
  framed.handler = [&](UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_MOVE)
      log.push_back("F:move " + std::to_string(GET_X_LPARAM(lp)) + "," + std::to_string(GET_Y_LPARAM(lp)));
    return false;
  };
  framed.MoveWindow(10, 20, 60, 40);
  // WM_MOVE carries the origin of the client area, not of the window: (10,20) plus the 3-pixel
  // frame is (13,23). The width grows from 50 to 60, hence the size message.
  EXPECT_EQ(log, (Log{"F:move 13,23", "F:size"}));
  log.clear();
  framed.MoveWindow(10, 20, 60, 40);
  // Moving to the rectangle the window already has must send neither message.
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace uitest
