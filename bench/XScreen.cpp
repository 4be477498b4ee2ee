/*
 * Drives and observes another process's window over an X connection. Open comes first and must
 * succeed; FindWindow then picks the window and sets up a damage object and a shared memory image
 * for it, which reading and waiting use. Input is injected through XTest, and frames are noticed
 * through damage reports and checked by reading the pixels back. ForgetDrawing belongs before each
 * action to be timed, because the server reports damage only when an empty region becomes
 * non-empty. One window is watched at a time, and Screen merely forwards to Impl.
 */
#include "XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/shm.h>

namespace bench_x {

struct Screen::Impl {
  // The window's resources are released while the connection is still open, since releasing them
  // takes requests to the server.
  ~Impl() {
    DropWindow();
    if (dpy_) XCloseDisplay(dpy_);
  }

  // False when there is no display or it lacks XTest, DAMAGE or MIT-SHM.
  bool Open() {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) return false;
    // A window that went away meanwhile is no reason to stop.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int major = 0, minor = 0, error = 0, event = 0;
    if (!XTestQueryExtension(dpy_, &event, &error, &major, &minor)) return false;
    // Extension event numbers are assigned by the server, so the base is kept and added to
    // XDamageNotify when events are compared.
    if (!XDamageQueryExtension(dpy_, &damageEvent_, &error)) return false;
    if (!XShmQueryExtension(dpy_)) return false;
    root_ = DefaultRootWindow(dpy_);
    // Reports windows created, mapped or resized directly under the root; these events wake the
    // wait in FindWindow.
    XSelectInput(dpy_, root_, SubstructureNotifyMask);
    pidAtom_ = XInternAtom(dpy_, "_NET_WM_PID", False);
    return true;
  }

  // The viewable top-level window of process `pid` (the largest one), waited
  // for up to `seconds`; 0 when none came. Watches it from then on.
  Window FindWindow(pid_t pid, double seconds) {
    DropWindow();
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
      // Looking before waiting finds a window that was already mapped, for which no further event
      // may come.
      if (Window w = WindowOf(pid)) {
        Watch(w);
        return w;
      }
      if (!WaitForEvent(deadline)) return 0;
      // The events serve only as a wake-up. Draining them all leads to one new scan instead of one
      // for each event.
      while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
      }
    }
  }

  // Reads the watched window back from the server.
  bool Read(Image* out) {
    if (!shm_) return false;
    // The image keeps the size the window had when Watch ran. If the window has since become
    // smaller, the request fails and so does the read.
    if (!XShmGetImage(dpy_, window_, shm_, 0, 0, AllPlanes)) return false;
    out->w = shm_->width;
    out->h = shm_->height;
    out->px.resize(size_t(out->w) * size_t(out->h));
    for (int y = 0; y < out->h; ++y) {
      // Rows are bytes_per_line apart, which may exceed the width, so each is located by bytes and
      // copied into a packed image.
      const auto* row = reinterpret_cast<const uint32_t*>(shm_->data + size_t(y) * size_t(shm_->bytes_per_line));
      uint32_t* to = out->px.data() + size_t(y) * size_t(out->w);
      // Drops the top byte, which holds padding or alpha, so that comparisons see colour alone.
      // This takes pixels to be 32 bits wide.
      for (int x = 0; x < out->w; ++x) to[x] = row[x] & 0xFFFFFFu;
    }
    return true;
  }

  // Forgets what was drawn so far: the next wait sees only new frames.
  void ForgetDrawing() {
    // The first sync lets the server handle earlier requests, and the subtraction empties the
    // damage region. The second sync brings in reports sent before that, so the loop can discard
    // them.
    XSync(dpy_, False);
    XDamageSubtract(dpy_, damage_, None, None);
    XSync(dpy_, False);
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
    }
  }

  // Waits until the window shows `want` outside `skip`: answers the time of
  // the server's report of the frame that showed it (the time after reading
  // it back when another frame came meanwhile), or a zero time point on
  // timeout. `frames` counts the reports seen.
  Clock::time_point WaitFor(const Image& want, const Rect& skip, double seconds, int* frames = nullptr) {
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Image seen;
    if (frames) *frames = 0;
    // Drawn already before the wait began.
    if (Read(&seen) && Same(seen, want, skip)) return Clock::now();
    for (;;) {
      // The zero time point marks a timeout, so callers must test for it before subtracting times.
      if (!WaitForEvent(deadline)) return {};
      bool drawn = false;
      while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type == damageEvent_ + XDamageNotify) drawn = true;
      }
      // Window events from the root arrive on the same connection and say nothing about a new
      // frame.
      if (!drawn) continue;
      // Taken before the read-back, so the cost of copying and comparing pixels stays out of the
      // measured time.
      const auto at = Clock::now();
      if (frames) ++*frames;
      // Emptied before reading: anything drawn during the read then raises a new report. The other
      // way round, that drawing would be cleared unseen.
      XDamageSubtract(dpy_, damage_, None, None);
      if (!Read(&seen) || !Same(seen, want, skip)) continue;
      // Collects reports that arrived during the read. If there is one, the matching pixels may
      // belong to the later frame, so the earlier time cannot be claimed.
      XSync(dpy_, False);
      bool more = false;
      while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type == damageEvent_ + XDamageNotify) more = true;
      }
      return more ? Clock::now() : at;
    }
  }

  // Root position of a point in the watched window.
  bool ToRoot(int x, int y, int* rx, int* ry) {
    Window child;
    return XTranslateCoordinates(dpy_, window_, root_, x, y, rx, ry, &child) != 0;
  }

  // XTest requests wait in Xlib's output buffer until something sends them, hence the flush.
  // Screen -1 means the one the pointer is on.
  void MovePointer(int rootX, int rootY) {
    XTestFakeMotionEvent(dpy_, -1, rootX, rootY, CurrentTime);
    XFlush(dpy_);
  }

  // Acts wherever the pointer is at that moment, so MovePointer has to come first. A click takes
  // two calls, down and then up.
  void Button(bool down) {
    XTestFakeButtonEvent(dpy_, 1, down ? True : False, CurrentTime);
    XFlush(dpy_);
  }

  // Asks the window to close as the window manager's close button would.
  void Close() {
    if (!window_) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window. That program decides when to close; nothing here waits for it.
    XSendEvent(dpy_, window_, False, NoEventMask, &e);
    XFlush(dpy_);
    DropWindow();
  }

  bool WaitForEvent(Clock::time_point deadline) {
    // Xlib may already have read events into its own queue, where polling the socket would not
    // show them.
    if (XPending(dpy_)) return true;
    for (;;) {
      const double left = Seconds(Clock::now(), deadline);
      if (left <= 0) return false;
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      // The added millisecond keeps the timeout above zero: with 0.4 ms left it polls for 1 ms
      // instead of spinning at 0.
      const int r = poll(&p, 1, int(left * 1000) + 1);
      // Readable data need not contain an event, so the loop goes round again with the time that
      // remains. An interrupted poll is retried in the same way.
      if (r > 0 && XPending(dpy_)) return true;
      if (r < 0 && errno != EINTR) return false;
    }
  }

  Window WindowOf(pid_t pid) {
    Window rootRet, parent, *children = nullptr;
    unsigned n = 0;
    Window best = 0;
    long bestArea = 0;
    if (!XQueryTree(dpy_, root_, &rootRet, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n; ++i) {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy_, children[i], pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                             &data) != Success ||
          !data)
        continue;
      // Xlib hands over 32-bit properties as an array of long, even where long has 64 bits, so the
      // value is read as a long.
      const long owner = count == 1 ? *reinterpret_cast<long*>(data) : 0;
      XFree(data);
      XWindowAttributes a;
      // A window can vanish between the listing and this query; the call then fails and the window
      // is passed over.
      if (owner != pid || !XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
      // The comparison is strict, so of equally large windows the first one listed is kept.
      if (long(a.width) * a.height > bestArea) {
        bestArea = long(a.width) * a.height;
        best = children[i];
      }
    }
    if (children) XFree(children);
    return best;
  }

  void Watch(Window w) {
    XWindowAttributes a;
    XGetWindowAttributes(dpy_, w, &a);
    window_ = w;
    damage_ = XDamageCreate(dpy_, w, XDamageReportNonEmpty);
    // Created without memory at first, because the segment's size follows from the row length that
    // Xlib chooses here.
    shm_ = XShmCreateImage(dpy_, a.visual, unsigned(a.depth), ZPixmap, nullptr, &shmInfo_, unsigned(a.width),
                           unsigned(a.height));
    if (!shm_) return;
    shmInfo_.shmid = shmget(IPC_PRIVATE, size_t(shm_->bytes_per_line) * size_t(shm_->height), IPC_CREAT | 0600);
    shmInfo_.shmaddr = shm_->data = static_cast<char*>(shmat(shmInfo_.shmid, nullptr, 0));
    shmInfo_.readOnly = False;
    XShmAttach(dpy_, &shmInfo_);
    // The server must have attached before the segment is marked for removal. Once marked, it
    // disappears with the last detach, even if this process dies early.
    XSync(dpy_, False);
    shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
  }

  // May be called repeatedly, or with nothing watched: each resource is released only if present
  // and then reset.
  void DropWindow() {
    if (!dpy_) return;
    if (shm_) {
      XShmDetach(dpy_, &shmInfo_);
      // Cleared so that destroying the image leaves the shared memory alone; shmdt releases it
      // through the address kept in shmInfo_.
      shm_->data = nullptr;
      XDestroyImage(shm_);
      shmdt(shmInfo_.shmaddr);
      shm_ = nullptr;
    }
    if (damage_) XDamageDestroy(dpy_, damage_);
    damage_ = 0;
    window_ = 0;
    XSync(dpy_, False);
  }

  Display* dpy_ = nullptr;
  Window root_ = 0;
  Window window_ = 0;
  Damage damage_ = 0;
  Atom pidAtom_ = 0;
  int damageEvent_ = 0;
  XImage* shm_ = nullptr;
  // The image refers to this structure for as long as it exists, so it must stay at the same
  // address while a window is watched.
  XShmSegmentInfo shmInfo_{};
};

Screen::Screen() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
Screen::~Screen() = default;
bool Screen::Open() { return impl_->Open(); }
bool Screen::FindWindow(pid_t pid, double seconds) { return impl_->FindWindow(pid, seconds) != 0; }
bool Screen::Read(Image* out) { return impl_->Read(out); }
void Screen::ForgetDrawing() { impl_->ForgetDrawing(); }
Clock::time_point Screen::WaitFor(const Image& want, const Rect& skip, double seconds, int* frames) {
  return impl_->WaitFor(want, skip, seconds, frames);
}
bool Screen::ToRoot(int x, int y, int* rootX, int* rootY) { return impl_->ToRoot(x, y, rootX, rootY); }
void Screen::MovePointer(int rootX, int rootY) { impl_->MovePointer(rootX, rootY); }
void Screen::PointerAway() {
  ::Screen* s = DefaultScreenOfDisplay(impl_->dpy_);
  // Coordinates start at 0, so the last pixel of a 1920-wide screen is 1919. The display is used
  // directly, so Open must have succeeded.
  impl_->MovePointer(WidthOfScreen(s) - 1, HeightOfScreen(s) - 1);
}
void Screen::Button(bool down) { impl_->Button(down); }
void Screen::Close() { impl_->Close(); }

}  // namespace bench_x
