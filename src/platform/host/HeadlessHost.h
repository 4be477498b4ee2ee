// The host for tests and runs without a display: a virtual clock, a fixed
// screen, input injected in screen coordinates, message boxes recorded and
// answered from a script, an in-process clipboard and screenshots.
//
// When a message loop (a modal dialog, for example) has nothing to do it asks
// the host to wait: the host then runs the next scripted step (QueueStep);
// with auto-advance on and a timer pending it moves the clock on to it in
// 10 ms steps; otherwise it waits for another thread to post, and after the
// stall time ends the run with a message, since the test would hang.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/ui/Host.h"

namespace host {

class HeadlessHost : public IHost {
 public:
  struct Options {
    int screenWidth = 1280;
    int screenHeight = 1024;
    // Work area: the screen less a task bar of this height at the bottom.
    int taskBarHeight = 0;
    // How long a loop may wait for another thread before the run is ended;
    // 0 or less: wait as long as it takes (a program run without display).
    int stallSeconds = 10;
  };
  struct MessageBoxRecord {
    HWND owner;
    WString text;
    WString caption;
    UINT flags;
    int answer;
  };
  struct ModalRecord {
    HWND window;
    WString caption;
    WString className;
  };

  // Installs itself as the host, makes the calling thread the UI thread and
  // drops whatever an earlier host left queued.
  HeadlessHost();
  explicit HeadlessHost(const Options& options);
  ~HeadlessHost() override;

  // ---- Clock ----
  uint64_t Now() override { return now_.load(); }
  // Moves the clock on by `ms` in steps of 10 ms (the last step may be
  // shorter), running every message that is ready after each step: due
  // timers fire once per step, in due order.
  void Advance(uint64_t ms);
  // Runs every message that is ready without moving the clock.
  void RunUntilIdle();
  void SetAutoAdvance(bool on) { autoAdvance_ = on; }
  // Moves the clock on without running anything, as a handler that takes
  // this long would.
  void Spend(uint64_t ms) { StepClock(ms); }

  // ---- Script ----
  // A step run the next time a message loop waits (one step per wait).
  void QueueStep(std::function<void()> step);
  size_t PendingSteps() const;
  // An event from outside (input, a display change) that arrives while the
  // program is busy: run at the host's next turn, when a loop waits or when
  // the window system lets the host handle its events in a busy stretch.
  void QueueHostEvent(std::function<void()> event);
  // How many times the window system let the host handle its events.
  int HostTurns() const { return hostTurns_.load(); }

  // ---- Input (queued; RunUntilIdle or a running loop handles it) ----
  void MouseMove(POINT screen);
  // A press made with the clock where it was at the last press, with the
  // same button and in its place, is a new click, not the second of a
  // double-click: it waits until the double-click time has passed (the
  // clock moves on, nothing runs), as a learner's next click does.
  void MouseDown(POINT screen, int button = 0);
  void MouseUp(POINT screen, int button = 0);
  void Click(POINT screen, int button = 0);
  // Two clicks at once: the window system reads them as a double-click.
  void DoubleClick(POINT screen, int button = 0);
  void Wheel(int delta, POINT screen);
  void KeyDown(UINT vk);
  void KeyUp(UINT vk);
  // Down and up of one key.
  void PressKey(UINT vk);
  // Each character as a typing user makes it: key down (letters, digits,
  // space), the character, key up.
  void TypeText(std::u16string_view text);

  // ---- Records ----
  std::vector<MessageBoxRecord> MessageBoxes() const;
  void ClearMessageBoxes();
  // Answers of the next message boxes, in order; without one a box answers
  // its first button (IDOK, IDYES, IDRETRY, IDABORT) at once.
  void QueueMessageBoxAnswer(int answer) { QueueMessageBox(answer, 0); }
  // The next box stays open for `openMs` of virtual time, running the
  // program's messages meanwhile (timers, painting, other threads' sends)
  // with its owner disabled, then until `closeWhen` (if given) answers true.
  void QueueMessageBox(int answer, uint64_t openMs, std::function<bool()> closeWhen = {});
  // Number of message boxes open now.
  int OpenMessageBoxes() const { return int(boxDeadlines_.size()); }
  std::vector<ModalRecord> ModalLoops() const;
  std::vector<UINT> Beeps() const;
  // Answers of the next credential prompts, in order; without one a prompt
  // is cancelled. Every prompt is recorded.
  void QueueCredentials(const WString& user, const WString& password);
  void QueueCredentialsCancel();
  std::vector<CredentialRequest> CredentialPrompts() const;
  // Answers of the next open-file dialogs, in order; without one a dialog is
  // cancelled. Every dialog is recorded.
  void QueueOpenFile(const WString& path);
  void QueueOpenFileCancel();
  // Answers of the next print dialogs, in order: print into a PDF file at
  // `pdfPath` on `paper` at `dpi`, with `choice` (its range only where the
  // dialog offers one); without one a dialog is cancelled. Every dialog is
  // recorded.
  void QueuePrintToPdf(const std::string& pdfPath, const PrintChoice& choice = {}, const PaperSize& paper = {},
                       int dpi = 150, const PrintLayout& layout = {});
  void QueuePrintCancel();
  std::vector<PrintRequest> PrintPrompts() const;
  std::vector<OpenFileRequest> OpenFilePrompts() const;
  // Commands chosen in the next popup menus, in order (0: dismissed); without
  // one a menu is dismissed. Every menu shown is recorded.
  void QueueMenuChoice(UINT id);
  std::vector<std::vector<MenuItem>> MenusShown() const;
  int CurrentCursorId() const;
  HWND CaptureWindow() const { return capture_; }

  // ---- Pictures ----
  std::shared_ptr<Bitmap> Screenshot() const;
  std::shared_ptr<Bitmap> Screenshot(HWND window) const;
  bool SaveScreenshot(const std::string& pngPath) const;
  bool SaveScreenshot(HWND window, const std::string& pngPath) const;

  // ---- IHost ----
  void Wait(uint64_t deadline) override;
  void Wake() override;
  void ProcessPending() override;
  RECT ScreenRect() override { return RECT{0, 0, options_.screenWidth, options_.screenHeight}; }
  RECT WorkArea() override { return RECT{0, 0, options_.screenWidth, options_.screenHeight - options_.taskBarHeight}; }
  void OnTopLevel(HWND, WindowChange) override {}
  void OnSurfaceDrawn(HWND, const RECT&) override {}
  void OnModalLoop(HWND window) override;
  void OnCapture(HWND window) override { capture_ = window; }
  void SetCursor(HCURSOR cursor) override { cursor_ = cursor; }
  POINT GetCursorPos() override;
  int MessageBox(HWND owner, const WString& text, const WString& caption, UINT flags) override;
  void MessageBeep(UINT type) override;
  bool SetClipboard(const std::vector<ClipboardItem>& items) override;
  bool GetClipboard(const std::string& format, std::string* data) override;
  bool AskCredentials(HWND owner, const CredentialRequest& request, WString* user, WString* password) override;
  bool ChooseOpenFile(HWND owner, const OpenFileRequest& request, WString* path) override;
  std::unique_ptr<PrintJob> ChoosePrinter(HWND owner, const PrintRequest& request, PrintChoice* choice) override;
  UINT TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT screen) override;

 private:
  void StepClock(uint64_t ms);
  struct ScriptedBox {
    int answer;
    uint64_t openMs;
    std::function<bool()> closeWhen;
  };
  bool RunHostEvents();

  Options options_;
  std::atomic<uint64_t> now_{0};
  bool autoAdvance_ = false;
  std::atomic<HCURSOR> cursor_{nullptr};
  HWND capture_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
  std::deque<std::function<void()>> steps_;
  std::vector<MessageBoxRecord> boxes_;
  std::deque<ScriptedBox> answers_;
  std::deque<std::function<void()>> hostEvents_;
  std::atomic<int> hostTurns_{0};
  std::vector<uint64_t> boxDeadlines_;  // UI thread
  std::vector<ModalRecord> modals_;
  std::vector<UINT> beeps_;
  struct CredentialAnswer {
    bool ok;
    WString user, password;
  };
  std::deque<CredentialAnswer> credentialAnswers_;
  std::vector<CredentialRequest> credentialPrompts_;
  std::deque<std::pair<bool, WString>> openFileAnswers_;
  std::vector<OpenFileRequest> openFilePrompts_;
  struct PrintAnswer {
    bool ok = false;
    std::string pdfPath;
    PrintChoice choice;
    PaperSize paper;
    int dpi = 150;
    PrintLayout layout;
  };
  std::deque<PrintAnswer> printAnswers_;
  std::vector<PrintRequest> printPrompts_;
  std::deque<UINT> menuChoices_;
  std::vector<std::vector<MenuItem>> menusShown_;
  std::vector<ClipboardItem> clipboard_;
  POINT cursorPos_{};
  // The last press (button -1: none), on the UI thread.
  int lastPressButton_ = -1;
  uint64_t lastPressTime_ = 0;
  POINT lastPressPt_{};
};

}  // namespace host
