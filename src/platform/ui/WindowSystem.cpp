/*
 * Runs the window system on one UI thread: it maps handles to windows, works out visible regions
 * and hit tests, gathers the areas to repaint, moves focus, capture and activation, and turns
 * input into messages. NextMessage serves sent calls, posted messages, quit, input, painting and
 * timers in that order. A window procedure may destroy windows, so handles are kept across such
 * calls and looked up again. Separate mutexes guard the handle table, the window tree with its
 * surfaces, and the queues that other threads fill.
 */
#include "platform/ui/WindowSystem.h"

#include "platform/ui/Input.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "platform/ui/Cursor.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowClass.h"

namespace ui {

namespace {

// Used when no host is installed: real clock, nothing shown.
class FallbackHost : public host::IHost {
 public:
  uint64_t Now() override {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now() - start_).count());
  }
  // A Wake that comes before the wait is remembered in woken_, so it is not lost and Wait returns
  // at once. The flag is cleared on the way out, so several Wakes in a row count as one.
  void Wait(uint64_t deadline) override {
    std::unique_lock lock(mutex_);
    if (!woken_) {
      // NextTimerDue answers UINT64_MAX when there are no timers, so this wait ends only with a
      // Wake. Passed on as a timeout, the value would overflow the clock's arithmetic.
      if (deadline == UINT64_MAX) {
        cv_.wait(lock, [&] { return woken_; });
      } else {
        uint64_t now = Now();
        // The difference is unsigned: a deadline already passed must not reach the subtraction, or
        // it would become a huge timeout.
        if (deadline > now) cv_.wait_for(lock, std::chrono::milliseconds(deadline - now), [&] { return woken_; });
      }
    }
    woken_ = false;
  }
  void Wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    cv_.notify_all();
  }
  RECT ScreenRect() override { return RECT{0, 0, 1280, 1024}; }
  RECT WorkArea() override { return ScreenRect(); }
  void OnTopLevel(HWND, host::WindowChange) override {}
  void OnSurfaceDrawn(HWND, const RECT&) override {}
  void SetCursor(HCURSOR) override {}
  POINT GetCursorPos() override { return POINT{}; }
  int MessageBox(HWND, const WString&, const WString&, UINT) override { return IDCANCEL; }
  void MessageBeep(UINT) override {}
  bool SetClipboard(const std::vector<host::ClipboardItem>& items) override {
    clip_ = items;
    return true;
  }
  bool GetClipboard(const std::string& format, std::string* data) override {
    for (auto& i : clip_)
      if (i.format == format) {
        *data = i.data;
        return true;
      }
    return false;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
  std::vector<host::ClipboardItem> clip_;
};

}  // namespace

// An exception ends the one message and not the message loop: it is reported on stderr and the
// message answers 0. Callers that read the result must therefore take 0 as a possible answer.
LRESULT WindowSystem::Call(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    return w->WindowProc(msg, wp, lp);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "window message 0x%04X: uncaught exception: %s\n", msg, e.what());
  } catch (...) {
    std::fprintf(stderr, "window message 0x%04X: uncaught exception\n", msg);
  }
  return 0;
}

namespace {

RECT OffsetRectBy(RECT r, int dx, int dy) {
  r.Offset(dx, dy);
  return r;
}

// Keys reach no window that is disabled or inside a disabled window.
bool EnabledChain(const Window* w) {
  for (; w; w = w->GetParent())
    if (!w->IsWindowEnabled()) return false;
  return true;
}

}  // namespace

WindowSystem& WindowSystem::Get() {
  // Not deleted, so windows destroyed late at program exit still find the system.
  static WindowSystem* instance = new WindowSystem;
  return *instance;
}

host::IHost& WindowSystem::Host() {
  static FallbackHost fallback;
  // Asked afresh on each call, so installing or removing a host takes effect at once.
  host::IHost* h = host::Current();
  return h ? *h : fallback;
}

// Until SetUiThread has been called, every thread counts as the UI thread.
bool WindowSystem::IsUiThread() const { return !uiThreadSet_ || std::this_thread::get_id() == uiThread_; }

void WindowSystem::SetUiThread() {
  uiThread_ = std::this_thread::get_id();
  uiThreadSet_ = true;
}

// ---- Handles ----

HWND WindowSystem::AddHandle(Window* w) {
  std::lock_guard lock(handleMutex_);
  // Values only go up, so a handle kept after its window is gone finds nothing instead of a newer
  // window.
  uintptr_t value = nextHandle_;
  nextHandle_ += 4;
  handles_[value] = w;
  return reinterpret_cast<HWND>(value);
}

void WindowSystem::RemoveHandle(HWND h) {
  std::lock_guard lock(handleMutex_);
  handles_.erase(reinterpret_cast<uintptr_t>(h));
}

// The lock covers the table, not the window found. A worker thread needs more to use the pointer,
// as NotifyDrawn does by holding treeMutex_ around the lookup.
Window* WindowSystem::Lookup(HWND h) const {
  if (!h) return nullptr;
  std::lock_guard lock(handleMutex_);
  auto it = handles_.find(reinterpret_cast<uintptr_t>(h));
  return it == handles_.end() ? nullptr : it->second;
}

// ---- Geometry ----

POINT WindowSystem::SurfaceOrigin(const Window* w) const {
  // The window's corner within the surface of its top-level window. rect_ counts from the parent's
  // client area, so each level also adds where that area begins: a child at (10, 5) in a top-level
  // window whose client area begins at (4, 24) gives (14, 29). A top-level window gives (0, 0).
  POINT p{0, 0};
  while (w->parent_) {
    p.x += w->rect_.left + w->parent_->clientInWindow_.left;
    p.y += w->rect_.top + w->parent_->clientInWindow_.top;
    w = w->parent_;
  }
  return p;
}

// Adds the top-level window's place on the screen to the surface origin: with that window at (100,
// 200), a child at (14, 29) in the surface is at (114, 229).
POINT WindowSystem::ScreenOrigin(const Window* w) const {
  POINT p = SurfaceOrigin(w);
  const Window* top = w;
  while (top->parent_) top = top->parent_;
  p.x += top->rect_.left;
  p.y += top->rect_.top;
  return p;
}

POINT WindowSystem::ClientScreenOrigin(const Window* w) const {
  POINT p = ScreenOrigin(w);
  p.x += w->clientInWindow_.left;
  p.y += w->clientInWindow_.top;
  return p;
}

// Minimising counts only at the top of the chain, where it hides the whole tree; the bit on a
// child window changes nothing here.
bool WindowSystem::IsVisibleChain(const Window* w) {
  for (const Window* c = w; c; c = c->parent_) {
    if (!(c->style_ & WS_VISIBLE)) return false;
    if (!c->parent_ && (c->style_ & WS_MINIMIZE)) return false;
  }
  return true;
}

namespace {

// Below this many children a window's children are walked; from it up they
// are looked up in an index.
constexpr size_t kIndexedChildren = 32;

// A transparent window (WS_EX_TRANSPARENT) draws nothing of its own: what
// lies under it shows, so it takes nothing out of its parent or siblings.
bool ClipsOthers(const Window* w) { return (w->GetStyle() & WS_VISIBLE) && !(w->GetExStyle() & WS_EX_TRANSPARENT); }

// Orders by pointer alone and ignores the position. std::less gives a total order over unrelated
// pointers, which a plain < does not promise. The sort and the binary search must both use this
// function.
bool ByAddress(const std::pair<const Window*, uint32_t>& a, const std::pair<const Window*, uint32_t>& b) {
  return std::less<const Window*>()(a.first, b.first);
}

}  // namespace

// Answers null for a parent with few children, and callers then walk the list themselves. The
// indexes hold for one tree generation: the first call after a change drops them all, so the
// pointer must not be kept across a change of the tree.
const WindowSystem::ChildIndex* WindowSystem::IndexOfChildren(const Window* p) const {
  if (p->children_.size() < kIndexedChildren) return nullptr;
  const uint64_t tree = TreeGeneration();
  if (tree != childIndexesTree_) {
    childIndexes_.clear();
    childIndexesTree_ = tree;
  }
  auto [it, made] = childIndexes_.try_emplace(p);
  ChildIndex& index = it->second;
  if (made) {
    std::vector<ChildGrid::Child> shown;
    shown.reserve(p->children_.size());
    index.places.reserve(p->children_.size());
    for (size_t i = 0; i < p->children_.size(); ++i) {
      const Window* c = p->children_[i];
      // Each child gets a place, but only those that cover others go into the grid: a hidden or
      // transparent window may still be asked for its place among its siblings.
      index.places.emplace_back(c, uint32_t(i));
      if (ClipsOthers(c)) shown.push_back({c->rect_, uint32_t(i)});
    }
    std::sort(index.places.begin(), index.places.end(), ByAddress);
    index.grid.Build(std::move(shown));
  }
  return &index;
}

// The z-order position, 0 at the bottom. A window that is not found gives the number of siblings,
// so a caller that clips from the place above it takes nothing out.
size_t WindowSystem::PlaceAmongSiblings(const Window* c) const {
  const std::vector<Window*>& siblings = c->parent_->children_;
  if (const ChildIndex* index = IndexOfChildren(c->parent_)) {
    auto it = std::lower_bound(index->places.begin(), index->places.end(), std::make_pair(c, uint32_t(0)), ByAddress);
    return it != index->places.end() && it->first == c ? it->second : siblings.size();
  }
  return size_t(std::find(siblings.begin(), siblings.end(), c) - siblings.begin());
}

// The rectangles that meet the region's bounds are joined by one sweep and
// taken out at once, so that a page of many windows costs O(n log n), not one
// region operation per window.
void WindowSystem::SubtractChildren(Region& rgn, const Window* p, size_t first, POINT o) const {
  // Takes the children of `p` from z-order place `first` upwards out of the region; 0 means all of
  // them. `o` is where the client area of `p` begins in the region's coordinates.
  if (rgn.IsEmpty() || first >= p->children_.size()) return;
  RECT box = rgn.GetBox();
  std::vector<RECT> meeting;
  if (const ChildIndex* index = IndexOfChildren(p)) {
    // The grid holds rectangles in the client coordinates of `p`, so the box is moved there and
    // the rectangles found are moved back.
    box.Offset(-o.x, -o.y);
    // A window covered whole by one above it (windows piled on one place)
    // costs no sweep of the others.
    if (index->grid.CollectFrom(uint32_t(first), box, meeting)) {
      rgn.SetEmpty();
      return;
    }
    for (RECT& r : meeting) r.Offset(o.x, o.y);
  } else {
    for (size_t i = first; i < p->children_.size(); ++i) {
      const Window* s = p->children_[i];
      if (!ClipsOthers(s)) continue;
      const RECT r = OffsetRectBy(s->rect_, o.x, o.y);
      if (RectsMeet(r, box)) meeting.push_back(r);
    }
  }
  if (meeting.size() == 1) rgn = Region::Subtract(rgn, Region(meeting.front()));
  else if (!meeting.empty()) rgn = Region::Subtract(rgn, Region::FromRects(meeting));
}

// The answer is in surface coordinates. It starts as the window's (or its client area's) rectangle
// and is cut on the way up by each ancestor's client area and by the siblings lying above. A
// window that is hidden or not live gives an empty region.
Region WindowSystem::VisibleRegion(const Window* w, bool whole, bool clipChildren, bool clipSiblings) const {
  if (!w->hwnd_ || !IsVisibleChain(w)) return Region();
  POINT o = SurfaceOrigin(w);
  RECT r = whole ? RECT{0, 0, w->rect_.Width(), w->rect_.Height()} : w->clientInWindow_;
  Region rgn(OffsetRectBy(r, o.x, o.y));
  const Window* c = w;
  bool sib = clipSiblings;
  while (c->parent_) {
    const Window* p = c->parent_;
    POINT po = SurfaceOrigin(p);
    po.x += p->clientInWindow_.left;
    po.y += p->clientInWindow_.top;
    RECT pc{po.x, po.y, po.x + p->clientInWindow_.Width(), po.y + p->clientInWindow_.Height()};
    rgn = Region::Intersect(rgn, Region(pc));
    // Only siblings above the window cover it, hence the place plus one.
    if (sib) SubtractChildren(rgn, p, PlaceAmongSiblings(c) + 1, po);
    c = p;
    // The caller's flag decides for the window itself; from here up each ancestor's own style
    // does.
    sib = (c->style_ & WS_CLIPSIBLINGS) != 0;
  }
  // `c` is the top-level window now, and its rectangle is the extent of the surface.
  rgn = Region::Intersect(rgn, Region(RECT{0, 0, c->rect_.Width(), c->rect_.Height()}));
  if (clipChildren) {
    // Children are placed from the client area even when the region covers the whole window, so
    // the client offset is added in both cases.
    POINT co{o.x + w->clientInWindow_.left, o.y + w->clientInWindow_.top};
    SubtractChildren(rgn, w, 0, co);
  }
  return rgn;
}

RECT WindowSystem::ComputeClientInWindow(DWORD style, DWORD exStyle, int cx, int cy) {
  // Of the sizing, dialog and plain borders only the first that applies counts; the edges of the
  // extended style are added to it. With a total of 4 and a caption of 20, a window of 200 by 100
  // without scroll bars gets the client rectangle (4, 24, 196, 96).
  int b = 0;
  if (style & WS_THICKFRAME) b = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) b = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER) b = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) b += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) b += GetSystemMetrics(SM_CXBORDER);
  // WS_CAPTION is made of several bits, and each must be set: a test for any of them would give a
  // caption to a window that merely has a border.
  int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  int vs = (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  int hs = (style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  RECT c{b, b + caption, cx - b - vs, cy - b - hs};
  // A window too small for its frame gets an empty client rectangle, not an inverted one: with a
  // width of 5 and a border of 4, left is 4 and right would be 1, so right is raised to 4.
  c.left = std::min(c.left, std::max(cx, 0));
  c.top = std::min(c.top, std::max(cy, 0));
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  return c;
}

Window* WindowSystem::HitTest(POINT pt, bool sendHitTest, int* hitCode) {
  // Windows that answered HTTRANSPARENT. After each such answer the search starts again from the
  // top-level windows without them, so a window underneath can be found; after 32 rounds it gives
  // up with null.
  std::vector<const Window*> excluded;
  auto isExcluded = [&](const Window* w) { return std::find(excluded.begin(), excluded.end(), w) != excluded.end(); };
  for (int attempt = 0; attempt < 32; ++attempt) {
    Window* found = nullptr;
    for (auto it = topLevels_.rbegin(); it != topLevels_.rend(); ++it) {
      Window* t = *it;
      if (!IsVisibleChain(t) || isExcluded(t) || !t->rect_.Contains(pt)) continue;
      found = t;
      break;
    }
    if (!found) return nullptr;
    for (;;) {
      POINT co = ClientScreenOrigin(found);
      POINT local{pt.x - co.x, pt.y - co.y};
      RECT client{0, 0, found->clientInWindow_.Width(), found->clientInWindow_.Height()};
      // Outside the client area the point is on this window's own frame, where no child can be.
      if (!client.Contains(local)) break;
      Window* next = nullptr;
      for (auto it = found->children_.rbegin(); it != found->children_.rend(); ++it) {
        Window* c = *it;
        if (!(c->style_ & WS_VISIBLE) || isExcluded(c) || !c->rect_.Contains(local)) continue;
        next = c;
        break;
      }
      // A disabled child does not take the point: its parent does, and the children of the
      // disabled one are not looked at.
      if (!next || !next->IsWindowEnabled()) break;
      found = next;
    }
    if (!sendHitTest) {
      // Without asking the window the code is HTCLIENT, even when the point is on the frame.
      if (hitCode) *hitCode = HTCLIENT;
      return found;
    }
    HWND h = found->hwnd_;
    LRESULT code = found->SendMessage(WM_NCHITTEST, 0, MakePointLParam(pt.x, pt.y));
    // The handler may have destroyed the window, so the pointer is used again only if its handle
    // still stands.
    if (!Lookup(h)) return nullptr;
    if (code == HTTRANSPARENT) {
      excluded.push_back(found);
      continue;
    }
    if (hitCode) *hitCode = int(code);
    return found;
  }
  return nullptr;
}

bool WindowSystem::RestSurface(Window* top) {
  // Gives back the bitmap of a top-level window that has nothing left to paint. It refuses while
  // anybody else holds the bitmap, since the share held elsewhere would keep the memory and go on
  // drawing into a picture no longer shown.
  std::lock_guard lock(treeMutex_);
  if (!top || top->parent_ || !top->surface_ || top->surface_.use_count() > 1) return false;
  // Nothing of the window may wait to be painted.
  std::vector<const Window*> todo{top};
  while (!todo.empty()) {
    const Window* w = todo.back();
    todo.pop_back();
    if (!w->update_.IsEmpty() || w->framePending_) return false;
    for (const Window* c : w->children_) todo.push_back(c);
  }
  top->surface_.reset();
  top->surfaceAtRest_ = true;
  TreeChanged();
  return true;
}

bool WindowSystem::WakeSurface(Window* top, bool paintNow) {
  if (!top || !top->surfaceAtRest_ || !IsUiThread()) return false;
  // Cleared first, because SetSurfaceSize does nothing while it is set. The picture was lost with
  // the old bitmap, so frame, background and all children are marked; without `paintNow` they are
  // painted when the message loop gets to them.
  top->surfaceAtRest_ = false;
  SetSurfaceSize(top);
  Redraw(top, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | (paintNow ? RDW_UPDATENOW : 0));
  return true;
}

void WindowSystem::DeferSurface(Window* top) {
  // Unlike RestSurface this drops the surface without looking for pending paints or other holders.
  std::lock_guard lock(treeMutex_);
  top->surface_.reset();
  top->surfaceAtRest_ = true;
  TreeChanged();
}

void WindowSystem::SetSurfaceSize(Window* top) {
  if (top->surfaceAtRest_) {
    // Made again at the next drawing, at the size the window has then.
    return;
  }
  int w = top->rect_.Width();
  int h = top->rect_.Height();
  std::shared_ptr<Bitmap> old = top->surface_;
  if (old && old->Width() == w && old->Height() == h) return;
  std::shared_ptr<Bitmap> surface;
  // A window without width or height has no surface at all.
  if (w > 0 && h > 0) surface = Bitmap::CreateColor(w, h, false);
  if (surface) {
    // Whatever the old picture does not cover shows the window colour until it is painted.
    surface->Fill(PixelFromColor(GetSysColor(COLOR_WINDOW)));
    if (old) {
      // Keeps a thread that draws into the old bitmap out while its rows are copied. This lock
      // ends before treeMutex_ is taken below, so the two are not held together here.
      std::lock_guard lock(old->Mutex());
      int cw = std::min(w, old->Width());
      int chh = std::min(h, old->Height());
      for (int y = 0; y < chh; ++y) std::copy(old->Row(y), old->Row(y) + cw, surface->Row(y));
    }
  }
  std::lock_guard lock(treeMutex_);
  top->surface_ = surface;
  TreeChanged();
}

// ---- Painting ----

void WindowSystem::InvalidateTree(Window* w, const Region& area, bool erase, bool frame, bool all) {
  // `area` is in the client coordinates of `w`. The part that falls on each visible child is
  // passed down in that child's own coordinates, so each window of the tree keeps its own update
  // region.
  ++dirtGeneration_;
  if (!area.IsEmpty()) {
    w->update_ = Region::Union(w->update_, area);
    if (erase) w->erasePending_ = true;
  }
  if (frame) w->framePending_ = true;
  // Without WS_CLIPCHILDREN the window paints over its children, so they have to be painted again
  // after it.
  bool children = all || !(w->style_ & WS_CLIPCHILDREN);
  if (!children || area.IsEmpty()) return;
  const RECT box = area.GetBox();
  for (Window* c : w->children_) {
    if (!(c->style_ & WS_VISIBLE)) continue;
    const RECT& r = c->rect_;
    if (!RectsMeet(r, box)) continue;
    Region sub = Region::Intersect(area, Region(c->rect_));
    if (sub.IsEmpty()) continue;
    // From the parent's client coordinates to the child's: with the child at (10, 20) and its
    // client area beginning at (2, 2), the point (15, 30) becomes (3, 8).
    sub.Offset(-(c->rect_.left + c->clientInWindow_.left), -(c->rect_.top + c->clientInWindow_.top));
    RECT cc{0, 0, c->clientInWindow_.Width(), c->clientInWindow_.Height()};
    Region inClient = Region::Intersect(sub, Region(cc));
    // What remains outside the child's client area lies on its frame, which is marked apart from
    // the client region.
    bool frameTouched = !Region::Subtract(sub, Region(cc)).IsEmpty();
    InvalidateTree(c, inClient, erase, frameTouched, all);
  }
}

void WindowSystem::Redraw(Window* w, const Region* clientRegion, UINT flags) {
  if (!w || !w->hwnd_) return;
  // Only marking can put a window before the paint search's place; a window
  // that validates itself as it paints (one whose control paints for it)
  // lets the search go on from there.
  if (flags & RDW_INVALIDATE) ++dirtGeneration_;
  // No region means the whole client area. When both flags are given, RDW_INVALIDATE wins over
  // RDW_VALIDATE.
  RECT cr{0, 0, w->clientInWindow_.Width(), w->clientInWindow_.Height()};
  Region area = clientRegion ? Region::Intersect(*clientRegion, Region(cr)) : Region(cr);
  bool all = (flags & RDW_ALLCHILDREN) != 0;
  if (flags & RDW_INVALIDATE) {
    // A window that does not show gathers no update area, so it has to be marked again when it is
    // shown.
    if (IsVisibleChain(w)) {
      bool frame = (flags & RDW_FRAME) != 0;
      if (flags & RDW_NOCHILDREN) {
        if (!area.IsEmpty()) {
          w->update_ = Region::Union(w->update_, area);
          if (flags & RDW_ERASE) w->erasePending_ = true;
        }
        if (frame) w->framePending_ = true;
      } else {
        InvalidateTree(w, area, (flags & RDW_ERASE) != 0, frame, all);
      }
    }
  } else if (flags & RDW_VALIDATE) {
    w->update_ = Region::Subtract(w->update_, area);
    // With nothing left to paint there is no background left to erase either.
    if (w->update_.IsEmpty() || (flags & RDW_NOERASE)) w->erasePending_ = false;
    if (flags & RDW_NOFRAME) w->framePending_ = false;
    if (all) {
      for (Window* c : w->children_) {
        Region sub = Region::Intersect(area, Region(c->rect_));
        if (sub.IsEmpty()) continue;
        sub.Offset(-(c->rect_.left + c->clientInWindow_.left), -(c->rect_.top + c->clientInWindow_.top));
        // The update flag is held back from the children, so that painting begins only after the
        // whole subtree has been validated.
        Redraw(c, &sub, flags & ~RDW_UPDATENOW);
      }
    }
  }
  if (flags & RDW_UPDATENOW) UpdateTree(w, !(flags & RDW_NOCHILDREN));
}

void WindowSystem::InvalidateInParent(Window* w, const RECT& rectInParent) {
  // A top-level window has no parent here that could repaint what lies under it, so the call does
  // nothing.
  if (!w->parent_) return;
  Region r(rectInParent);
  Redraw(w->parent_, &r, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void WindowSystem::ClearUpdate(Window* w, bool subtree) {
  w->update_.SetEmpty();
  w->erasePending_ = false;
  w->framePending_ = false;
  if (subtree)
    for (Window* c : w->children_) ClearUpdate(c, true);
}

Window* WindowSystem::FindPaintCandidate() const {
  // Pre-order: parents before their children, lower siblings first. The
  // windows before the last candidate were clean when it was found; while no
  // window has been marked since and the tree is the same, the search
  // resumes at that candidate, so painting a page of many windows one by one
  // does not walk them all again for each.
  PaintScan& scan = paintScan_;
  const uint64_t tree = TreeGeneration();
  // The saved path holds plain pointers. They are used again only while the tree generation is the
  // same, since a destroyed or moved window would make the path wrong.
  const bool resume = !scan.windows.empty() && scan.tree == tree && scan.dirt == dirtGeneration_;
  if (!resume) {
    scan.windows.clear();
    scan.positions.clear();
    if (topLevels_.empty()) return nullptr;
    scan.windows.push_back(topLevels_[0]);
    scan.positions.push_back(0);
  }
  scan.tree = tree;
  scan.dirt = dirtGeneration_;
  // Moves to the next window after the current one's subtree.
  auto next = [&] {
    // `windows` is the path from a top-level window down to the current one, and `positions` holds
    // the place of each among its siblings. Stepping to the next sibling, or to one of an
    // ancestor, so needs no search.
    while (!scan.windows.empty()) {
      const size_t at = scan.positions.back() + 1;
      scan.windows.pop_back();
      scan.positions.pop_back();
      const std::vector<Window*>& siblings = scan.windows.empty() ? topLevels_ : scan.windows.back()->children_;
      if (at < siblings.size()) {
        scan.windows.push_back(siblings[at]);
        scan.positions.push_back(at);
        return;
      }
    }
  };
  while (!scan.windows.empty()) {
    Window* w = scan.windows.back();
    // A window that does not show is left together with its whole subtree; for a top-level window
    // being minimised counts as not showing.
    const bool shown = (w->style_ & WS_VISIBLE) && (w->parent_ || !(w->style_ & WS_MINIMIZE));
    if (!shown) {
      next();
      continue;
    }
    // The window stays at the end of the saved path, so the next search looks at it first and
    // answers it again if it is still marked.
    if (!w->update_.IsEmpty() || w->framePending_) return w;
    if (!w->children_.empty()) {
      scan.windows.push_back(w->children_.front());
      scan.positions.push_back(0);
    } else {
      next();
    }
  }
  return nullptr;
}

void WindowSystem::UpdateTree(Window* w, bool children) {
  // Paints the window and then its children at once, without the message queue. A hidden window is
  // left alone with its marks.
  HWND h = w->hwnd_;
  if (!h || !IsVisibleChain(w)) return;
  if (!w->update_.IsEmpty() || w->framePending_) {
    w->paintCalled_ = false;
    Call(w, WM_PAINT, 0, 0);
    w = Lookup(h);
    if (!w) return;
    // If the handler left paintCalled_ unset, the marks are taken away here. Otherwise the window
    // would stay a paint candidate and the loop would answer WM_PAINT for it without end.
    if (!w->paintCalled_) ClearUpdate(w, false);
  }
  if (!children) return;
  // Painting one child may destroy or reorder the others, so handles are collected first and each
  // is looked up when its turn comes.
  std::vector<HWND> kids;
  for (Window* c : w->children_) kids.push_back(c->hwnd_);
  for (HWND k : kids)
    if (Window* c = Lookup(k)) UpdateTree(c, true);
}

void WindowSystem::NotifyDrawn(HWND h, const RECT* areaInWindow) {
  HWND top;
  RECT area;
  {
    // May run on a worker thread: the tree lock keeps the window and its ancestors in place while
    // the area is moved to surface coordinates. It is let go before the host is called, so host
    // code does not run under it.
    std::lock_guard lock(treeMutex_);
    const Window* w = Lookup(h);
    if (!w) return;
    POINT o = SurfaceOrigin(w);
    area = areaInWindow ? *areaInWindow : RECT{0, 0, w->rect_.Width(), w->rect_.Height()};
    area.Offset(o.x, o.y);
    top = w->GetTopLevel()->hwnd_;
  }
  Host().OnSurfaceDrawn(top, area);
}

void WindowSystem::NotifyDrawn(const Window* w, const RECT* areaInWindow) {
  if (w) NotifyDrawn(w->hwnd_, areaInWindow);
}

// ---- Focus, capture, activation ----

Window* WindowSystem::SetFocus(Window* w) {
  // Answers the window that had the focus, or null when there was none, it has gone, or the change
  // was refused. A null `w` takes the focus away from whoever has it.
  if (w && !w->hwnd_) return nullptr;
  // A disabled window, or one inside a disabled or minimised window, cannot
  // take the focus.
  for (Window* c = w; c; c = c->parent_)
    if ((c->style_ & WS_DISABLED) || (!c->parent_ && (c->style_ & WS_MINIMIZE))) return nullptr;
  Window* old = focus;
  if (w == old) return old;
  HWND oldHandle = HandleOf(old);
  if (w) {
    Window* top = w->GetTopLevel();
    if (top != active) {
      HWND wh = w->hwnd_;
      // The focus belongs in the active top-level window, so that is activated first. Its handlers
      // may destroy `w`, or already give it the focus, in which case the messages below must not
      // be sent a second time.
      Activate(top, WA_ACTIVE);
      w = Lookup(wh);
      if (!w) return nullptr;
      if (focus == w) return Lookup(oldHandle);
    }
  }
  // Read again, because activation may have moved the focus in the meantime.
  old = focus;
  oldHandle = HandleOf(old);
  HWND newHandle = HandleOf(w);
  // Set before the messages, so handlers that ask see the new state. The WM_KILLFOCUS handler may
  // move the focus on or destroy the new window; WM_SETFOCUS is then left out.
  focus = w;
  if (old) Call(old, WM_KILLFOCUS, WPARAM(newHandle), 0);
  Window* nw = Lookup(newHandle);
  if (nw && focus == nw) Call(nw, WM_SETFOCUS, WPARAM(oldHandle), 0);
  return Lookup(oldHandle);
}

Window* WindowSystem::SetCapture(Window* w) {
  Window* old = capture;
  // Changed before the old window hears of it, so its handler already sees the new capture. A
  // window that captures again while it has the capture gets no message.
  capture = w;
  Host().OnCapture(HandleOf(w));
  if (old && old != w) Call(old, WM_CAPTURECHANGED, 0, LPARAM(HandleOf(w)));
  return old;
}

void WindowSystem::ReleaseCapture() {
  Window* old = capture;
  if (!old) return;
  // Cleared before the message, so a handler that calls ReleaseCapture again finds nothing to do
  // and does not recurse.
  capture = nullptr;
  Host().OnCapture(nullptr);
  Call(old, WM_CAPTURECHANGED, 0, 0);
}

void WindowSystem::BringToTop(Window* top) {
  {
    std::lock_guard lock(treeMutex_);
    auto move = [&](Window* w) {
      auto it = std::find(topLevels_.begin(), topLevels_.end(), w);
      if (it == topLevels_.end()) return;
      topLevels_.erase(it);
      auto pos = topLevels_.end();
      // An ordinary window goes just below the first topmost one, a topmost window to the very
      // end: with the list A, B, T and T topmost, raising A gives B, A, T.
      if (!(w->exStyle_ & WS_EX_TOPMOST)) {
        pos = std::find_if(topLevels_.begin(), topLevels_.end(),
                           [](Window* o) { return (o->exStyle_ & WS_EX_TOPMOST) != 0; });
      }
      topLevels_.insert(pos, w);
    };
    move(top);
    TreeChanged();
    // Owned windows stay above their owner.
    std::vector<Window*> owned{top};
    // The list grows while it is walked, so windows owned by owned windows are raised as well. The
    // snapshot is needed because each move reorders topLevels_.
    for (size_t i = 0; i < owned.size(); ++i) {
      std::vector<Window*> snapshot = topLevels_;
      for (Window* o : snapshot)
        if (o->owner_ == owned[i]) {
          move(o);
          owned.push_back(o);
        }
    }
  }
  Host().OnTopLevel(top->hwnd_, host::WindowChange::ZOrder);
}

// The old window is told first, then the focus is taken from it, then the new window is told.
// Handlers run at each step and may activate something else; `active` is therefore compared again,
// and an overtaken activation stops quietly. A null `top` leaves no window active.
void WindowSystem::Activate(Window* top, UINT state) {
  if (top == active) return;
  Window* old = active;
  HWND oldHandle = HandleOf(old);
  HWND newHandle = HandleOf(top);
  active = top;
  if (top) BringToTop(top);
  if (Window* o = Lookup(oldHandle)) {
    Call(o, WM_NCACTIVATE, FALSE, 0);
    if ((o = Lookup(oldHandle))) Call(o, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), LPARAM(newHandle));
  }
  if (Window* o = Lookup(oldHandle); o && focus && (focus == o || o->IsChild(focus))) {
    Window* f = focus;
    // Kept as a handle, so a focus window destroyed in the meantime can be noticed when the
    // top-level window becomes active again.
    o->lastFocus_ = f->hwnd_;
    focus = nullptr;
    Call(f, WM_KILLFOCUS, 0, 0);
  }
  if (Window* n = Lookup(newHandle)) {
    if (active != n) return;
    Host().OnTopLevel(newHandle, host::WindowChange::Activated);
    if ((n = Lookup(newHandle)) == nullptr || active != n) return;
    Call(n, WM_NCACTIVATE, TRUE, 0);
    if ((n = Lookup(newHandle)) && active == n)
      Call(n, WM_ACTIVATE, MAKEWPARAM(WORD(state), n->IsIconic() ? 1 : 0), LPARAM(oldHandle));
  } else if (!top && focus) {
    // No window is to be active, yet the focus is still set because it was not inside the old
    // active window. It is taken away here, or keys would go on reaching that window.
    Window* f = focus;
    focus = nullptr;
    Call(f, WM_KILLFOCUS, 0, 0);
  }
}

void WindowSystem::ActivateAnother(Window* leaving) {
  // A successor must be visible, enabled and not being destroyed, and must not be a descendant of
  // the leaving window or directly owned by it.
  auto usable = [&](Window* w) {
    return w && w != leaving && w->hwnd_ && !w->destroying_ && IsVisibleChain(w) && w->IsWindowEnabled() &&
           !leaving->IsChild(w) && w->owner_ != leaving;
  };
  Window* next = nullptr;
  // The owner comes first, then the topmost usable window. When there is none, `next` stays null
  // and no window is active afterwards.
  if (usable(leaving->owner_)) next = leaving->owner_;
  for (auto it = topLevels_.rbegin(); !next && it != topLevels_.rend(); ++it)
    if (usable(*it)) next = *it;
  if (active == leaving) Activate(next, WA_ACTIVE);
}

void WindowSystem::ActivateApp(bool on, Window* top) {
  if (on == appActive) {
    // The program was active already: this is only a change between its windows, without
    // WM_ACTIVATEAPP.
    if (on && top && top != active) Activate(top, WA_ACTIVE);
    return;
  }
  appActive = on;
  // Going off, the window is deactivated before the windows get WM_ACTIVATEAPP; coming on,
  // WM_ACTIVATEAPP goes first and the window is activated last.
  if (!on) Activate(nullptr, WA_INACTIVE);
  std::vector<HWND> tops;
  for (Window* t : topLevels_) tops.push_back(t->hwnd_);
  for (HWND h : tops)
    if (Window* t = Lookup(h)) Call(t, WM_ACTIVATEAPP, on ? TRUE : FALSE, 0);
  if (on && top && top->hwnd_) Activate(top, WA_ACTIVE);
}

// ---- Queues ----

namespace {
// The position of a message posted by another thread until the UI thread takes it.
constexpr POINT kPosTakenLater{INT32_MIN, INT32_MIN};
}  // namespace

void WindowSystem::Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = DWORD(Now());
  // Another thread does not know the pointer: the message takes the
  // position the UI thread knows when it takes the message.
  m.pt = IsUiThread() ? lastMessagePos : kPosTakenLater;
  {
    std::lock_guard lock(queueMutex_);
    posted_.push_back(m);
  }
  // A UI thread asleep in the host's Wait would otherwise see the message only at the next timer
  // or wake-up.
  Host().Wake();
}

LRESULT WindowSystem::SendFromOtherThread(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The record lives on this thread's stack, which works because the function does not return
  // before `done` is set. The UI thread must not call this: it would wait for a reply that it has
  // to give itself.
  SentRecord rec{hwnd, msg, wp, lp};
  std::unique_lock lock(queueMutex_);
  sent_.push_back(&rec);
  lock.unlock();
  Host().Wake();
  lock.lock();
  // The lock was let go for Wake, so the reply may be there already; the predicate sees it and
  // does not wait.
  sentDone_.wait(lock, [&] { return rec.done; });
  return rec.result;
}

void WindowSystem::ProcessSent() {
  for (;;) {
    SentRecord* rec;
    {
      std::lock_guard lock(queueMutex_);
      if (sent_.empty()) return;
      rec = sent_.front();
      sent_.pop_front();
    }
    LRESULT result = 0;
    // Called without the queue lock, since the handler may post or send messages itself. A window
    // that has gone answers 0.
    if (Window* w = Lookup(rec->hwnd)) result = Call(w, rec->msg, rec->wp, rec->lp);
    std::lock_guard lock(queueMutex_);
    rec->result = result;
    rec->done = true;
    // Still under the lock: once the sender can see `done` it returns and the record is gone, so
    // nothing may touch the record afterwards. Several senders can share this condition, hence
    // notify_all.
    sentDone_.notify_all();
  }
}

void WindowSystem::PostQuit(int code) {
  {
    std::lock_guard lock(queueMutex_);
    // Quit is a flag and not a queued message: NextMessage reports it once the posted messages are
    // used up, and a second call just replaces the code.
    quit_ = true;
    quitCode_ = code;
  }
  Host().Wake();
}

void WindowSystem::PushInput(const InputEvent& e, bool front) {
  {
    // asyncState follows the input as it arrives, keyState only as TakeInput takes it. The two
    // differ while events wait in the queue.
    std::lock_guard lock(queueMutex_);
    switch (e.kind) {
      case InputEvent::Kind::ButtonDown:
      case InputEvent::Kind::ButtonUp: {
        static const UINT vks[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
        UINT vk = vks[std::clamp(e.button, 0, 2)];
        asyncState[vk] = e.kind == InputEvent::Kind::ButtonDown ? 0x80 : 0;
        break;
      }
      case InputEvent::Kind::KeyDown:
        asyncState[e.vk & 0xFF] = 0x80;
        break;
      case InputEvent::Kind::KeyUp:
        asyncState[e.vk & 0xFF] = 0;
        break;
      case InputEvent::Kind::Modifiers:
        SyncModifiers(asyncState, e.modifiers);
        break;
      default:
        break;
    }
    if (front) input_.push_front(e);
    else input_.push_back(e);
  }
  Host().Wake();
}

// Registers how to free what a message's parameters own when the message is dropped undelivered.
// There is one function for each message, a later one replaces it, and a null one frees nothing.
void WindowSystem::SetDisposer(UINT msg, void (*dispose)(WPARAM, LPARAM)) {
  for (auto& [message, fn] : disposers_)
    if (message == msg) {
      fn = dispose;
      return;
    }
  disposers_.emplace_back(msg, dispose);
}

void WindowSystem::DisposeUndelivered(const MSG& m) const {
  if (m.message == WM_POSTED_TASK) {
    // The message owns its task through lParam, so dropping the message has to delete the task.
    delete reinterpret_cast<PostedTask*>(m.lParam);
    return;
  }
  for (const auto& [message, fn] : disposers_)
    if (message == m.message && fn) fn(m.wParam, m.lParam);
}

void WindowSystem::ResetQueues() {
  std::deque<MSG> dropped;
  {
    std::lock_guard lock(queueMutex_);
    dropped.swap(posted_);
  }
  // Done without the queue lock, since a disposer or the destructor of a task may come back to the
  // queue.
  for (const MSG& m : dropped) DisposeUndelivered(m);
  std::lock_guard lock(queueMutex_);
  input_.clear();
  quit_ = false;
  quitCode_ = 0;
  // Releases the threads blocked in SendFromOtherThread, which would otherwise wait forever for
  // records no longer in the queue.
  for (SentRecord* r : sent_) r->done = true;
  sent_.clear();
  sentDone_.notify_all();
  std::fill(std::begin(keyState), std::end(keyState), BYTE(0));
  std::fill(std::begin(asyncState), std::end(asyncState), BYTE(0));
  // Matches no button, so the next press cannot be the second of a double-click begun before the
  // reset.
  lastClickButton_ = -1;
  lastMessagePos = POINT{};
  idleHandler = nullptr;
  appActive = true;
  keyMsg_ = MSG{};
  keyChars_.clear();
  lastHostTurn_ = 0;
}

void WindowSystem::SyncModifiers(BYTE (&state)[256], unsigned down) {
  const struct {
    unsigned bit;
    UINT both, left, right;
  } keys[] = {{input::kModShift, VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
              {input::kModCtrl, VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
              {input::kModAlt, VK_MENU, VK_LMENU, VK_RMENU}};
  // In a key's state 0x80 means down and the lowest bit is the toggle. A modifier that is up
  // clears the down bit of all three of its keys and keeps the toggle: 0x81 becomes 0x01.
  for (const auto& k : keys) {
    if (down & k.bit) {
      // Down: kept as it is when any of its keys is, else the key goes down.
      if (!((state[k.both] | state[k.left] | state[k.right]) & 0x80)) state[k.both] = BYTE(0x80 | (state[k.both] & 1));
    } else {
      for (UINT vk : {k.both, k.left, k.right}) state[vk] = BYTE(state[vk] & 1);
    }
  }
}

// Built from keyState, so the flags fit the moment of the event being taken, not the keys held
// when the message is handled.
UINT WindowSystem::MouseKeyFlags() const {
  UINT f = 0;
  if (keyState[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (keyState[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (keyState[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (keyState[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (keyState[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

bool WindowSystem::TakeInput(MSG* out) {
  // Goes on until an event makes a message or the queue is empty. Events that only change state,
  // or that no window can take, are used up without a trace in `out`.
  for (;;) {
    InputEvent e;
    {
      std::lock_guard lock(queueMutex_);
      if (input_.empty()) return false;
      e = input_.front();
      input_.pop_front();
    }
    lastMessageTime = DWORD(e.time);
    *out = MSG{};
    out->time = DWORD(e.time);
    using K = InputEvent::Kind;
    if (e.kind == K::Modifiers) {
      SyncModifiers(keyState, e.modifiers);
      continue;
    }
    if (e.kind == K::HostPress) {
      // Makes no message, but is noted as a first press, so a click that follows soon enough at
      // the same place can be the second of a double-click.
      lastClickButton_ = std::clamp(e.button, 0, 2);
      lastClickTime_ = e.time;
      lastClickPt_ = e.pt;
      continue;
    }
    if (e.kind == K::KeyDown || e.kind == K::KeyUp || e.kind == K::Char) {
      out->pt = lastMessagePos;
      bool alt = (keyState[VK_MENU] & 0x80) != 0;
      if (e.kind != K::Char) {
        bool down = e.kind == K::KeyDown;
        UINT vk = e.vk & 0xFF;
        // The state before this event; it decides the repeat bit below, after setKey has changed
        // the table.
        BYTE prev = keyState[vk];
        auto setKey = [&](UINT k) {
          // The toggle bit flips only when the key goes from up to down, not on auto-repeat: from
          // 0x00 a press gives 0x81, a repeat leaves 0x81, the release gives 0x01 and the next
          // press 0x80.
          if (down) keyState[k] = BYTE(0x80 | ((keyState[k] & 0x80) ? (keyState[k] & 1) : ((keyState[k] & 1) ^ 1)));
          else keyState[k] = BYTE(keyState[k] & 1);
        };
        setKey(vk);
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) setKey(VK_SHIFT);
        if (vk == VK_LCONTROL || vk == VK_RCONTROL) setKey(VK_CONTROL);
        if (vk == VK_LMENU || vk == VK_RMENU) setKey(VK_MENU);
        // The release of VK_MENU has already cleared the table, yet it has to count as an Alt key
        // itself.
        alt = (keyState[VK_MENU] & 0x80) != 0 || (vk == VK_MENU && !down);
        bool ctrl = (keyState[VK_CONTROL] & 0x80) != 0;
        bool sys = (alt && !ctrl) || vk == VK_F10;
        Window* target = focus;
        // Without a focus window the active window gets the key, as a system key.
        if (!target) {
          target = active;
          sys = true;
        }
        if (!target || !EnabledChain(target)) continue;
        // The low word is a repeat count of 1 and the scan code stands in the next byte: scan code
        // 0x1E gives 0x001E0001.
        LPARAM lp = 1 | LPARAM(e.scanCode & 0xFF) << 16;
        if (e.extended) lp |= KF_EXTENDED_BIT;
        if (alt) lp |= KF_ALTDOWN_BIT;
        if (prev & 0x80) lp |= KF_REPEAT_BIT;
        if (!down) lp |= KF_UP_BIT;
        out->hwnd = target->hwnd_;
        out->message = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        out->wParam = vk;
        out->lParam = lp;
        if (down) {
          // The characters the host typed with this key belong to it: they
          // go where the key went, if the key is translated.
          keyMsg_ = *out;
          std::lock_guard lock(queueMutex_);
          while (!input_.empty() && input_.front().kind == K::Char) {
            keyChars_.push_back(input_.front().ch);
            input_.pop_front();
          }
        }
        return true;
      }
      // Only characters that were not taken along with a key-down arrive here.
      Window* target = focus ? focus : active;
      if (!target || !EnabledChain(target)) continue;
      // Ctrl and Alt together are AltGr: its characters are typed text.
      bool sys = (alt && !(keyState[VK_CONTROL] & 0x80)) || !focus;
      out->hwnd = target->hwnd_;
      out->message = sys ? WM_SYSCHAR : WM_CHAR;
      out->wParam = e.ch;
      out->lParam = 1 | (alt ? KF_ALTDOWN_BIT : 0);
      return true;
    }

    // Mouse.
    out->pt = e.pt;
    lastMessagePos = e.pt;
    static const UINT vks[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    int button = std::clamp(e.button, 0, 2);
    if (e.kind == K::ButtonDown) keyState[vks[button]] = BYTE(0x80 | ((keyState[vks[button]] & 1) ^ 1));
    if (e.kind == K::ButtonUp) keyState[vks[button]] = BYTE(keyState[vks[button]] & 1);
    if (e.kind == K::Wheel) {
      // The window under the pointer scrolls (a window that does not scroll
      // hands the wheel to its parent); without one, the focus window. Like
      // keys, no window of a disabled top-level (one under a modal dialog)
      // scrolls.
      int wheelHit = HTCLIENT;
      Window* target = capture ? capture : HitTest(e.pt, true, &wheelHit);
      if (target && !EnabledChain(target)) target = nullptr;
      if (!target) target = focus ? focus : active;
      if (!target || !EnabledChain(target)) continue;
      out->hwnd = target->hwnd_;
      out->message = WM_MOUSEWHEEL;
      // The casts keep the sign of the delta in the high word: -120 is stored as 0xFF88, and the
      // reader must take it as a signed 16-bit value.
      out->wParam = MAKEWPARAM(WORD(MouseKeyFlags()), WORD(int16_t(e.delta)));
      out->lParam = MakePointLParam(e.pt.x, e.pt.y);
      return true;
    }
    int hit = HTCLIENT;
    Window* target = capture;
    if (!target) {
      target = HitTest(e.pt, true, &hit);
      if (!target) continue;
    }
    HWND th = target->hwnd_;
    Window* top = target->GetTopLevel();
    bool down = e.kind == K::ButtonDown;
    // The click belongs to a window closed to input, such as one under a modal dialog: a press
    // beeps, and moves and releases vanish. A window with the capture still gets its mouse
    // messages.
    if (!capture && !top->IsWindowEnabled()) {
      if (down) Host().MessageBeep(0);
      continue;
    }
    static const UINT downMsg[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT upMsg[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const UINT dblMsg[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    UINT clientMsg = e.kind == K::MouseMove ? WM_MOUSEMOVE : down ? downMsg[button] : upMsg[button];
    if (!capture) {
      // Sent before the mouse message itself, and only without a capture. The handler may destroy
      // the window, so the event is dropped if the handle is gone.
      Call(target, WM_SETCURSOR, WPARAM(th), MAKELPARAM(WORD(int16_t(hit)), WORD(clientMsg)));
      if (!(target = Lookup(th))) continue;
    }
    top = target->GetTopLevel();
    if (down && !capture && top != active) {
      LRESULT ma = Call(target, WM_MOUSEACTIVATE, WPARAM(top->hwnd_), MAKELPARAM(WORD(int16_t(hit)), WORD(clientMsg)));
      if (!(target = Lookup(th))) continue;
      // 0 counts as MA_ACTIVATE; it is also what Call answers when the handler threw.
      if (ma == 0 || ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) Activate(target->GetTopLevel(), WA_CLICKACTIVE);
      // The press served only to activate or to be refused: it is swallowed, and it is not noted
      // as the first of a double-click.
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) continue;
      if (!(target = Lookup(th))) continue;
    }
    UINT msg = clientMsg;
    if (down) {
      // The metric is the full width of the area around the first press, so half of it is allowed
      // to each side: 4 allows 2 pixels left or right.
      int limitX = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
      int limitY = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
      // The second press of a double-click is one, whatever window is under
      // it now: the first press may have replaced that window (a click that
      // leads to another page, a menu that closed).
      bool second = lastClickButton_ == button && e.time - lastClickTime_ <= kDoubleClickTime &&
                    std::abs(e.pt.x - lastClickPt_.x) <= limitX && std::abs(e.pt.y - lastClickPt_.y) <= limitY;
      bool classWants = target->class_ && (target->class_->style & CS_DBLCLKS);
      if (second && classWants) {
        msg = dblMsg[button];
        // Forgets the pair, so a third quick press starts a new click and does not make a second
        // double-click.
        lastClickButton_ = -1;
      } else {
        lastClickButton_ = button;
        lastClickTime_ = e.time;
        lastClickPt_ = e.pt;
      }
    }
    out->hwnd = th;
    // With a capture, messages count as client messages wherever the pointer is; coordinates left
    // of or above the client area are then negative.
    if (capture || hit == HTCLIENT) {
      POINT co = ClientScreenOrigin(target);
      out->message = msg;
      out->wParam = MouseKeyFlags();
      out->lParam = MakePointLParam(e.pt.x - co.x, e.pt.y - co.y);
    } else {
      // Relies on the non-client mouse messages standing in the same order and spacing as the
      // client ones. They carry the hit code in wParam and keep screen coordinates.
      out->message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
      out->wParam = WPARAM(hit);
      out->lParam = MakePointLParam(e.pt.x, e.pt.y);
    }
    return true;
  }
}

bool WindowSystem::TakeTimer(MSG* msg, bool remove) {
  if (timers_.empty()) return false;
  uint64_t now = Now();
  Timer* best = nullptr;
  // Picks the timer that has been due longest. Among equal due times the lowest sequence number
  // wins; a timer that fires gets a new number, so timers with the same due time take turns.
  for (Timer& t : timers_) {
    if (t.due > now) continue;
    if (!best || t.due < best->due || (t.due == best->due && t.seq < best->seq)) best = &t;
  }
  if (!best) return false;
  *msg = MSG{};
  msg->hwnd = best->hwnd;
  msg->message = WM_TIMER;
  msg->wParam = best->id;
  msg->time = DWORD(now);
  msg->pt = lastMessagePos;
  if (remove) {
    // Next due time counted from this one, not from now, so that a late
    // tick does not shift the ones after it; missed ticks are not repeated.
    uint64_t late = now - best->due;
    // With a period of 10, due at 100 and taken at 135, `late` is 35 and the next due time is 100
    // + 10 * 4 = 140; the ticks at 110, 120 and 130 are left out.
    best->due += best->period * (late / best->period + 1);
    best->seq = ++timerSeq_;
  }
  return true;
}

void WindowSystem::HostTurn() {
  // A busy queue still lets the host draw and take input this often.
  constexpr uint64_t kHostSliceMs = 8;
  uint64_t now = Now();
  if (now - lastHostTurn_ < kHostSliceMs) return;
  lastHostTurn_ = now;
  Host().ProcessPending();
}

bool WindowSystem::TakeKeyChars(const MSG& keyDown, std::vector<char16_t>* chars) {
  // Hands out the characters kept by TakeInput for exactly the message they came with. They can be
  // fetched once: the stored message is cleared afterwards, so translating the same key again adds
  // nothing.
  if (keyDown.hwnd != keyMsg_.hwnd || keyDown.message != keyMsg_.message || keyDown.wParam != keyMsg_.wParam ||
      keyDown.time != keyMsg_.time || keyDown.lParam != keyMsg_.lParam)
    return false;
  chars->swap(keyChars_);
  keyChars_.clear();
  keyMsg_ = MSG{};
  return true;
}

bool WindowSystem::NextMessage(MSG* msg, bool wait, bool remove) {
  // Taking a new message gives up the characters of the previous key-down, so a loop must
  // translate a key before it asks for the next message.
  if (remove) {
    keyMsg_ = MSG{};
    keyChars_.clear();
  }
  if (IsUiThread()) HostTurn();
  for (;;) {
    // First in each round, also after a wait, because the sending threads stand still until they
    // are answered.
    ProcessSent();
    {
      std::lock_guard lock(queueMutex_);
      if (!posted_.empty()) {
        *msg = posted_.front();
        if (remove) posted_.pop_front();
        if (msg->pt.x == kPosTakenLater.x && msg->pt.y == kPosTakenLater.y) msg->pt = lastMessagePos;
        return true;
      }
      // Looked at only once the posted queue is empty, so messages posted before the quit are
      // still delivered.
      if (quit_) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = WPARAM(quitCode_);
        if (remove) quit_ = false;
        return true;
      }
      if (remove) ++quietTurns_;
      // Decoding input changes key states and sends messages, which a mere peek must not do. It
      // therefore gets an empty message, which says only that input is waiting.
      if (!remove && !input_.empty()) {
        *msg = MSG{};
        return true;
      }
    }
    if (remove && TakeInput(msg)) return true;
    // WM_PAINT is not stored anywhere: it is answered as long as a window is marked, even when
    // messages are removed. The window must clear its marks in handling it, or timers are not
    // reached.
    if (Window* p = FindPaintCandidate()) {
      *msg = MSG{};
      msg->hwnd = p->hwnd_;
      msg->message = WM_PAINT;
      msg->time = DWORD(Now());
      msg->pt = lastMessagePos;
      return true;
    }
    if (TakeTimer(msg, remove)) return true;
    if (!wait) return false;
    Host().Wait(NextTimerDue());
    // The wait counts as the host's turn, so HostTurn does not call it again right away.
    lastHostTurn_ = Now();
  }
}

bool WindowSystem::RunModalUntil(const std::function<bool()>& done) {
  while (!done()) {
    MSG msg;
    // Asked without waiting, since sent messages handled inside NextMessage can make `done` true
    // without giving a message. The loop has to check that before it goes to sleep.
    if (!NextMessage(&msg, false, true)) {
      if (done()) break;
      Host().Wait(NextTimerDue());
      lastHostTurn_ = Now();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The quit was used up by taking it; posting it again lets the outer loops end as well.
      PostQuit(int(msg.wParam));
      return false;
    }
    if (!PreTranslate(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return true;
}

// ---- Timers ----

bool WindowSystem::SetTimer(Window* w, UINT id, UINT period) {
  // Timers belong to the UI thread, as the windows do.
  if (!w || !w->hwnd_ || !IsUiThread()) return false;
  // The lower limit also keeps the period from being 0, by which TakeTimer would divide.
  period = std::max<UINT>(period, 10);
  uint64_t due = Now() + period;
  for (Timer& t : timers_)
    if (t.hwnd == w->hwnd_ && t.id == id) {
      // A timer that exists already is restarted: its next tick counts from now, and the old due
      // time is dropped.
      t.period = period;
      t.due = due;
      t.seq = ++timerSeq_;
      return true;
    }
  timers_.push_back(Timer{w->hwnd_, id, period, due, ++timerSeq_});
  return true;
}

bool WindowSystem::KillTimer(Window* w, UINT id) {
  if (!w || !IsUiThread()) return false;
  auto it =
      std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == w->hwnd_ && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

void WindowSystem::KillTimers(HWND h) {
  // Goes by handle and not by window, so it also works when the window can no longer be looked up.
  std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == h; });
}

uint64_t WindowSystem::NextTimerDue() const {
  // Stays at the largest value when there are no timers, which the host's Wait takes as a wait
  // without limit.
  uint64_t due = UINT64_MAX;
  for (const Timer& t : timers_) due = std::min(due, t.due);
  return due;
}

}  // namespace ui
