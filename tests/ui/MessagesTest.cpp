// Window life, message order, sending and posting, timers on the virtual
// clock, modal loops and idle processing.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "support/HeadlessWait.h"

namespace uitest {
namespace {

class Messages : public UiTest {};

TEST_F(Messages, CreateAndDestroyDeliverTheirMessagesBeforeReturning) {
  LogWindow top(&log, "P"), a(&log, "A"), a1(&log, "A1"), b(&log, "B");
  ASSERT_TRUE(top.CreateEx(0, u"", u"top", WS_POPUP | WS_VISIBLE, Rc(0, 0, 100, 100), nullptr, 0));
  ASSERT_TRUE(a.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(0, 0, 50, 50), &top, 1));
  ASSERT_TRUE(a1.Create(u"", u"", WS_CHILD, Rc(0, 0, 10, 10), &a, 2));
  ASSERT_TRUE(b.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(50, 0, 90, 50), &top, 3));
  EXPECT_EQ(log[0], "P:create");
  EXPECT_EQ(log[1], "P:size");
  EXPECT_EQ(log[2], "P:show");
  EXPECT_EQ(std::count(log.begin(), log.end(), "A1:show"), 0);  // created hidden
  ASSERT_TRUE(a.SetTimer(5, 10));

  log.clear();
  HWND a1Handle = a1.GetSafeHwnd();
  EXPECT_TRUE(top.DestroyWindow());
  std::erase_if(log, [](const std::string& s) { return s.find("destroy") == std::string::npos; });
  // Parent first for WM_DESTROY, children (top of the z-order first) first
  // for WM_NCDESTROY.
  EXPECT_EQ(log, (Log{"P:destroy", "B:destroy", "A:destroy", "A1:destroy", "B:ncdestroy", "A1:ncdestroy", "A:ncdestroy",
                      "P:ncdestroy"}));
  EXPECT_FALSE(a.IsWindow());
  EXPECT_FALSE(ui::IsWindow(a1Handle));
  EXPECT_FALSE(a.KillTimer(5));
  log.clear();
  host.Advance(50);
  EXPECT_TRUE(log.empty());
}

TEST_F(Messages, RefusedCreationLeavesNoWindow) {
  LogWindow w(&log, "W");
  w.handler = [](UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_CREATE) return false;
    *r = -1;
    return true;
  };
  EXPECT_FALSE(w.CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  EXPECT_FALSE(w.IsWindow());
  EXPECT_EQ(log, (Log{"W:create", "W:destroy", "W:ncdestroy"}));
  LogWindow orphan(&log, "O");
  EXPECT_FALSE(orphan.Create(u"", u"", WS_CHILD, Rc(0, 0, 10, 10), nullptr, 0));
  EXPECT_FALSE(orphan.Create(u"NoSuchClass", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
}

TEST_F(Messages, QueueOrderIsPostedInputPaintTimer) {
  LogWindow w(&log, "W");
  w.quiet = {WM_SETCURSOR, WM_MOUSEMOVE, WM_MOVE, WM_ERASEBKGND};
  ASSERT_TRUE(w.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(0, 0, 50, 50), nullptr, 0));
  host.RunUntilIdle();
  bool posted = false;
  w.handler = [&](UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_PAINT && !posted) {
      posted = true;
      w.PostMessage(WM_USER + 2);
    }
    return false;
  };
  w.SetTimer(7, 10);
  log.clear();
  // Queued in the opposite order to the order they must come out in.
  w.Invalidate();
  host.KeyDown('K');
  w.PostMessage(WM_USER + 1);
  host.Advance(10);
  EXPECT_EQ(log, (Log{"W:user1", "W:keydown", "W:paint", "W:user2", "W:timer7"}));
}

// A paint and a message posted by another thread carry the pointer's place
// as the UI thread knows it when the message is taken, not the screen's corner.
TEST_F(Messages, PaintsAndMessagesPostedByAnotherThreadKeepThePointersPlace) {
  LogWindow w(&log, "W");
  ASSERT_TRUE(w.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(0, 0, 100, 100), nullptr, 0));
  host.RunUntilIdle();
  std::vector<std::pair<UINT, POINT>> seen;
  w.handler = [&](UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_USER + 3 || m == WM_PAINT) seen.emplace_back(m, ui::GetMessagePos());
    return false;
  };
  host.MouseMove(POINT{40, 30});
  host.RunUntilIdle();
  std::thread([&] { w.PostMessage(WM_USER + 3); }).join();
  w.Invalidate();
  host.RunUntilIdle();
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& [message, at] : seen) {
    EXPECT_EQ(at.x, 40) << message;
    EXPECT_EQ(at.y, 30) << message;
  }
}

TEST_F(Messages, SendIsReentrantAndPostedMessagesKeepTheirOrder) {
  LogWindow w(&log, "W");
  ASSERT_TRUE(w.CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  w.handler = [&](UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m == WM_USER) {
      *r = w.SendMessage(WM_USER + 1, wp + 1) * 10;
      return true;
    }
    if (m == WM_USER + 1) {
      *r = LRESULT(wp);
      return true;
    }
    return false;
  };
  log.clear();
  EXPECT_EQ(w.SendMessage(WM_USER, 4), 50);
  EXPECT_EQ(log, (Log{"W:user", "W:user1"}));

  // Posts from a worker arrive first in, first out; a send from a worker
  // waits for the UI thread's answer.
  std::vector<int> order;
  w.handler = [&](UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m == WM_USER + 3) order.push_back(int(wp));
    if (m == WM_USER + 2) {
      *r = LRESULT(wp) * 2;
      return true;
    }
    return false;
  };
  HWND h = w.GetSafeHwnd();
  std::atomic<bool> done{false};
  LRESULT answer = 0;
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) ui::PostMessage(h, WM_USER + 3, WPARAM(i));
    answer = ui::SendMessage(h, WM_USER + 2, 21);
    done = true;
  });
  if (!testsupport::WaitFor(host, [&] { return done.load(); })) {
    ADD_FAILURE() << "the worker's SendMessage never got the UI thread's answer";
    std::abort();  // the worker still waits in it and cannot be joined
  }
  worker.join();
  host.RunUntilIdle();
  EXPECT_EQ(answer, 42);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[size_t(i)], i);
  EXPECT_FALSE(ui::PostMessage(reinterpret_cast<HWND>(uintptr_t(8)), WM_USER));
}

TEST_F(Messages, MessagesToAWindowThatWentAreDropped) {
  auto w = std::make_unique<LogWindow>(&log, "W");
  ASSERT_TRUE(w->CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  w->PostMessage(WM_USER);
  w.reset();
  log.clear();
  host.RunUntilIdle();
  EXPECT_TRUE(log.empty());
}

// What a dropped message owns is handed to its disposer; a delivered one is
// the window's to free.
TEST_F(Messages, MessagesDroppedUndeliveredHaveWhatTheyOwnFreed) {
  static std::vector<int> freed;
  freed.clear();
  ui::SetPostedMessageDisposer(WM_USER + 5, [](WPARAM owned, LPARAM) {
    std::unique_ptr<int> value(reinterpret_cast<int*>(owned));
    freed.push_back(*value);
  });
  auto gone = std::make_unique<LogWindow>(&log, "G");
  LogWindow stays(&log, "S");
  ASSERT_TRUE(gone->CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(stays.CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  std::vector<int> delivered;
  stays.handler = [&](UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m != WM_USER + 5) return false;
    std::unique_ptr<int> value(reinterpret_cast<int*>(wp));
    delivered.push_back(*value);
    return true;
  };
  gone->PostMessage(WM_USER + 5, WPARAM(new int(1)));
  stays.PostMessage(WM_USER + 5, WPARAM(new int(2)));
  gone->PostMessage(WM_USER + 6, 0);
  gone.reset();
  host.RunUntilIdle();
  EXPECT_EQ(freed, std::vector<int>{1});
  EXPECT_EQ(delivered, std::vector<int>{2});
  ui::SetPostedMessageDisposer(WM_USER + 5, nullptr);
}

// A posted task waits in the posted messages' queue: it runs between the
// messages posted around it, from the UI thread and from a worker alike, and
// never before input or paint that came after it.
TEST_F(Messages, PostedTasksKeepTheirPlaceAmongPostedMessages) {
  LogWindow w(&log, "W");
  ASSERT_TRUE(w.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(0, 0, 10, 10), nullptr, 0));
  host.RunUntilIdle();
  std::vector<int> order;
  w.handler = [&](UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_USER + 3) order.push_back(int(wp));
    return false;
  };
  w.PostMessage(WM_USER + 3, 0);
  EXPECT_TRUE(w.PostTask([&] { order.push_back(1); }));
  w.PostMessage(WM_USER + 3, 2);
  HWND h = w.GetSafeHwnd();
  std::atomic<bool> posted{false};
  std::thread worker([&] {
    for (int i = 3; i < 203; ++i) {
      if (i % 2) ui::PostTask(h, [&order, i] { order.push_back(i); });
      else ui::PostMessage(h, WM_USER + 3, WPARAM(i));
    }
    posted = true;
  });
  worker.join();
  ASSERT_TRUE(posted);
  host.RunUntilIdle();
  ASSERT_EQ(order.size(), 203u);
  for (int i = 0; i < 203; ++i) EXPECT_EQ(order[size_t(i)], i);

  // A click that came after the task waits for it.
  log.clear();
  w.PostTask([&] { log.push_back("task"); });
  host.Click(POINT{5, 5});
  host.RunUntilIdle();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "task");
}

// A task whose window went is destroyed unrun, freeing what it owns; so is a
// task posted to no live window, and one still queued when the queues reset.
TEST_F(Messages, TasksForAWindowThatWentAreFreedUnrun) {
  struct Owned {
    explicit Owned(std::vector<std::string>* freed, std::string name) : freed(freed), name(std::move(name)) {}
    ~Owned() { freed->push_back(name); }
    std::vector<std::string>* freed;
    std::string name;
  };
  std::vector<std::string> freed, ran;
  auto task = [&](const char* name) {
    return [&ran, owned = std::make_unique<Owned>(&freed, name)] { ran.push_back(owned->name); };
  };
  auto gone = std::make_unique<LogWindow>(&log, "G");
  LogWindow stays(&log, "S");
  ASSERT_TRUE(gone->CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(stays.CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  HWND goneHandle = gone->GetSafeHwnd();
  EXPECT_TRUE(gone->PostTask(task("gone")));
  EXPECT_TRUE(stays.PostTask(task("stays")));
  gone.reset();
  EXPECT_FALSE(ui::PostTask(goneHandle, task("late")));
  EXPECT_EQ(freed, (std::vector<std::string>{"late"}));
  host.RunUntilIdle();
  EXPECT_EQ(ran, std::vector<std::string>{"stays"});
  EXPECT_EQ(freed, (std::vector<std::string>{"late", "gone", "stays"}));

  EXPECT_TRUE(stays.PostTask(task("reset")));
  ui::ResetQueues();
  EXPECT_EQ(freed.back(), "reset");
  EXPECT_EQ(ran.size(), 1u);
}

// A window that takes every message before dispatch does not see tasks: they
// are no messages, and only dispatch runs (and frees) them.
TEST_F(Messages, PreTranslationNeverSwallowsATask) {
  class Eater : public ui::Window {
   public:
    bool PreTranslateMessage(MSG* msg) override {
      ++eaten;
      return true;
    }
    int eaten = 0;
  } w;
  ASSERT_TRUE(w.CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  bool ran = false;
  w.PostMessage(WM_USER);
  w.PostTask([&] { ran = true; });
  host.RunUntilIdle();
  EXPECT_TRUE(ran);
  EXPECT_EQ(w.eaten, 1);
}

TEST_F(Messages, TimersFireOnTheVirtualClockInDueOrder) {
  LogWindow w(&log, "W");
  ASSERT_TRUE(w.CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  log.clear();
  w.SetTimer(1, 30);
  w.SetTimer(2, 20);
  w.SetTimer(3, 10);
  host.Advance(30);
  EXPECT_EQ(log, (Log{"W:timer3", "W:timer2", "W:timer3", "W:timer1", "W:timer3"}));
  EXPECT_TRUE(w.KillTimer(1));
  EXPECT_TRUE(w.KillTimer(2));
  EXPECT_TRUE(w.KillTimer(3));
  EXPECT_FALSE(w.KillTimer(3));

  // A 10 ms timer ticks exactly once per 10 ms step, however long the run.
  log.clear();
  w.SetTimer(0, 10);
  host.Advance(1000);
  EXPECT_EQ(log.size(), 100u);
  w.KillTimer(0);

  // Negative ids and period 0 (taken as 10 ms) are accepted.
  log.clear();
  w.SetTimer(UINT(-1), 0);
  host.Advance(10);
  EXPECT_EQ(log, (Log{"W:timer-1"}));
  EXPECT_TRUE(w.KillTimer(UINT(-1)));

  // Setting an existing id restarts it.
  log.clear();
  w.SetTimer(4, 30);
  host.Advance(20);
  w.SetTimer(4, 30);
  host.Advance(20);
  EXPECT_TRUE(log.empty());
  host.Advance(10);
  EXPECT_EQ(log, (Log{"W:timer4"}));
}

TEST_F(Messages, TimersOfDifferentWindowsAreKeptApart) {
  LogWindow a(&log, "A"), b(&log, "B");
  ASSERT_TRUE(a.CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(b.CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  log.clear();
  a.SetTimer(1, 10);
  b.SetTimer(1, 10);
  EXPECT_TRUE(a.KillTimer(1));
  host.Advance(10);
  EXPECT_EQ(log, (Log{"B:timer1"}));
}

TEST_F(Messages, NestedModalLoopsEndInnermostFirst) {
  LogWindow a(&log, "A"), b(&log, "B");
  ASSERT_TRUE(a.CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(b.CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  int inner = 0;
  b.handler = [&](UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_USER) {
      host.QueueStep([&] { b.EndModalLoop(2); });
      inner = b.RunModalLoop();
      a.EndModalLoop(1);
    }
    return false;
  };
  host.QueueStep([&] { b.PostMessage(WM_USER); });
  EXPECT_EQ(a.RunModalLoop(), 1);
  EXPECT_EQ(inner, 2);
  EXPECT_FALSE(a.IsInModalLoop());

  // Timers keep running inside a modal loop; WM_QUIT ends it and stays
  // queued for the outer loop.
  host.SetAutoAdvance(true);
  int ticks = 0;
  a.handler = [&](UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_TIMER && ++ticks == 3) ui::PostQuitMessage(9);
    return false;
  };
  a.SetTimer(1, 100);
  EXPECT_EQ(a.RunModalLoop(), -1);
  EXPECT_EQ(ticks, 3);
  a.KillTimer(1);
  EXPECT_EQ(ui::RunMessageLoop(), 9);
}

TEST_F(Messages, LateTimersKeepTheirPhaseAndOtherThreadsCannotSetThem) {
  LogWindow w(&log, "W");
  ASSERT_TRUE(w.CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  log.clear();
  w.SetTimer(1, 30);
  host.Advance(20);
  host.Spend(15);  // busy past the due time: the tick comes late, at 35
  host.RunUntilIdle();
  EXPECT_EQ(log, (Log{"W:timer1"}));
  host.Advance(25);  // 60: the next tick keeps the 30 ms rhythm
  EXPECT_EQ(log, (Log{"W:timer1", "W:timer1"}));
  host.Spend(100);  // missed ticks are not made up: one tick at 160, then 180
  host.RunUntilIdle();
  host.Advance(19);
  EXPECT_EQ(log.size(), 3u);
  host.Advance(1);
  EXPECT_EQ(log.size(), 4u);

  // Timers belong to the UI thread.
  bool set = true, killed = true;
  std::thread([&] {
    set = w.SetTimer(2, 10);
    killed = w.KillTimer(1);
  }).join();
  EXPECT_FALSE(set);
  EXPECT_FALSE(killed);
  log.clear();
  host.Advance(30);
  EXPECT_EQ(log, (Log{"W:timer1"}));
}

TEST_F(Messages, MessageBoxRunsTheQueueWhileOpen) {
  LogWindow owner(&log, "O");
  owner.quiet = {WM_SETCURSOR, WM_MOUSEMOVE, WM_MOVE, WM_ERASEBKGND};
  ASSERT_TRUE(owner.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(0, 0, 50, 50), nullptr, 0));
  host.RunUntilIdle();
  std::atomic<bool> answered{false};
  LRESULT workerGot = 0;
  std::thread worker;
  int ticks = 0;
  bool enabledInside = true;
  owner.handler = [&](UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_TIMER && ++ticks == 1) {
      enabledInside = owner.IsWindowEnabled();
      owner.Invalidate();
      worker = std::thread([&] { workerGot = ui::SendMessage(owner.GetSafeHwnd(), WM_USER + 1); });
    }
    if (m == WM_USER + 1) {
      answered = true;
      *r = 77;
      return true;
    }
    return false;
  };
  owner.SetTimer(1, 10);
  log.clear();
  // Open for 100 ms of virtual time, then until the worker was answered.
  host.QueueMessageBox(IDNO, 100, [&] { return answered.load(); });
  int answer = host::MessageBox(owner.GetSafeHwnd(), u"Sure?", u"Ask", MB_YESNO);
  worker.join();
  EXPECT_EQ(answer, IDNO);
  EXPECT_GE(ticks, 9);  // 10 ms to 90 ms, and 100 ms when the worker came late
  EXPECT_LE(ticks, 10);
  EXPECT_FALSE(enabledInside);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(workerGot, 77);
  EXPECT_EQ(std::count(log.begin(), log.end(), "O:paint"), 1);
  ASSERT_EQ(host.MessageBoxes().size(), 1u);
  EXPECT_EQ(host.OpenMessageBoxes(), 0);
  owner.KillTimer(1);
}

TEST_F(Messages, ABusyQueueStillLetsTheHostIn) {
  // A 10 ms timer whose handler takes 15 ms keeps a timer always due; the
  // host still gets its turns, so input and painting go on.
  LogWindow w(&log, "W");
  w.quiet = {WM_SETCURSOR, WM_MOUSEMOVE, WM_MOVE, WM_ERASEBKGND, WM_TIMER};
  ASSERT_TRUE(w.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(0, 0, 50, 50), nullptr, 0));
  host.RunUntilIdle();
  int ticks = 0;
  w.handler = [&](UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_TIMER) {
      host.Spend(15);
      w.Invalidate();
      if (++ticks == 5) host.QueueHostEvent([&] { host.Click(POINT{10, 10}); });
      if (ticks == 40) ui::PostQuitMessage(0);
    }
    return false;
  };
  w.SetTimer(1, 10);
  host.SetAutoAdvance(true);
  log.clear();
  int turns = host.HostTurns();
  EXPECT_EQ(ui::RunMessageLoop(), 0);
  EXPECT_GE(host.HostTurns() - turns, 20);
  EXPECT_EQ(std::count(log.begin(), log.end(), "W:ldown"), 1);
  EXPECT_GE(std::count(log.begin(), log.end(), "W:paint"), 39);
  w.KillTimer(1);
}

TEST_F(Messages, SizeLimitsComeFromTheWindowBeforeEverySizeChange) {
  LogWindow top(&log, "T"), child(&log, "C");
  top.quiet = child.quiet = {WM_SETCURSOR, WM_MOUSEMOVE, WM_MOVE, WM_ERASEBKGND, WM_PAINT, WM_ACTIVATE, WM_SHOWWINDOW};
  for (LogWindow* w : {&top, &child})
    w->handler = [this, w](UINT m, WPARAM, LPARAM lp, LRESULT*) {
      if (m != WM_GETMINMAXINFO) return false;
      log.push_back(w->name() + ":minmax");
      auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
      mm->ptMinTrackSize = POINT{60, 40};
      mm->ptMaxTrackSize = POINT{1500, 8000};
      mm->ptMaxSize = POINT{700, 500};
      mm->ptMaxPosition = POINT{5, 6};
      return true;
    };
  ASSERT_TRUE(top.CreateEx(0, u"", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rc(0, 0, 300, 200), nullptr, 0));
  ASSERT_TRUE(child.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(0, 0, 100, 100), &top, 1));
  struct Case {
    const char* name;
    int cx, cy;
    SIZE want;
  };
  const Case cases[] = {
      {"inside", 200, 150, {200, 150}},
      {"too small", 10, 5, {60, 40}},
      {"taller than the screen", 300, 9000, {300, 8000}},
  };
  for (LogWindow* w : {&top, &child})
    for (const Case& c : cases) {
      log.clear();
      w->MoveWindow(0, 0, c.cx, c.cy);
      RECT r;
      w->GetWindowRect(&r);
      EXPECT_EQ(r.Width(), c.want.cx) << w->name() << " " << c.name;
      EXPECT_EQ(r.Height(), c.want.cy) << w->name() << " " << c.name;
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.front(), w->name() + ":minmax") << c.name;
    }
  // A move alone asks nothing.
  log.clear();
  child.SetWindowPos(HWND_TOP, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(std::count(log.begin(), log.end(), "C:minmax"), 0);
  // Maximising takes the window's own maximised place.
  top.ShowWindow(SW_SHOWMAXIMIZED);
  RECT r;
  top.GetWindowRect(&r);
  EXPECT_EQ(r, Rc(5, 6, 705, 506));
}

TEST_F(Messages, IdleRunsWhenTheQueueIsEmpty) {
  LogWindow w(&log, "W");
  ASSERT_TRUE(w.CreateEx(0, u"", u"", WS_POPUP, Rc(0, 0, 10, 10), nullptr, 0));
  log.clear();
  std::vector<long> counts;
  bool posted = false;
  ui::SetIdleHandler([&](long count) {
    counts.push_back(count);
    if (count == 1 && !posted) {
      posted = true;
      w.PostMessage(WM_USER);  // work arrives: idle starts again at 0
    }
    if (counts.size() == 5) ui::PostQuitMessage(3);
    return counts.size() < 5;
  });
  EXPECT_EQ(ui::RunMessageLoop(), 3);
  EXPECT_EQ(counts, (std::vector<long>{0, 1, 0, 1, 2}));
  EXPECT_EQ(log, (Log{"W:user"}));
  ui::SetIdleHandler(nullptr);
}

}  // namespace
}  // namespace uitest
