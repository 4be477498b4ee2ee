// Painting: invalidation, erase, paint order, composition of the screen, and
// window DCs clipped by children and siblings.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "platform/gfx/DC.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowDC.h"

namespace uitest {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A window that paints its client area in one colour.
class Solid : public LogWindow {
 public:
  Solid(Log* log, std::string name, COLORREF color) : LogWindow(log, std::move(name)), color(color) {
    quiet = {WM_SETCURSOR, WM_MOUSEMOVE, WM_MOVE};
  }
  COLORREF color;

 protected:
  void OnPaint() override {
    ui::PaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, color);
  }
  bool OnEraseBkgnd(DC*) override { return true; }
};

COLORREF ScreenAt(const host::HeadlessHost& host, int x, int y) {
  auto shot = host.Screenshot();
  return ColorFromPixel(shot->PixelAt(x, y));
}

host::HeadlessHost::Options SmallScreen() {
  host::HeadlessHost::Options o;
  o.screenWidth = 320;
  o.screenHeight = 200;
  return o;
}

// A small screen keeps the many screenshots cheap.
class Paint : public ::testing::Test {
 protected:
  host::HeadlessHost host{SmallScreen()};
  Log log;
};

TEST_F(Paint, ScreenShowsWindowsInZOrder) {
  Solid top(&log, "T", kWhite), a(&log, "A", kRed), b(&log, "B", kBlue), hidden(&log, "H", kGreen);
  ASSERT_TRUE(top.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Rc(20, 30, 220, 130), nullptr, 0));
  ASSERT_TRUE(a.Create(u"", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, Rc(10, 10, 60, 60), &top, 1));
  ASSERT_TRUE(b.Create(u"", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, Rc(40, 40, 100, 90), &top, 2));
  ASSERT_TRUE(hidden.Create(u"", u"", WS_CHILD | WS_CLIPSIBLINGS, Rc(120, 10, 180, 60), &top, 3));
  host.RunUntilIdle();
  struct Case {
    int x, y;
    COLORREF want;
  };
  const Case cases[] = {
      {20 + 15, 30 + 15, kRed},  {20 + 50, 30 + 50, kBlue},    // overlap: B is higher
      {20 + 95, 30 + 85, kBlue}, {20 + 150, 30 + 30, kWhite},  // hidden child not drawn
      {20 + 5, 30 + 5, kWhite},  {10, 10, ui::GetSysColor(COLOR_BACKGROUND)},
      {219, 129, kWhite},        {220, 130, ui::GetSysColor(COLOR_BACKGROUND)},
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenAt(host, c.x, c.y), c.want) << c.x << "," << c.y;

  // Hiding B uncovers A and the parent again; raising A puts it on top.
  b.ShowWindow(SW_HIDE);
  host.RunUntilIdle();
  EXPECT_EQ(ScreenAt(host, 20 + 50, 30 + 50), kRed);
  EXPECT_EQ(ScreenAt(host, 20 + 95, 30 + 85), kWhite);
  b.ShowWindow(SW_SHOW);
  a.SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  host.RunUntilIdle();
  EXPECT_EQ(ScreenAt(host, 20 + 50, 30 + 50), kRed);
  // Moving repaints the uncovered area.
  a.MoveWindow(140, 60, 50, 30);
  host.RunUntilIdle();
  EXPECT_EQ(ScreenAt(host, 20 + 15, 30 + 15), kWhite);
  EXPECT_EQ(ScreenAt(host, 20 + 150, 30 + 70), kRed);

  // A window shot holds the window's own rectangle.
  auto shot = host.Screenshot(b.GetSafeHwnd());
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->Width(), 60);
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(0, 0)), kBlue);
}

TEST_F(Paint, ReparentedChildMovesToItsNewParent) {
  Solid one(&log, "1", kWhite), two(&log, "2", kWhite), c(&log, "C", kRed);
  ASSERT_TRUE(one.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(0, 0, 100, 100), nullptr, 0));
  ASSERT_TRUE(two.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(150, 0, 250, 100), nullptr, 0));
  ASSERT_TRUE(c.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(10, 10, 40, 40), &one, 1));
  host.RunUntilIdle();
  EXPECT_EQ(ScreenAt(host, 15, 15), kRed);
  EXPECT_EQ(c.SetParent(&two), &one);
  host.RunUntilIdle();
  EXPECT_EQ(c.GetParent(), &two);
  EXPECT_EQ(ScreenAt(host, 15, 15), kWhite);
  EXPECT_EQ(ScreenAt(host, 165, 15), kRed);
  EXPECT_EQ(c.SetParent(&c), nullptr);  // refused: a window cannot hold itself
}

TEST_F(Paint, EraseComesBeforePaintOnlyWhenAsked) {
  LogWindow w(&log, "W");
  w.quiet = {WM_SETCURSOR, WM_MOUSEMOVE, WM_MOVE};
  std::optional<bool> eraseFlag;  // none: no paint came
  w.handler = [&](UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_ERASEBKGND) {
      *r = 0;  // not erased: the paint handler is told
      return true;
    }
    if (m == WM_PAINT) {
      ui::PaintDC dc(&w);
      eraseFlag = dc.ps().fErase;
      return true;
    }
    return false;
  };
  ASSERT_TRUE(w.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(0, 0, 40, 40), nullptr, 0));
  host.RunUntilIdle();
  log.clear();
  RECT part = Rc(0, 0, 10, 10);
  w.InvalidateRect(&part, false);
  host.RunUntilIdle();
  EXPECT_EQ(log, (Log{"W:paint"}));
  EXPECT_EQ(eraseFlag, std::optional<bool>(false));
  log.clear();
  w.Invalidate(true);
  host.RunUntilIdle();
  EXPECT_EQ(log, (Log{"W:paint", "W:erase"}));  // erase is sent from BeginPaint
  EXPECT_EQ(eraseFlag, std::optional<bool>(true));
  // Invalidating and validating again leaves nothing to paint.
  log.clear();
  w.Invalidate();
  w.ValidateRect(nullptr);
  host.RunUntilIdle();
  EXPECT_TRUE(log.empty());
  // UpdateWindow paints at once.
  w.Invalidate();
  w.UpdateWindow();
  EXPECT_EQ(log, (Log{"W:paint", "W:erase"}));
}

TEST_F(Paint, InvalidatingAParentReachesChildrenUnlessItClipsThem) {
  struct Case {
    DWORD parentStyle;
    Log want;
  };
  const Case cases[] = {
      {0, {"P:paint", "C:paint"}},
      {WS_CLIPCHILDREN, {"P:paint"}},
  };
  for (const Case& k : cases) {
    Solid p(&log, "P", kWhite), c(&log, "C", kRed);
    p.quiet = c.quiet = {WM_SETCURSOR, WM_MOUSEMOVE, WM_MOVE, WM_ERASEBKGND};
    ASSERT_TRUE(p.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE | k.parentStyle, Rc(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(c.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(10, 10, 50, 50), &p, 1));
    host.RunUntilIdle();
    log.clear();
    p.Invalidate();
    host.RunUntilIdle();
    EXPECT_EQ(log, k.want) << k.parentStyle;
    EXPECT_EQ(ScreenAt(host, 20, 20), kRed);
    log.clear();
  }
}

TEST_F(Paint, ManyWindowsPaintParentFirstAndAWindowMarkedAgainIsPaintedAgain) {
  // A parent with forty children in a row; as the thirtieth paints, the
  // second, a grandchild under the fifth and a band of the parent are marked
  // again: each is painted once more, in tree order (parent first), before
  // the children after the thirtieth.
  Solid p(&log, "P", kWhite);
  p.quiet = {WM_SETCURSOR, WM_MOUSEMOVE, WM_MOVE, WM_ERASEBKGND};
  ASSERT_TRUE(p.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(0, 0, 320, 40), nullptr, 0));
  std::vector<std::unique_ptr<Solid>> kids;
  for (int i = 0; i < 40; ++i) {
    kids.push_back(std::make_unique<Solid>(&log, "C" + std::to_string(i), i % 2 ? kRed : kBlue));
    kids.back()->quiet = p.quiet;
    ASSERT_TRUE(kids.back()->Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(i * 8, 0, i * 8 + 8, 20), &p, UINT(i + 1)));
  }
  Solid grandchild(&log, "G", kGreen);
  grandchild.quiet = p.quiet;
  ASSERT_TRUE(grandchild.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(0, 0, 4, 4), kids[5].get(), 99));
  host.RunUntilIdle();
  log.clear();
  bool marked = false;
  kids[30]->handler = [&](UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_PAINT && !marked) {
      marked = true;
      kids[2]->Invalidate();
      grandchild.Invalidate();
      RECT band = Rc(0, 30, 320, 40);  // below the children
      p.InvalidateRect(&band);
    }
    return false;
  };
  p.Invalidate();
  host.RunUntilIdle();
  // After the thirtieth the search starts again from the top.
  Log want{"P:paint"};
  for (int i = 0; i < 40; ++i) {
    want.push_back("C" + std::to_string(i) + ":paint");
    if (i == 5) want.push_back("G:paint");
    if (i == 30) want.insert(want.end(), {"P:paint", "C2:paint", "G:paint"});
  }
  EXPECT_EQ(log, want);
  EXPECT_EQ(ScreenAt(host, 41, 1), kGreen);
  EXPECT_EQ(ScreenAt(host, 17, 15), kBlue);
}

TEST_F(Paint, WindowDCClipsChildrenAndHigherSiblings) {
  struct Case {
    DWORD parentStyle;
    DWORD siblingStyle;
    bool drawInParent;  // else in the lower sibling
    POINT at;
    COLORREF want;
  };
  // Parent 0..100; lower sibling L (10,10)-(60,60); higher sibling U (40,40)-(90,90).
  const Case cases[] = {
      {WS_CLIPCHILDREN, 0, true, {5, 5}, kGreen},
      {WS_CLIPCHILDREN, 0, true, {20, 20}, kRed},  // child kept
      {0, 0, true, {20, 20}, kGreen},              // drawn over the child
      {0, WS_CLIPSIBLINGS, false, {20, 20}, kGreen},
      {0, WS_CLIPSIBLINGS, false, {50, 50}, kBlue},  // higher sibling kept
      {0, 0, false, {50, 50}, kGreen},               // no clip-siblings: drawn over it
      {0, 0, false, {70, 70}, kBlue},                // never outside its own rectangle
  };
  for (const Case& k : cases) {
    Solid p(&log, "P", kWhite), l(&log, "L", kRed), u(&log, "U", kBlue);
    ASSERT_TRUE(p.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE | k.parentStyle, Rc(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(l.Create(u"", u"", WS_CHILD | WS_VISIBLE | k.siblingStyle, Rc(10, 10, 60, 60), &p, 1));
    ASSERT_TRUE(u.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(40, 40, 90, 90), &p, 2));
    host.RunUntilIdle();
    {
      ui::ClientDC dc(k.drawInParent ? static_cast<ui::Window*>(&p) : &l);
      dc->FillSolidRect(Rc(-100, -100, 200, 200), kGreen);
    }
    EXPECT_EQ(ScreenAt(host, k.at.x, k.at.y), k.want)
        << k.parentStyle << " " << k.siblingStyle << " " << k.drawInParent << " " << k.at.x;
  }
}

TEST_F(Paint, WorkerThreadDrawsThroughAWindowDC) {
  Solid p(&log, "P", kWhite), c(&log, "C", kRed);
  ASSERT_TRUE(p.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Rc(0, 0, 100, 100), nullptr, 0));
  ASSERT_TRUE(c.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(10, 10, 50, 50), &p, 1));
  host.RunUntilIdle();
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) {
      ui::ClientDC dc(&c);
      dc->FillSolidRect(Rc(0, 0, 40, 40), i % 2 ? kBlue : kGreen);
    }
  });
  for (int i = 0; i < 20; ++i) {
    p.Invalidate();
    host.RunUntilIdle();
  }
  worker.join();
  EXPECT_EQ(ScreenAt(host, 5, 5), kWhite);
  EXPECT_EQ(ScreenAt(host, 20, 20), kBlue);  // the worker's last fill; the parent clips its child
}

TEST_F(Paint, UpdateWindowPaintsTheInvalidChildrenToo) {
  Solid p(&log, "P", kWhite), c(&log, "C", kRed), d(&log, "D", kBlue);
  ASSERT_TRUE(p.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Rc(0, 0, 100, 100), nullptr, 0));
  ASSERT_TRUE(c.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(10, 10, 50, 50), &p, 1));
  ASSERT_TRUE(d.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(60, 10, 90, 50), &p, 2));
  host.RunUntilIdle();
  c.color = kGreen;
  log.clear();
  p.Invalidate();
  c.Invalidate();
  p.UpdateWindow();  // no message loop runs; D is valid
  std::erase_if(log, [](const std::string& m) { return m.find(":paint") == std::string::npos; });
  EXPECT_EQ(log, (Log{"P:paint", "C:paint"}));
  EXPECT_EQ(ScreenAt(host, 20, 20), kGreen);
}

TEST_F(Paint, WindowDCFollowsItsWindowAndEndsWithIt) {
  Solid p(&log, "P", kWhite);
  auto c = std::make_unique<Solid>(&log, "C", kWhite);
  ASSERT_TRUE(p.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Rc(0, 0, 200, 100), nullptr, 0));
  ASSERT_TRUE(c->Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(10, 10, 50, 50), &p, 1));
  host.RunUntilIdle();
  std::unique_ptr<DC> dc = c->GetDC();
  // Moved after the DC was taken: drawing lands at the new place.
  c->MoveWindow(100, 10, 40, 40);
  host.RunUntilIdle();
  dc->FillSolidRect(Rc(0, 0, 40, 40), kGreen);
  EXPECT_EQ(ScreenAt(host, 120, 20), kGreen);
  EXPECT_EQ(ScreenAt(host, 20, 20), kWhite);
  // A sibling shown above it afterwards clips the drawing too.
  Solid s(&log, "S", kBlue);
  ASSERT_TRUE(s.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(100, 10, 120, 50), &p, 2));
  host.RunUntilIdle();
  ASSERT_TRUE(c->ModifyStyle(0, WS_CLIPSIBLINGS));
  std::unique_ptr<DC> clipped = c->GetDC();
  clipped->FillSolidRect(Rc(0, 0, 40, 40), kRed);
  EXPECT_EQ(ScreenAt(host, 110, 20), kBlue);
  EXPECT_EQ(ScreenAt(host, 130, 20), kRed);
  ui::ReleaseDC(std::move(clipped));
  // A worker keeps drawing while the window is destroyed and deleted: its
  // drawing reaches nothing and touches no freed memory.
  std::atomic<bool> stop{false};
  std::atomic<int> fills{0};
  std::thread worker([&, held = std::move(dc)]() mutable {
    while (!stop) {
      held->FillSolidRect(Rc(0, 0, 40, 40), kRed);
      ++fills;
    }
    ui::ReleaseDC(std::move(held));
  });
  c.reset();
  host.RunUntilIdle();
  p.Invalidate();
  host.RunUntilIdle();
  // A whole fill begun after the parent's repaint.
  const int before = fills;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (fills < before + 2 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool drewAfter = fills >= before + 2;
  stop = true;
  worker.join();
  EXPECT_TRUE(drewAfter) << "the worker never drew after the window went";
  EXPECT_EQ(ScreenAt(host, 130, 20), kWhite);
}

TEST_F(Paint, PrintRendersAHiddenWindowWithItsChildren) {
  class Printable : public Solid {
   public:
    using Solid::Solid;

   protected:
    void OnPrintClient(DC* dc, UINT) override {
      RECT r;
      GetClientRect(&r);
      dc->FillSolidRect(r, color);
    }
  };
  Printable pp(&log, "P", kWhite), pc(&log, "C", kRed);
  ASSERT_TRUE(pp.CreateEx(0, u"", u"", WS_POPUP | WS_BORDER, Rc(0, 0, 60, 60), nullptr, 0));
  ASSERT_TRUE(pc.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(10, 10, 30, 30), &pp, 1));
  auto mem = DC::CreateMemory();
  auto bmp = Bitmap::CreateColor(60, 60);
  bmp->Fill(PixelFromColor(kGreen));
  mem->SelectBitmap(bmp);
  pp.Print(mem.get());
  EXPECT_EQ(ColorFromPixel(bmp->PixelAt(0, 0)), ui::GetSysColor(COLOR_WINDOWFRAME));  // border
  EXPECT_EQ(ColorFromPixel(bmp->PixelAt(5, 5)), kWhite);
  EXPECT_EQ(ColorFromPixel(bmp->PixelAt(1 + 15, 1 + 15)), kRed);  // child at its place in the client
}

// Enough siblings for the window system to find them by area: whatever the
// order they paint or draw in, each window shows only where no shown sibling
// above it lies, also after raising, lowering, moving, hiding and destroying.
TEST_F(Paint, ManySiblingsClipEachOtherAsTheyChange) {
  constexpr int kCount = 90;
  uint32_t seed = 99;
  auto below = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % uint32_t(n));
  };
  auto someRect = [&] {
    const int x = below(360) - 20, y = below(240) - 20;
    const bool large = below(10) == 0;
    return Rc(x, y, x + 2 + below(large ? 200 : 40), y + 2 + below(large ? 150 : 30));
  };
  Solid parent(&log, "P", kWhite);
  ASSERT_TRUE(parent.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Rc(0, 0, 320, 200), nullptr, 0));
  std::vector<std::unique_ptr<Solid>> kids;
  std::vector<Solid*> order;  // what the test expects, bottom to top
  for (int i = 0; i < kCount; ++i) {
    kids.push_back(std::make_unique<Solid>(&log, "K", RGB(i + 1, 200 - i, (i * 53) % 256)));
    const DWORD shown = below(6) ? WS_VISIBLE : 0;
    ASSERT_TRUE(kids.back()->Create(u"", u"", WS_CHILD | WS_CLIPSIBLINGS | shown, someRect(), &parent, UINT(i + 1)));
    order.push_back(kids.back().get());
  }
  auto expectScreen = [&](const std::string& step) {
    std::vector<ui::Window*> children(order.begin(), order.end());
    ASSERT_EQ(parent.GetChildren(), children) << step;
    std::vector<std::pair<RECT, COLORREF>> shown;  // top first
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      if ((*it)->IsWindowVisible()) shown.emplace_back((*it)->GetRectInParent(), (*it)->color);
    auto shot = host.Screenshot();
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        COLORREF want = kWhite;
        for (const auto& [r, color] : shown)
          if (r.Contains(POINT{x, y})) {
            want = color;
            break;
          }
        if (ColorFromPixel(shot->PixelAt(x, y)) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << step;
  };
  // Painted again and drawn through window DCs from the top down: a lower
  // window not clipped by the ones above would cover them.
  auto paintTopDown = [&](const std::string& step) {
    host.RunUntilIdle();
    expectScreen(step);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      (*it)->Invalidate();
      (*it)->UpdateWindow();
    }
    expectScreen(step + ", painted top down");
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      ui::ClientDC dc(*it);
      dc->FillSolidRect(Rc(-400, -400, 400, 400), (*it)->color);
    }
    expectScreen(step + ", drawn top down");
  };
  paintTopDown("made");

  auto place = [&](Solid* w) { return size_t(std::find(order.begin(), order.end(), w) - order.begin()); };
  for (int round = 0; round < 3; ++round) {
    for (int change = 0; change < 12; ++change) {
      Solid* w = order[size_t(below(int(order.size())))];
      switch (below(5)) {
        case 0:
          w->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
          order.erase(order.begin() + long(place(w)));
          order.push_back(w);
          break;
        case 1:
          w->SetWindowPos(HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
          order.erase(order.begin() + long(place(w)));
          order.insert(order.begin(), w);
          break;
        case 2: {
          Solid* anchor = order[size_t(below(int(order.size())))];
          if (anchor == w) break;
          w->SetWindowPos(anchor, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // just below the anchor
          order.erase(order.begin() + long(place(w)));
          order.insert(order.begin() + long(place(anchor)), w);
          break;
        }
        case 3: {
          const RECT r = someRect();
          w->MoveWindow(r.left, r.top, r.Width(), r.Height());
          break;
        }
        default:
          w->ShowWindow(w->IsWindowVisible() ? SW_HIDE : SW_SHOW);
          break;
      }
      // Drawn at once, before any painting: the window DC sees the change.
      ui::ClientDC dc(order.front());
      dc->FillSolidRect(Rc(-400, -400, 400, 400), order.front()->color);
    }
    for (int gone = 0; gone < 5; ++gone) {
      Solid* w = order[size_t(below(int(order.size())))];
      order.erase(order.begin() + long(place(w)));
      std::erase_if(kids, [&](const std::unique_ptr<Solid>& k) { return k.get() == w; });
    }
    paintTopDown("round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace uitest
