/*
 * Runs the user interface without a real screen, keyboard or clock. Scripts send input, queue
 * steps and queue answers to boxes and prompts, then read back what was recorded. Time is a
 * counter moved by StepClock, and Wait picks what a waiting loop gets next: host events, a
 * wake-up, one scripted step or a move of the clock. Queues and records share one mutex, released
 * before scripted code runs. An answer must be queued before the prompt that takes it.
 */
#include "platform/host/HeadlessHost.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/gfx/DC.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Styles.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"

namespace host {

namespace {

// The answer when none is queued. The low four bits of the flags choose the buttons, so MB_YESNO
// with a question icon (0x24) is read as 4 and gives IDYES.
int FirstButton(UINT flags) {
  switch (flags & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    case 2:  // abort, retry, ignore
      return IDABORT;
    default:
      return IDOK;
  }
}

// The key a character is typed with, or 0 when it has no key of its own.
UINT KeyOf(char16_t c) {
  // Key codes of letters and digits equal their ASCII capitals and digits, so 'b' and 'B' both
  // give 0x42.
  if (c >= u'a' && c <= u'z') return UINT(c - u'a' + 'A');
  if (c >= u'A' && c <= u'Z') return UINT(c);
  if (c >= u'0' && c <= u'9') return UINT(c);
  if (c == u' ') return VK_SPACE;
  return 0;
}

}  // namespace

HeadlessHost::HeadlessHost() : HeadlessHost(Options()) {}

HeadlessHost::HeadlessHost(const Options& options) : options_(options) {
  ui::BindToCurrentThread();
  ui::ResetQueues();
  Install(this);
  DC::SetScreenSize(options_.screenWidth, options_.screenHeight);
  DC::SetScreenSource([w = options_.screenWidth, h = options_.screenHeight] { return ui::ComposeScreen(w, h); });
}

HeadlessHost::~HeadlessHost() {
  DC::SetScreenSource(nullptr);
  // A host installed later stays in place when an earlier one is destroyed.
  if (Current() == this) Install(nullptr);
  ui::ResetQueues();
}

// ---- Clock ----

void HeadlessHost::StepClock(uint64_t ms) { now_ += ms; }

// Goes in steps of at most 10 ms and runs pending work after each, so work falling due midway runs
// near its time and not at the end: 25 ms goes as 10, 10 and 5. Zero only runs what is pending.
void HeadlessHost::Advance(uint64_t ms) {
  ui::RunPending();
  while (ms > 0) {
    uint64_t step = ms < 10 ? ms : 10;
    StepClock(step);
    ms -= step;
    ui::RunPending();
  }
}

void HeadlessHost::RunUntilIdle() { ui::RunPending(); }

// ---- Script ----

void HeadlessHost::QueueStep(std::function<void()> step) {
  std::lock_guard lock(mutex_);
  steps_.push_back(std::move(step));
}

size_t HeadlessHost::PendingSteps() const {
  std::lock_guard lock(mutex_);
  return steps_.size();
}

void HeadlessHost::QueueHostEvent(std::function<void()> event) {
  std::lock_guard lock(mutex_);
  hostEvents_.push_back(std::move(event));
}

// The queue is swapped out and run without the lock, so an event may queue another; that one waits
// for the next turn.
bool HeadlessHost::RunHostEvents() {
  std::deque<std::function<void()>> events;
  {
    std::lock_guard lock(mutex_);
    events.swap(hostEvents_);
  }
  for (auto& e : events) e();
  return !events.empty();
}

void HeadlessHost::ProcessPending() {
  ++hostTurns_;
  RunHostEvents();
}

// Does one kind of work per call and returns, so that the loop can look at its messages in
// between. A deadline of UINT64_MAX means there is no timer to wait for.
void HeadlessHost::Wait(uint64_t deadline) {
  ++hostTurns_;
  if (RunHostEvents()) return;
  std::function<void()> step;
  {
    std::unique_lock lock(mutex_);
    if (woken_) {
      woken_ = false;
      return;
    }
    if (!steps_.empty()) {
      step = std::move(steps_.front());
      steps_.pop_front();
    }
  }
  // Run without the lock, since a step may queue more steps or open a loop that calls Wait again.
  if (step) {
    step();
    return;
  }
  // An open box moves the clock on to its closing time, 10 ms a turn.
  if (!boxDeadlines_.empty() && Now() < boxDeadlines_.back()) {
    // Stops at the nearer of the deadline and the innermost box's closing time: at 100 with a box
    // closing at 125 and a later deadline, the turns add 10, 10 and 5.
    uint64_t until = std::min(deadline, boxDeadlines_.back());
    StepClock(until > Now() ? std::min<uint64_t>(10, until - Now()) : 0);
    return;
  }
  if (autoAdvance_ && deadline != UINT64_MAX) {
    while (Now() < deadline) StepClock(10);
    return;
  }
  std::unique_lock lock(mutex_);
  if (options_.stallSeconds <= 0) {
    if (deadline == UINT64_MAX) {
      cv_.wait(lock, [&] { return woken_; });
    } else {
      // Real time stands still here: move the clock on to the next timer.
      lock.unlock();
      while (Now() < deadline) StepClock(10);
      return;
    }
    woken_ = false;
    return;
  }
  // The limit counts real seconds, not the host's clock. Running out means nobody called Wake, and
  // the run ends here rather than hang.
  if (!cv_.wait_for(lock, std::chrono::seconds(options_.stallSeconds), [&] { return woken_; })) {
    std::fprintf(stderr,
                 "headless host: a message loop waits for work that will never come "
                 "(nothing scripted, no timer to advance to)\n");
    std::abort();
  }
  woken_ = false;
}

void HeadlessHost::Wake() {
  std::lock_guard lock(mutex_);
  // The flag is kept until Wait uses it up, so a Wake arriving just before the wait begins is
  // still seen.
  woken_ = true;
  cv_.notify_all();
}

// ---- Input ----

void HeadlessHost::MouseMove(POINT p) {
  {
    // Stored before the input is sent, so a handler asking GetCursorPos gets the new point; the
    // lock is gone by then because GetCursorPos takes it too.
    std::lock_guard lock(mutex_);
    cursorPos_ = p;
  }
  ui::input::MouseMove(p);
}

void HeadlessHost::MouseDown(POINT p, int button) {
  // Two presses of one button at one place with the clock standing still would look like a double
  // click, so the clock moves just past the limit. With a limit of 500 ms and a press at 1000, the
  // next comes at 1501.
  const uint64_t next = lastPressTime_ + ui::kDoubleClickTime + 1;
  if (lastPressButton_ == button && Now() == lastPressTime_ &&
      std::abs(p.x - lastPressPt_.x) <= ui::GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
      std::abs(p.y - lastPressPt_.y) <= ui::GetSystemMetrics(SM_CYDOUBLECLK) / 2)
    StepClock(next - Now());
  lastPressButton_ = button;
  lastPressTime_ = Now();
  lastPressPt_ = p;
  {
    std::lock_guard lock(mutex_);
    cursorPos_ = p;
  }
  ui::input::MouseButton(button, true, p);
}

void HeadlessHost::MouseUp(POINT p, int button) {
  {
    std::lock_guard lock(mutex_);
    cursorPos_ = p;
  }
  ui::input::MouseButton(button, false, p);
}

void HeadlessHost::Click(POINT p, int button) {
  MouseMove(p);
  MouseDown(p, button);
  MouseUp(p, button);
}

void HeadlessHost::DoubleClick(POINT p, int button) {
  Click(p, button);
  // Forgetting the button keeps MouseDown from moving the clock, so the second press comes at the
  // same time as the first.
  lastPressButton_ = -1;
  MouseDown(p, button);
  MouseUp(p, button);
}

void HeadlessHost::Wheel(int delta, POINT p) { ui::input::MouseWheel(delta, p); }

void HeadlessHost::KeyDown(UINT vk) { ui::input::Key(vk, true); }
void HeadlessHost::KeyUp(UINT vk) { ui::input::Key(vk, false); }

void HeadlessHost::PressKey(UINT vk) {
  KeyDown(vk);
  KeyUp(vk);
}

void HeadlessHost::TypeText(std::u16string_view text) {
  for (char16_t c : text) {
    UINT vk = KeyOf(c);
    // Shift is pressed only for a capital and only when not already held, so a Shift the caller
    // holds is not released here. Characters without a key send just the character.
    bool shift = c >= u'A' && c <= u'Z' && !(ui::GetAsyncKeyState(VK_SHIFT) & 0x8000);
    if (shift) KeyDown(VK_SHIFT);
    if (vk) KeyDown(vk);
    ui::input::Char(c);
    if (vk) KeyUp(vk);
    if (shift) KeyUp(VK_SHIFT);
  }
}

POINT HeadlessHost::GetCursorPos() {
  std::lock_guard lock(mutex_);
  return cursorPos_;
}

// ---- Records ----

void HeadlessHost::OnModalLoop(HWND window) {
  ui::Window* w = ui::Window::FromHandle(window);
  // Title and class are copied now, as the window may be gone when the record is read.
  ModalRecord r{window, w ? w->GetWindowText() : WString(), w ? w->GetClassName() : WString()};
  std::lock_guard lock(mutex_);
  modals_.push_back(std::move(r));
}

void HeadlessHost::QueueMessageBox(int answer, uint64_t openMs, std::function<bool()> closeWhen) {
  std::lock_guard lock(mutex_);
  answers_.push_back(ScriptedBox{answer, openMs, std::move(closeWhen)});
}

int HeadlessHost::MessageBox(HWND owner, const WString& text, const WString& caption, UINT flags) {
  ScriptedBox box{FirstButton(flags), 0, {}};
  {
    std::lock_guard lock(mutex_);
    if (!answers_.empty()) {
      box = std::move(answers_.front());
      answers_.pop_front();
    }
    // Recorded before the box opens, so a step run while it is open can already see it.
    boxes_.push_back(MessageBoxRecord{owner, text, caption, flags, box.answer});
  }
  if ((box.openMs == 0 && !box.closeWhen) || !ui::IsUiThread()) return box.answer;
  // The box runs its own loop over the program's messages until it closes.
  uint64_t closeAt = Now() + box.openMs;
  // Boxes can nest, so the closing times form a stack, and Wait moves the clock toward the last
  // one.
  boxDeadlines_.push_back(closeAt);
  // Both conditions must hold: opened at 200 for 30 ms, the box closes at 230 at the earliest, and
  // later if closeWhen still says no.
  ui::RunHostModal(owner, [&] { return Now() >= closeAt && (!box.closeWhen || box.closeWhen()); });
  boxDeadlines_.pop_back();
  return box.answer;
}

void HeadlessHost::MessageBeep(UINT type) {
  std::lock_guard lock(mutex_);
  beeps_.push_back(type);
}

std::vector<HeadlessHost::MessageBoxRecord> HeadlessHost::MessageBoxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

void HeadlessHost::ClearMessageBoxes() {
  std::lock_guard lock(mutex_);
  boxes_.clear();
}

std::vector<HeadlessHost::ModalRecord> HeadlessHost::ModalLoops() const {
  std::lock_guard lock(mutex_);
  return modals_;
}

void HeadlessHost::QueueCredentials(const WString& user, const WString& password) {
  std::lock_guard lock(mutex_);
  credentialAnswers_.push_back(CredentialAnswer{true, user, password});
}

void HeadlessHost::QueueCredentialsCancel() {
  std::lock_guard lock(mutex_);
  credentialAnswers_.push_back(CredentialAnswer{false, {}, {}});
}

std::vector<CredentialRequest> HeadlessHost::CredentialPrompts() const {
  std::lock_guard lock(mutex_);
  return credentialPrompts_;
}

// The request is recorded even when no answer follows. An empty queue acts as a cancel, and on
// false user and password stay untouched.
bool HeadlessHost::AskCredentials(HWND, const CredentialRequest& request, WString* user, WString* password) {
  std::lock_guard lock(mutex_);
  credentialPrompts_.push_back(request);
  if (credentialAnswers_.empty()) return false;
  CredentialAnswer a = std::move(credentialAnswers_.front());
  credentialAnswers_.pop_front();
  if (!a.ok) return false;
  *user = std::move(a.user);
  *password = std::move(a.password);
  return true;
}

void HeadlessHost::QueueOpenFile(const WString& path) {
  std::lock_guard lock(mutex_);
  openFileAnswers_.emplace_back(true, path);
}

void HeadlessHost::QueueOpenFileCancel() {
  std::lock_guard lock(mutex_);
  openFileAnswers_.emplace_back(false, WString());
}

std::vector<OpenFileRequest> HeadlessHost::OpenFilePrompts() const {
  std::lock_guard lock(mutex_);
  return openFilePrompts_;
}

bool HeadlessHost::ChooseOpenFile(HWND, const OpenFileRequest& request, WString* path) {
  std::lock_guard lock(mutex_);
  openFilePrompts_.push_back(request);
  if (openFileAnswers_.empty()) return false;
  // Moved into locals first, because pop_front destroys the queue entry.
  auto [ok, answer] = std::move(openFileAnswers_.front());
  openFileAnswers_.pop_front();
  if (ok) *path = std::move(answer);
  return ok;
}

void HeadlessHost::QueuePrintToPdf(const std::string& pdfPath, const PrintChoice& choice, const PaperSize& paper,
                                   int dpi, const PrintLayout& layout) {
  std::lock_guard lock(mutex_);
  printAnswers_.push_back(PrintAnswer{true, pdfPath, choice, paper, dpi, layout});
}

void HeadlessHost::QueuePrintCancel() {
  std::lock_guard lock(mutex_);
  printAnswers_.push_back(PrintAnswer{});
}

std::vector<PrintRequest> HeadlessHost::PrintPrompts() const {
  std::lock_guard lock(mutex_);
  return printPrompts_;
}

std::unique_ptr<PrintJob> HeadlessHost::ChoosePrinter(HWND, const PrintRequest& request, PrintChoice* choice) {
  PrintAnswer answer;
  {
    std::lock_guard lock(mutex_);
    printPrompts_.push_back(request);
    if (printAnswers_.empty()) return nullptr;
    answer = std::move(printAnswers_.front());
    printAnswers_.pop_front();
  }
  // A cancel gives null like an empty queue does, and `choice` stays untouched.
  if (!answer.ok) return nullptr;
  // A range counts only where the dialog offers one.
  if (choice && request.offerPageRange) *choice = answer.choice;
  auto job = PrintJob::ToPdfFile(answer.pdfPath, answer.paper, answer.dpi);
  if (job) job->SetLayout(answer.layout);
  return job;
}

void HeadlessHost::QueueMenuChoice(UINT id) {
  std::lock_guard lock(mutex_);
  menuChoices_.push_back(id);
}

std::vector<std::vector<MenuItem>> HeadlessHost::MenusShown() const {
  std::lock_guard lock(mutex_);
  return menusShown_;
}

// Records the menu and uses up one queued choice, even when that choice turns out not to be
// available; the answer is then 0.
UINT HeadlessHost::TrackPopupMenu(HWND, const std::vector<MenuItem>& items, POINT) {
  std::lock_guard lock(mutex_);
  menusShown_.push_back(items);
  if (menuChoices_.empty()) return 0;
  const UINT id = menuChoices_.front();
  menuChoices_.pop_front();
  // Only an enabled command of the menu can be chosen, as on a screen.
  std::function<bool(const std::vector<MenuItem>&)> choosable = [&](const std::vector<MenuItem>& list) {
    for (const MenuItem& item : list) {
      // An item with children counts as a submenu: its own id is not compared, and when disabled
      // it hides everything under it.
      if (!item.children.empty() ? item.enabled && choosable(item.children)
                                 : !item.separator && item.enabled && item.id == id)
        return true;
    }
    return false;
  };
  return id && choosable(items) ? id : 0;
}

std::vector<UINT> HeadlessHost::Beeps() const {
  std::lock_guard lock(mutex_);
  return beeps_;
}

int HeadlessHost::CurrentCursorId() const {
  HCURSOR c = cursor_.load();
  return c ? c->Id() : 0;
}

bool HeadlessHost::SetClipboard(const std::vector<ClipboardItem>& items) {
  std::lock_guard lock(mutex_);
  clipboard_ = items;
  return true;
}

// The first entry of the format wins. `data` may be null to ask only whether the format is there,
// and stays unchanged when it is not.
bool HeadlessHost::GetClipboard(const std::string& format, std::string* data) {
  std::lock_guard lock(mutex_);
  for (const ClipboardItem& i : clipboard_)
    if (i.format == format) {
      if (data) *data = i.data;
      return true;
    }
  return false;
}

// ---- Pictures ----

std::shared_ptr<Bitmap> HeadlessHost::Screenshot() const {
  return ui::ComposeScreen(options_.screenWidth, options_.screenHeight);
}

std::shared_ptr<Bitmap> HeadlessHost::Screenshot(HWND window) const {
  return ui::CaptureWindow(ui::Window::FromHandle(window));
}

bool HeadlessHost::SaveScreenshot(const std::string& path) const {
  auto b = Screenshot();
  // False both for no picture and for a failed save.
  return b && b->SavePng(path);
}

bool HeadlessHost::SaveScreenshot(HWND window, const std::string& path) const {
  auto b = Screenshot(window);
  return b && b->SavePng(path);
}

}  // namespace host
