#include "platform/hostgtk/GtkHost.h"
#include "platform/hostgtk/GtkDialogAnswer.h"
#include "platform/hostgtk/GtkInputEvent.h"
#include "platform/hostgtk/GtkWindowManager.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/host/HeadlessHost.h"
#include "platform/text/Codec.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowSystem.h"

namespace hostgtk {

namespace {

// The Shift, Ctrl and Alt bits (ui::input::Modifiers) of a GDK state.
unsigned ModifiersOf(guint state) {
  unsigned down = 0;
  if (state & GDK_SHIFT_MASK) down |= ui::input::kModShift;
  if (state & GDK_CONTROL_MASK) down |= ui::input::kModCtrl;
  if (state & GDK_MOD1_MASK) down |= ui::input::kModAlt;
  return down;
}

// Virtual-key code of a GDK key value.
UINT KeyFromKeyval(guint keyval, guint16 hardwareKeycode) {
  guint upper = gdk_keyval_to_upper(keyval);
  if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) return UINT('A' + (upper - GDK_KEY_A));
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return UINT('0' + (keyval - GDK_KEY_0));
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return VK_NUMPAD0 + (keyval - GDK_KEY_KP_0);
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return VK_F1 + (keyval - GDK_KEY_F1);
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return VK_RETURN;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
      return VK_TAB;
    case GDK_KEY_Escape:
      return VK_ESCAPE;
    case GDK_KEY_BackSpace:
      return VK_BACK;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return VK_DELETE;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert:
      return VK_INSERT;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return VK_HOME;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return VK_END;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      return VK_PRIOR;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      return VK_NEXT;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return VK_LEFT;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return VK_RIGHT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return VK_UP;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return VK_DOWN;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return VK_SPACE;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
      return VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
      return VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
      return VK_MENU;
    case GDK_KEY_Pause:
      return VK_PAUSE;
    case GDK_KEY_Caps_Lock:
      return VK_CAPITAL;
    case GDK_KEY_Num_Lock:
      return VK_NUMLOCK;
    case GDK_KEY_Scroll_Lock:
      return VK_SCROLL;
    case GDK_KEY_Print:
      return VK_SNAPSHOT;
    case GDK_KEY_Menu:
      return VK_APPS;
    case GDK_KEY_Super_L:
      return VK_LWIN;
    case GDK_KEY_Super_R:
      return VK_RWIN;
    case GDK_KEY_KP_Multiply:
      return VK_MULTIPLY;
    case GDK_KEY_KP_Add:
      return VK_ADD;
    case GDK_KEY_KP_Subtract:
      return VK_SUBTRACT;
    case GDK_KEY_KP_Decimal:
      return VK_DECIMAL;
    case GDK_KEY_KP_Divide:
      return VK_DIVIDE;
    case GDK_KEY_semicolon:
    case GDK_KEY_colon:
      return VK_OEM_1;
    case GDK_KEY_equal:
    case GDK_KEY_plus:
      return VK_OEM_PLUS;
    case GDK_KEY_comma:
    case GDK_KEY_less:
      return VK_OEM_COMMA;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
      return VK_OEM_MINUS;
    case GDK_KEY_period:
    case GDK_KEY_greater:
      return VK_OEM_PERIOD;
    case GDK_KEY_slash:
    case GDK_KEY_question:
      return VK_OEM_2;
    case GDK_KEY_grave:
    case GDK_KEY_asciitilde:
      return VK_OEM_3;
    case GDK_KEY_bracketleft:
    case GDK_KEY_braceleft:
      return VK_OEM_4;
    case GDK_KEY_backslash:
    case GDK_KEY_bar:
      return VK_OEM_5;
    case GDK_KEY_bracketright:
    case GDK_KEY_braceright:
      return VK_OEM_6;
    case GDK_KEY_apostrophe:
    case GDK_KEY_quotedbl:
      return VK_OEM_7;
    default:
      break;
  }
  // Other layouts: the key's letter or digit in the first group.
  GdkKeymapKey* keys = nullptr;
  guint* vals = nullptr;
  gint n = 0;
  UINT vk = 0;
  if (gdk_keymap_get_entries_for_keycode(gdk_keymap_get_for_display(gdk_display_get_default()), hardwareKeycode, &keys,
                                         &vals, &n)) {
    for (gint i = 0; i < n && !vk; ++i) {
      guint v = gdk_keyval_to_upper(vals[i]);
      if (v >= GDK_KEY_A && v <= GDK_KEY_Z) vk = UINT('A' + (v - GDK_KEY_A));
      if (vals[i] >= GDK_KEY_0 && vals[i] <= GDK_KEY_9) vk = UINT('0' + (vals[i] - GDK_KEY_0));
    }
    g_free(keys);
    g_free(vals);
  }
  return vk;
}

const char* CursorName(int id) {
  switch (id) {
    case IDC_IBEAM:
      return "text";
    case IDC_WAIT:
      return "wait";
    case IDC_CROSS:
      return "crosshair";
    case IDC_UPARROW:
      return "up-arrow";
    case IDC_SIZENWSE:
      return "nwse-resize";
    case IDC_SIZENESW:
      return "nesw-resize";
    case IDC_SIZEWE:
      return "ew-resize";
    case IDC_SIZENS:
      return "ns-resize";
    case IDC_SIZEALL:
      return "move";
    case IDC_NO:
      return "not-allowed";
    case IDC_HAND:
      return "pointer";
    case IDC_APPSTARTING:
      return "progress";
    case IDC_HELP:
      return "help";
    default:
      return "default";
  }
}

// Clipboard format names and the selection targets they travel as.
std::vector<std::string> TargetsOf(const std::string& format) {
  if (format == "text") return {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"};
  if (format == "Rich Text Format") return {"text/rtf", "text/richtext", "application/rtf"};
  return {format};
}

}  // namespace

struct GtkHost::Impl {
  struct TopWindow {
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    // The window manager draws the frame: the GTK window shows the client.
    bool decorated = false;
    // A drop-down list or a menu: placed by the program alone and never
    // activated.
    bool popup = false;
    int draws = 0;
    // The window's pixels as the server reads them: memory shared with it,
    // kept for the window's life (see Present).
    cairo_surface_t* shared = nullptr;
    // Where the content was asked to go lately (screen) and when (host
    // clock, ms): a report of one of these is this program's own move, not
    // the window manager's or the user's.
    std::vector<std::pair<POINT, uint64_t>> asked;
  };

  GtkHost* self = nullptr;
  std::map<HWND, TopWindow> windows;
  // A focus change of the display is being passed to the window system.
  bool inFocusIn = false;
  GtkIMContext* im = nullptr;
  HWND imWindow = nullptr;
  GdkCursor* cursor = nullptr;
  POINT cursorPos{};
  std::atomic<bool> woken{false};
  // Surface areas drawn since the last flush (window coordinates), from any
  // thread; the UI thread hands them to GTK.
  std::mutex dirtyMutex;
  std::map<HWND, RECT> dirty;
  // When the program's queue last ran dry (host clock, ms).
  uint64_t idleSince = 0;
  // When a window's surface was last drawn in or shown (host clock, ms),
  // and whether surfaces may be held that rest could give back.
  std::atomic<uint64_t> lastDrawn{0};
  bool surfacesHeld = false;
  // The screen's work area and when it was read (0: never).
  RECT workArea{};
  uint64_t workAreaAt = 0;
  std::vector<host::ClipboardItem>* clipboardItems = nullptr;
  guint activationCheck = 0;
  // Message boxes open now, innermost last.
  std::vector<ModalDialog*> boxes;

  static Impl& From(gpointer p) { return *static_cast<Impl*>(p); }

  // Screen position of the window's GTK content: its client area when the
  // window manager draws the frame, else the whole window. The content
  // stands there on the display (the windows' gravity is static, so that a
  // frame goes around it), and a move by the window manager or the user
  // moves the window to where its content went (OnConfigure).
  static POINT ContentOrigin(ui::Window* w, bool decorated) {
    POINT p{0, 0};
    if (decorated) {
      w->ClientToScreen(&p);
    } else {
      RECT r;
      w->GetWindowRect(&r);
      p = POINT{r.left, r.top};
    }
    return p;
  }

  static SIZE ContentSize(ui::Window* w, bool decorated) {
    RECT r;
    if (decorated) w->GetClientRect(&r);
    else w->GetWindowRect(&r);
    return SIZE{std::max<LONG>(r.Width(), 1), std::max<LONG>(r.Height(), 1)};
  }

  HWND HandleOfWidget(GtkWidget* widget) const {
    for (const auto& [h, t] : windows)
      if (t.window == widget || t.area == widget) return h;
    return nullptr;
  }

  POINT ToScreen(HWND h, double x, double y) {
    ui::Window* w = ui::Window::FromHandle(h);
    auto it = windows.find(h);
    if (!w || it == windows.end()) return POINT{int(x), int(y)};
    POINT o = ContentOrigin(w, it->second.decorated);
    return POINT{o.x + int(x), o.y + int(y)};
  }

  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    Impl& impl = From(data);
    HWND h = impl.HandleOfWidget(widget);
    ui::Window* w = ui::Window::FromHandle(h);
    if (!w) return TRUE;
    auto it = impl.windows.find(h);
    std::shared_ptr<Bitmap> surface = ui::GetWindowSurface(w);
    if (!surface) return TRUE;
    POINT offset{0, 0};
    if (it->second.decorated) {
      POINT client{0, 0};
      w->ClientToScreen(&client);
      RECT wr;
      w->GetWindowRect(&wr);
      offset = POINT{client.x - wr.left, client.y - wr.top};
    }
    {
      std::lock_guard lock(surface->Mutex());
      Present(it->second, widget, cr, *surface, offset);
    }
    it->second.draws++;
    impl.lastDrawn = impl.self->Now();
    impl.surfacesHeld = true;
    ui::input::Presented(w);
    return TRUE;
  }

  // Paints the drawn area of a window's surface (its content at `offset`)
  // through the window's shared image, which the server reads in place. Left
  // to itself, cairo copies each drawing into a block of its own shared pool,
  // and a drawing of a size not seen before (a page's first visit) lands in a
  // block of new memory: 650 page faults for a page-sized area, 10 to 60 ms.
  static void Present(TopWindow& t, GtkWidget* widget, cairo_t* cr, Bitmap& surface, POINT offset) {
    const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
    if (t.shared && (cairo_image_surface_get_width(t.shared) != w || cairo_image_surface_get_height(t.shared) != h)) {
      cairo_surface_destroy(t.shared);
      t.shared = nullptr;
    }
    if (!t.shared) {
      t.shared = gdk_window_create_similar_image_surface(gtk_widget_get_window(widget), CAIRO_FORMAT_RGB24, w, h, 1);
      if (cairo_surface_status(t.shared) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(t.shared);
        t.shared = nullptr;
        return;
      }
      // Black where the surface does not reach, as a source paint leaves it.
      cairo_surface_flush(t.shared);
      std::memset(cairo_image_surface_get_data(t.shared), 0,
                  size_t(cairo_image_surface_get_stride(t.shared)) * size_t(h));
      cairo_surface_mark_dirty(t.shared);
    }
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const int left = std::max(0, int(std::floor(x1))), top = std::max(0, int(std::floor(y1)));
    const int right = std::min({int(std::ceil(x2)), w, surface.Width() - int(offset.x)});
    const int bottom = std::min({int(std::ceil(y2)), h, surface.Height() - int(offset.y)});
    if (right <= left || bottom <= top) return;
    // Waits until the server has read the previous drawing.
    cairo_surface_flush(t.shared);
    unsigned char* data = cairo_image_surface_get_data(t.shared);
    const ptrdiff_t stride = cairo_image_surface_get_stride(t.shared);
    for (int y = top; y < bottom; ++y)
      std::memcpy(data + y * stride + ptrdiff_t(left) * 4, surface.Row(y + int(offset.y)) + left + offset.x,
                  size_t(right - left) * 4);
    cairo_surface_mark_dirty_rectangle(t.shared, left, top, right - left, bottom - top);
    cairo_set_source_surface(cr, t.shared, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
  }

  // At rest (nothing drawn for a while, the program's queue dry), the
  // windows' surfaces and the kept pixel stores go back to the system: what
  // the windows show is on the screen, and an expose or the next drawing
  // paints a window again from its windows' own pictures.
  void RestIfDue() {
    if (!surfacesHeld || self->Now() - lastDrawn.load() < kRestMs) return;
    {
      std::lock_guard lock(dirtyMutex);
      if (!dirty.empty()) return;
    }
    surfacesHeld = false;
    ui::RunRestHandler();
    for (auto& [h, t] : windows)
      if (ui::Window* w = ui::Window::FromHandle(h)) ui::WindowSystem::Get().RestSurface(w);
    Bitmap::GiveBackKeptStores();
  }
  static constexpr uint64_t kRestMs = 500;

  static gboolean OnButton(GtkWidget* widget, GdkEventButton* e, gpointer data) {
    Impl& impl = From(data);
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;  // doubles are ours
    int button = e->button == 1 ? 0 : e->button == 3 ? 1 : e->button == 2 ? 2 : -1;
    if (button < 0) return TRUE;
    POINT p = impl.ToScreen(impl.HandleOfWidget(widget), e->x, e->y);
    impl.cursorPos = p;
    if (e->type == GDK_BUTTON_PRESS) KeepInputEvent(reinterpret_cast<GdkEvent*>(e));
    ui::input::MouseButton(button, e->type == GDK_BUTTON_PRESS, p);
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* e, gpointer data) {
    Impl& impl = From(data);
    POINT p = impl.ToScreen(impl.HandleOfWidget(widget), e->x, e->y);
    impl.cursorPos = p;
    ui::input::MouseMove(p);
    return TRUE;
  }

  static gboolean OnScroll(GtkWidget* widget, GdkEventScroll* e, gpointer data) {
    Impl& impl = From(data);
    POINT p = impl.ToScreen(impl.HandleOfWidget(widget), e->x, e->y);
    int delta = 0;
    if (e->direction == GDK_SCROLL_UP) delta = WHEEL_DELTA;
    if (e->direction == GDK_SCROLL_DOWN) delta = -WHEEL_DELTA;
    if (e->direction == GDK_SCROLL_SMOOTH) delta = int(-e->delta_y * WHEEL_DELTA);
    if (delta) ui::input::MouseWheel(delta, p);
    return TRUE;
  }

  static gboolean OnKey(GtkWidget* widget, GdkEventKey* e, gpointer data) {
    Impl& impl = From(data);
    bool down = e->type == GDK_KEY_PRESS;
    UINT vk = KeyFromKeyval(e->keyval, e->hardware_keycode);
    // The event's own modifier state first: a release that went to another
    // window (a dialog, another program) leaves no key down here. AltGr
    // (ISO_Level3_Shift, the Mod5 state) is no Alt: it makes no key and its
    // characters arrive as plain characters.
    ui::input::Modifiers(ModifiersOf(e->state));
    if (down) KeepInputEvent(reinterpret_cast<GdkEvent*>(e));
    // Alt+F4 on a window that a wait holds disabled asks the wait to end,
    // as the window manager's close does (OnDelete).
    if (down && vk == VK_F4 && (e->state & GDK_MOD1_MASK) && !(e->state & GDK_CONTROL_MASK)) {
      const HWND h = impl.HandleOfWidget(widget);
      ui::Window* w = ui::Window::FromHandle(h);
      if (w && !w->IsWindowEnabled() && ui::AskCloseWhileDisabled(h)) return TRUE;
    }
    if (vk) ui::input::Key(vk, down, e->hardware_keycode, false);
    if (impl.im) gtk_im_context_filter_keypress(impl.im, e);
    return TRUE;
  }

  static void OnCommit(GtkIMContext*, gchar* text, gpointer) {
    std::u16string t = Utf8ToUtf16(text ? text : "");
    for (char16_t c : t)
      if (c >= 0x20 && c != 0x7F) ui::input::Char(c);
  }

  static gboolean OnFocusIn(GtkWidget* widget, GdkEventFocus*, gpointer data) {
    Impl& impl = From(data);
    HWND h = impl.HandleOfWidget(widget);
    if (impl.im) {
      auto it = impl.windows.find(h);
      if (it != impl.windows.end()) gtk_im_context_set_client_window(impl.im, gtk_widget_get_window(it->second.window));
      gtk_im_context_focus_in(impl.im);
      impl.imWindow = h;
    }
    // Keys pressed or released while another window had the focus.
    GdkModifierType state = GdkModifierType(0);
    if (GdkDisplay* display = gdk_display_get_default())
      state = GdkModifierType(gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display)));
    ui::input::Modifiers(ModifiersOf(state));
    ui::Window* w = ui::Window::FromHandle(h);
    auto it = impl.windows.find(h);
    // A pop-up list or menu takes the display's focus only when the pointer
    // carries it there (no window manager): the window that opened it stays
    // active.
    impl.inFocusIn = true;
    if (it != impl.windows.end() && it->second.popup) ui::input::AppActivation(true, nullptr);
    else if (w && w->IsWindowEnabled()) ui::input::AppActivation(true, w);
    impl.inFocusIn = false;
    return FALSE;
  }

  static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    Impl& impl = From(data);
    if (impl.im) gtk_im_context_focus_out(impl.im);
    // Focus may be moving to another window of ours: look once GTK is done.
    if (!impl.activationCheck)
      impl.activationCheck = g_idle_add(
          [](gpointer p) -> gboolean {
            Impl& i = From(p);
            i.activationCheck = 0;
            if (!i.AnyWindowActive()) ui::input::AppActivation(false);
            return G_SOURCE_REMOVE;
          },
          data);
    return FALSE;
  }

  // Whether a window of this program (ours or a dialog of the host) has
  // the keyboard focus of the display.
  bool AnyWindowActive() const {
    bool any = false;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
      if (gtk_window_is_active(GTK_WINDOW(l->data))) any = true;
    g_list_free(all);
    return any;
  }

  static gboolean OnDelete(GtkWidget* widget, GdkEvent*, gpointer data) {
    Impl& impl = From(data);
    HWND h = impl.HandleOfWidget(widget);
    ui::Window* w = ui::Window::FromHandle(h);
    if (w && w->IsWindowEnabled()) ui::PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    else if (w) ui::AskCloseWhileDisabled(h);  // a wait the close may end
    return TRUE;
  }

  static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* e, gpointer data) {
    Impl& impl = From(data);
    HWND h = impl.HandleOfWidget(widget);
    ui::Window* w = ui::Window::FromHandle(h);
    auto it = impl.windows.find(h);
    if (!w || it == impl.windows.end()) return FALSE;
    // A window manager tells where it put the window by a report of its own
    // (sent); the display's reports also come while a window is framed.
    if (e->send_event) impl.Follow(h, POINT{e->x, e->y});
    if (!(w = ui::Window::FromHandle(h)) || (it = impl.windows.find(h)) == impl.windows.end()) return FALSE;
    // A size the user gave the window by its frame, within the window's
    // limits (the window is put back when it refused the size).
    SIZE now = ContentSize(w, it->second.decorated);
    if (it->second.decorated && (w->GetStyle() & WS_THICKFRAME) && (e->width != now.cx || e->height != now.cy)) {
      RECT r{0, 0, e->width, e->height};
      ui::AdjustWindowRectEx(&r, w->GetStyle(), w->GetExStyle());
      w->SetWindowPos(HWND_TOP, 0, 0, r.Width(), r.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      if ((w = ui::Window::FromHandle(h))) {
        SIZE got = ContentSize(w, true);
        if (got.cx != e->width || got.cy != e->height) impl.Place(h);
      }
    }
    return FALSE;
  }

  void Create(HWND h) {
    ui::Window* w = ui::Window::FromHandle(h);
    if (!w || windows.count(h)) return;
    TopWindow t;
    // A window manager draws the caption and the frame; without one the
    // window shows whole, as the window system draws it.
    t.decorated = (w->GetStyle() & WS_CAPTION) == WS_CAPTION && WindowManagerRunning();
    t.popup = !t.decorated && (w->GetStyle() & WS_POPUP) && (w->GetExStyle() & WS_EX_TOOLWINDOW) && w->GetOwner();
    // Pop-ups are the display's pop-up windows: no window manager places,
    // frames or focuses them.
    t.window = gtk_window_new(t.popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(t.window);
    // A position names where the content goes, with a frame or without.
    gtk_window_set_gravity(GTK_WINDOW(t.window), GDK_GRAVITY_STATIC);
    gtk_window_set_decorated(GTK_WINDOW(t.window), t.decorated);
    gtk_window_set_resizable(GTK_WINDOW(t.window), t.decorated && (w->GetStyle() & WS_THICKFRAME));
    if (t.popup) {
      gtk_window_set_type_hint(GTK_WINDOW(t.window), GDK_WINDOW_TYPE_HINT_POPUP_MENU);
      gtk_window_set_accept_focus(GTK_WINDOW(t.window), FALSE);
    } else if (w->GetExStyle() & WS_EX_TOOLWINDOW) {
      gtk_window_set_skip_taskbar_hint(GTK_WINDOW(t.window), TRUE);
      gtk_window_set_type_hint(GTK_WINDOW(t.window), GDK_WINDOW_TYPE_HINT_UTILITY);
    }
    if (w->GetExStyle() & WS_EX_TOPMOST) gtk_window_set_keep_above(GTK_WINDOW(t.window), TRUE);
    if (ui::Window* owner = w->GetOwner()) {
      auto o = windows.find(owner->GetSafeHwnd());
      if (o != windows.end()) gtk_window_set_transient_for(GTK_WINDOW(t.window), GTK_WINDOW(o->second.window));
    }
    t.area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(t.area, TRUE);
    gtk_widget_add_events(t.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                      GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    gtk_container_add(GTK_CONTAINER(t.window), t.area);
    g_signal_connect(t.area, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(t.area, "button-press-event", G_CALLBACK(OnButton), this);
    g_signal_connect(t.area, "button-release-event", G_CALLBACK(OnButton), this);
    g_signal_connect(t.area, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(t.area, "scroll-event", G_CALLBACK(OnScroll), this);
    g_signal_connect(t.window, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(t.window, "key-release-event", G_CALLBACK(OnKey), this);
    g_signal_connect(t.window, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(t.window, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    g_signal_connect(t.window, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(t.window, "configure-event", G_CALLBACK(OnConfigure), this);
    windows[h] = t;
    Place(h);
    Title(h);
    if (w->IsFullScreen()) FullScreen(h);
  }

  // The window manager's full-screen state follows the window's.
  void FullScreen(HWND h) {
    ui::Window* w = ui::Window::FromHandle(h);
    auto it = windows.find(h);
    if (!w || it == windows.end()) return;
    if (w->IsFullScreen()) gtk_window_fullscreen(GTK_WINDOW(it->second.window));
    else gtk_window_unfullscreen(GTK_WINDOW(it->second.window));
  }

  // Tells the window manager the limits of a window the user may size.
  void Limits(HWND h) {
    ui::Window* w = ui::Window::FromHandle(h);
    auto it = windows.find(h);
    if (!w || it == windows.end() || !it->second.decorated || !(w->GetStyle() & WS_THICKFRAME)) return;
    MINMAXINFO mm = w->GetMinMaxInfo();
    RECT frame{0, 0, 0, 0};
    ui::AdjustWindowRectEx(&frame, w->GetStyle(), w->GetExStyle());
    GdkGeometry g{};
    g.min_width = std::max(1, int(mm.ptMinTrackSize.x - frame.Width()));
    g.min_height = std::max(1, int(mm.ptMinTrackSize.y - frame.Height()));
    g.max_width = std::max(g.min_width, int(mm.ptMaxTrackSize.x - frame.Width()));
    g.max_height = std::max(g.min_height, int(mm.ptMaxTrackSize.y - frame.Height()));
    gtk_window_set_geometry_hints(GTK_WINDOW(it->second.window), nullptr, &g,
                                  GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }

  void Place(HWND h) {
    ui::Window* w = ui::Window::FromHandle(h);
    auto it = windows.find(h);
    if (!w || it == windows.end()) return;
    SIZE size = ContentSize(w, it->second.decorated);
    POINT origin = ContentOrigin(w, it->second.decorated);
    gtk_widget_set_size_request(it->second.area, size.cx, size.cy);
    gtk_window_resize(GTK_WINDOW(it->second.window), size.cx, size.cy);
    Remember(it->second, origin);
    gtk_window_move(GTK_WINDOW(it->second.window), origin.x, origin.y);
  }

  // How long a position asked for may still come back reported.
  static constexpr uint64_t kAskedMs = 3000;

  void Remember(TopWindow& t, POINT origin) {
    const uint64_t now = self->Now();
    std::erase_if(t.asked, [&](const auto& a) { return now - a.second > kAskedMs; });
    t.asked.emplace_back(origin, now);
  }

  // The display reports the content at `real`: a place this program did not
  // ask for lately is where the window manager or the user put the window,
  // and the window moves there, so that pop-ups, input and dialogs meet it.
  void Follow(HWND h, POINT real) {
    ui::Window* w = ui::Window::FromHandle(h);
    auto it = windows.find(h);
    if (!w || it == windows.end() || w->IsFullScreen() || w->IsIconic()) return;
    const POINT ours = ContentOrigin(w, it->second.decorated);
    if (ours.x == real.x && ours.y == real.y) return;
    const uint64_t now = self->Now();
    for (const auto& [at, when] : it->second.asked)
      if (at.x == real.x && at.y == real.y && now - when <= kAskedMs) return;
    RECT wr;
    w->GetWindowRect(&wr);
    Remember(it->second, real);
    w->SetWindowPos(HWND(nullptr), wr.left + real.x - ours.x, wr.top + real.y - ours.y, 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // "Keep above" needs a window manager; without one a window shown later
  // covers a topmost one. The topmost windows are raised after every show
  // and every change of the stacking order.
  void RaiseTopmost() {
    for (auto& [h, t] : windows) {
      ui::Window* w = ui::Window::FromHandle(h);
      GdkWindow* gw = gtk_widget_get_window(t.window);
      if (w && (w->GetExStyle() & WS_EX_TOPMOST) && gw && gtk_widget_get_mapped(t.window)) gdk_window_raise(gw);
    }
  }

  void Title(HWND h) {
    ui::Window* w = ui::Window::FromHandle(h);
    auto it = windows.find(h);
    if (!w || it == windows.end()) return;
    gtk_window_set_title(GTK_WINDOW(it->second.window), w->GetWindowText().ToUtf8().c_str());
  }

  void Destroy(HWND h) {
    auto it = windows.find(h);
    if (it == windows.end()) return;
    if (imWindow == h && im) {
      gtk_im_context_set_client_window(im, nullptr);
      imWindow = nullptr;
    }
    if (it->second.shared) cairo_surface_destroy(it->second.shared);
    gtk_widget_destroy(it->second.window);
    g_object_unref(it->second.window);
    windows.erase(it);
  }

  // Asks GTK to draw again only what changed.
  void FlushDirty() {
    std::map<HWND, RECT> todo;
    {
      std::lock_guard lock(dirtyMutex);
      todo.swap(dirty);
    }
    for (const auto& [h, area] : todo) {
      auto it = windows.find(h);
      ui::Window* w = ui::Window::FromHandle(h);
      if (it == windows.end() || !w) continue;
      POINT offset{0, 0};
      if (it->second.decorated) {
        w->ClientToScreen(&offset);
        RECT wr;
        w->GetWindowRect(&wr);
        offset = POINT{offset.x - wr.left, offset.y - wr.top};
      }
      gtk_widget_queue_draw_area(it->second.area, area.left - offset.x, area.top - offset.y, area.Width(),
                                 area.Height());
    }
  }

  // A window the window system activates takes the display's keyboard
  // (without a window manager); not while the display's own focus change
  // is being taken in.
  void TakeKeyboard(HWND h) {
    auto it = windows.find(h);
    if (inFocusIn || it == windows.end() || it->second.popup) return;
    if (!gtk_window_is_active(GTK_WINDOW(it->second.window))) FocusWithoutWindowManager(it->second.window);
  }

  void ApplyCursor() {
    for (auto& [h, t] : windows) {
      GdkWindow* gw = gtk_widget_get_window(t.area);
      if (gw) gdk_window_set_cursor(gw, cursor);
    }
  }
};

GtkHost::GtkHost() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

std::unique_ptr<GtkHost> GtkHost::Create() {
  // Numbers are read and written in the C locale: GTK must not switch the
  // process to the user's.
  static const bool localeKept = [] {
    gtk_disable_setlocale();
    return true;
  }();
  (void)localeKept;
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  std::unique_ptr<GtkHost> h(new GtkHost());
  h->impl_->im = gtk_im_multicontext_new();
  g_signal_connect(h->impl_->im, "commit", G_CALLBACK(Impl::OnCommit), h->impl_.get());
  ui::BindToCurrentThread();
  ui::ResetQueues();
  host::Install(h.get());
  RECT screen = h->ScreenRect();
  DC::SetScreenSize(screen.Width(), screen.Height());
  DC::SetScreenSource([w = screen.Width(), hh = screen.Height()] { return ui::ComposeScreen(w, hh); });
  return h;
}

GtkHost::~GtkHost() {
  DC::SetScreenSource(nullptr);
  KeepInputEvent(nullptr);
  std::vector<HWND> handles;
  for (auto& [h, t] : impl_->windows) handles.push_back(h);
  for (HWND h : handles) impl_->Destroy(h);
  if (impl_->activationCheck) g_source_remove(impl_->activationCheck);
  if (impl_->cursor) g_object_unref(impl_->cursor);
  if (impl_->im) g_object_unref(impl_->im);
  if (host::Current() == this) host::Install(nullptr);
  ProcessEvents();
  ui::ResetQueues();
}

void GtkHost::ProcessEvents() {
  impl_->FlushDirty();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

void GtkHost::ProcessPending() {
  // A bounded turn: the program's queue is busy and waits for it. What a
  // short busy spell draws (a click's button look and the page it leads to)
  // reaches the screen in one frame when the queue runs dry; a long one
  // shows its progress.
  constexpr uint64_t kHoldFrameMs = 100;
  if (Now() - impl_->idleSince < kHoldFrameMs) return;
  impl_->FlushDirty();
  for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void* GtkHost::GtkWindowOf(HWND topLevel) const {
  auto it = impl_->windows.find(topLevel);
  return it == impl_->windows.end() ? nullptr : it->second.window;
}

bool GtkHost::RespondToMessageBox(int answer) {
  if (impl_->boxes.empty()) return false;
  impl_->boxes.back()->End(answer);
  return true;
}

void* GtkHost::DialogParentOf(HWND owner) const {
  auto shown = [&](ui::Window* w) -> GtkWidget* {
    if (!w) return nullptr;
    auto it = impl_->windows.find(w->GetTopLevel()->GetSafeHwnd());
    if (it == impl_->windows.end() || it->second.popup || !gtk_widget_get_mapped(it->second.window)) return nullptr;
    return it->second.window;
  };
  if (ui::Window* w = ui::Window::FromHandle(owner)) {
    auto it = impl_->windows.find(w->GetTopLevel()->GetSafeHwnd());
    return it == impl_->windows.end() ? nullptr : it->second.window;
  }
  // No owner: the program's active window, else its uppermost one shown.
  if (GtkWidget* active = shown(ui::GetActiveWindow())) return active;
  for (ui::Window* top : ui::GetTopLevelWindows())
    if (GtkWidget* window = shown(top)) return window;
  return nullptr;
}

namespace {
GdkEvent* g_lastInput = nullptr;
}  // namespace

GdkEvent* LastInputEvent() { return g_lastInput; }

void KeepInputEvent(const GdkEvent* event) {
  GdkEvent* copy = event ? gdk_event_copy(event) : nullptr;
  if (g_lastInput) gdk_event_free(g_lastInput);
  g_lastInput = copy;
}

uint64_t GtkHost::Now() { return uint64_t(g_get_monotonic_time() / 1000); }

void GtkHost::Wait(uint64_t deadline) {
  impl_->FlushDirty();
  if (impl_->woken.exchange(false)) {
    ProcessEvents();
    impl_->idleSince = Now();
    return;
  }
  guint timer = 0;
  // Woken when rest is due.
  if (impl_->surfacesHeld) deadline = std::min(deadline, impl_->lastDrawn.load() + Impl::kRestMs);
  if (deadline != UINT64_MAX) {
    uint64_t now = Now();
    guint ms = deadline > now ? guint(std::min<uint64_t>(deadline - now, 60000)) : 0;
    timer = g_timeout_add(
        ms, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
  }
  g_main_context_iteration(nullptr, TRUE);
  if (timer) {
    GSource* s = g_main_context_find_source_by_id(nullptr, timer);
    if (s) g_source_destroy(s);
  }
  impl_->woken = false;
  impl_->FlushDirty();
  impl_->RestIfDue();
  impl_->idleSince = Now();
}

void GtkHost::Wake() {
  impl_->woken = true;
  g_main_context_wakeup(nullptr);
}

RECT GtkHost::ScreenRect() {
  GdkDisplay* d = gdk_display_get_default();
  GdkMonitor* m = d ? gdk_display_get_primary_monitor(d) : nullptr;
  if (!m && d) m = gdk_display_get_monitor(d, 0);
  if (!m) return RECT{0, 0, 1280, 1024};
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  return RECT{g.x, g.y, g.x + g.width, g.y + g.height};
}

RECT GtkHost::WorkArea() {
  // Asking costs round trips to the display server, and windows ask on
  // every placement: the answer is kept for a second.
  constexpr uint64_t kKeepMs = 1000;
  const uint64_t now = Now();
  if (impl_->workAreaAt && now - impl_->workAreaAt < kKeepMs) return impl_->workArea;
  GdkDisplay* d = gdk_display_get_default();
  GdkMonitor* m = d ? gdk_display_get_primary_monitor(d) : nullptr;
  if (!m && d) m = gdk_display_get_monitor(d, 0);
  if (!m) return ScreenRect();
  GdkRectangle g;
  gdk_monitor_get_workarea(m, &g);
  impl_->workArea = RECT{g.x, g.y, g.x + g.width, g.y + g.height};
  impl_->workAreaAt = now;
  return impl_->workArea;
}

void GtkHost::OnTopLevel(HWND h, host::WindowChange change) {
  using C = host::WindowChange;
  switch (change) {
    case C::Created:
      impl_->Create(h);
      break;
    case C::Destroyed:
      impl_->Destroy(h);
      break;
    case C::Shown: {
      ui::Window* w = ui::Window::FromHandle(h);
      auto it = impl_->windows.find(h);
      if (!w || it == impl_->windows.end()) break;
      if (w->IsIconic()) {
        gtk_window_iconify(GTK_WINDOW(it->second.window));
        break;
      }
      impl_->Limits(h);
      impl_->Place(h);
      gtk_widget_show_all(it->second.window);
      gtk_window_deiconify(GTK_WINDOW(it->second.window));
      impl_->ApplyCursor();
      impl_->RaiseTopmost();
      if (ui::GetActiveWindow() == w) impl_->TakeKeyboard(h);
      break;
    }
    case C::Hidden: {
      auto it = impl_->windows.find(h);
      ui::Window* w = ui::Window::FromHandle(h);
      if (it == impl_->windows.end()) break;
      if (w && w->IsIconic() && w->IsWindowVisible() == FALSE && (w->GetStyle() & WS_VISIBLE))
        gtk_window_iconify(GTK_WINDOW(it->second.window));
      else gtk_widget_hide(it->second.window);
      break;
    }
    case C::Moved:
    case C::Resized:
      impl_->Place(h);
      break;
    case C::Text:
      impl_->Title(h);
      break;
    case C::FullScreen:
      impl_->FullScreen(h);
      break;
    case C::Activated:
      impl_->TakeKeyboard(h);
      break;
    case C::ZOrder: {
      ui::Window* w = ui::Window::FromHandle(h);
      auto it = impl_->windows.find(h);
      if (w && it != impl_->windows.end())
        gtk_window_set_keep_above(GTK_WINDOW(it->second.window), (w->GetExStyle() & WS_EX_TOPMOST) != 0);
      impl_->RaiseTopmost();
      break;
    }
    default:
      break;
  }
}

void GtkHost::OnSurfaceDrawn(HWND h, const RECT& area) {
  impl_->lastDrawn = Now();
  {
    std::lock_guard lock(impl_->dirtyMutex);
    auto [it, added] = impl_->dirty.try_emplace(h, area);
    if (!added) UnionRect(&it->second, it->second, area);
  }
  if (!ui::IsUiThread()) Wake();
}

void GtkHost::OnCapture(HWND) {
  // A pressed button keeps the pointer with the window (GTK's implicit grab).
}

void GtkHost::SetCursor(HCURSOR c) {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return;
  if (impl_->cursor) g_object_unref(impl_->cursor);
  impl_->cursor = nullptr;
  if (c && c->Image()) {
    const Bitmap& b = *c->Image();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.Width(), b.Height());
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < b.Height(); ++y) std::memcpy(data + y * stride, b.Row(y), size_t(b.Width()) * 4);
    cairo_surface_mark_dirty(s);
    impl_->cursor = gdk_cursor_new_from_surface(d, s, c->HotSpot().x, c->HotSpot().y);
    cairo_surface_destroy(s);
  } else if (c) {
    impl_->cursor = gdk_cursor_new_from_name(d, CursorName(c->Id()));
  }
  impl_->ApplyCursor();
}

POINT GtkHost::GetCursorPos() { return impl_->cursorPos; }

namespace {

struct BoxRequest {
  GtkHost* host = nullptr;
  HWND owner = nullptr;
  WString text;
  WString caption;
  UINT flags = 0;
  int answer = IDCANCEL;
  bool done = false;
  std::mutex mutex;
  std::condition_variable cv;
};

}  // namespace

int GtkHost::MessageBox(HWND owner, const WString& text, const WString& caption, UINT flags) {
  if (!ui::IsUiThread()) {
    BoxRequest req;
    req.host = this;
    req.owner = owner;
    req.text = text;
    req.caption = caption;
    req.flags = flags;
    // An idle source runs on the thread that iterates the default context
    // (the UI thread); invoking would run it right here when no one holds it.
    g_idle_add(
        [](gpointer p) -> gboolean {
          auto* r = static_cast<BoxRequest*>(p);
          int a = r->host->MessageBox(r->owner, r->text, r->caption, r->flags);
          std::lock_guard lock(r->mutex);
          r->answer = a;
          r->done = true;
          r->cv.notify_all();
          return G_SOURCE_REMOVE;
        },
        &req);
    std::unique_lock lock(req.mutex);
    req.cv.wait(lock, [&] { return req.done; });
    return req.answer;
  }
  auto* parent = static_cast<GtkWindow*>(DialogParentOf(owner));
  GtkMessageType type = GTK_MESSAGE_OTHER;
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      type = GTK_MESSAGE_ERROR;
      break;
    case MB_ICONQUESTION:
      type = GTK_MESSAGE_QUESTION;
      break;
    case MB_ICONWARNING:
      type = GTK_MESSAGE_WARNING;
      break;
    case MB_ICONINFORMATION:
      type = GTK_MESSAGE_INFO;
      break;
    default:
      break;
  }
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", text.ToUtf8().c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.ToUtf8().c_str());
  if (flags & MB_TOPMOST) gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  struct ButtonSpec {
    const char* label;
    int id;
  };
  std::vector<ButtonSpec> buttons;
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      buttons = {{"OK", IDOK}, {"Cancel", IDCANCEL}};
      break;
    case 2:
      buttons = {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}};
      break;
    case MB_YESNO:
      buttons = {{"Yes", IDYES}, {"No", IDNO}};
      break;
    case MB_RETRYCANCEL:
      buttons = {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}};
      break;
    default:
      buttons = {{"OK", IDOK}};
      break;
  }
  for (const ButtonSpec& b : buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), b.label, b.id);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons.front().id);
  // The box runs inside the program's own loop, so that timers, painting
  // and other threads' messages go on while it is open.
  int response = GTK_RESPONSE_NONE;
  {
    ModalDialog modal(dialog);
    impl_->boxes.push_back(&modal);
    response = modal.Run(owner, parent);
    std::erase(impl_->boxes, &modal);
  }
  bool known = std::any_of(buttons.begin(), buttons.end(), [&](const ButtonSpec& b) { return b.id == response; });
  if (known) return response;
  // Closed by the window manager: the answer that means "no".
  bool hasCancel = std::any_of(buttons.begin(), buttons.end(), [](const ButtonSpec& b) { return b.id == IDCANCEL; });
  if (hasCancel) return IDCANCEL;
  if ((flags & 0xF) == MB_YESNO) return IDNO;
  return buttons.front().id;
}

void GtkHost::MessageBeep(UINT) {
  if (GdkDisplay* d = gdk_display_get_default()) gdk_display_beep(d);
}

bool GtkHost::SetClipboard(const std::vector<host::ClipboardItem>& items) {
  GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!cb) return false;
  auto* owned = new std::vector<host::ClipboardItem>(items);
  // Text leaves with the line breaks of this platform.
  for (host::ClipboardItem& item : *owned) {
    if (item.format != "text") continue;
    std::string& t = item.data;
    for (size_t at = t.find("\r\n"); at != std::string::npos; at = t.find("\r\n", at)) t.erase(at, 1);
  }
  std::vector<GtkTargetEntry> targets;
  std::vector<std::string> names;
  for (size_t i = 0; i < owned->size(); ++i)
    for (const std::string& t : TargetsOf((*owned)[i].format)) names.push_back(t);
  size_t k = 0;
  for (size_t i = 0; i < owned->size(); ++i)
    for (size_t j = 0; j < TargetsOf((*owned)[i].format).size(); ++j)
      targets.push_back(GtkTargetEntry{const_cast<gchar*>(names[k++].c_str()), 0, guint(i)});
  gboolean ok = gtk_clipboard_set_with_data(
      cb, targets.data(), guint(targets.size()),
      [](GtkClipboard*, GtkSelectionData* sel, guint info, gpointer data) {
        auto* v = static_cast<std::vector<host::ClipboardItem>*>(data);
        if (info >= v->size()) return;
        const std::string& bytes = (*v)[info].data;
        gtk_selection_data_set(sel, gtk_selection_data_get_target(sel), 8,
                               reinterpret_cast<const guchar*>(bytes.data()), gint(bytes.size()));
      },
      [](GtkClipboard*, gpointer data) { delete static_cast<std::vector<host::ClipboardItem>*>(data); }, owned);
  if (!ok) delete owned;
  return ok;
}

bool GtkHost::GetClipboard(const std::string& format, std::string* data) {
  GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!cb) return false;
  if (format == "text") {
    gchar* t = gtk_clipboard_wait_for_text(cb);
    if (!t) return false;
    if (data) *data = t;
    g_free(t);
    return true;
  }
  for (const std::string& target : TargetsOf(format)) {
    GtkSelectionData* sel = gtk_clipboard_wait_for_contents(cb, gdk_atom_intern(target.c_str(), FALSE));
    if (!sel) continue;
    gint len = gtk_selection_data_get_length(sel);
    if (len >= 0) {
      if (data) data->assign(reinterpret_cast<const char*>(gtk_selection_data_get_data(sel)), size_t(len));
      gtk_selection_data_free(sel);
      return true;
    }
    gtk_selection_data_free(sel);
  }
  return false;
}

std::shared_ptr<Bitmap> GtkHost::CaptureFromDisplay(HWND h) {
  auto it = impl_->windows.find(h);
  if (it == impl_->windows.end()) return nullptr;
  GdkWindow* gw = gtk_widget_get_window(it->second.area);
  if (!gw || !gtk_widget_get_mapped(it->second.area)) return nullptr;
  gdk_display_sync(gdk_display_get_default());
  int w = gdk_window_get_width(gw), hh = gdk_window_get_height(gw);
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gw, 0, 0, w, hh);
  if (!pb) return nullptr;
  auto out = Bitmap::CreateColor(w, hh);
  int channels = gdk_pixbuf_get_n_channels(pb);
  int stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  for (int y = 0; y < hh; ++y) {
    uint32_t* row = out->Row(y);
    for (int x = 0; x < w; ++x) {
      const guchar* p = px + y * stride + x * channels;
      row[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
    }
  }
  g_object_unref(pb);
  return out;
}

int GtkHost::DrawCount(HWND h) const {
  auto it = impl_->windows.find(h);
  return it == impl_->windows.end() ? 0 : it->second.draws;
}

std::unique_ptr<host::IHost> CreateStartupHost() {
  const char* choice = std::getenv("VENDULE_HOST");
  if (!(choice && std::strcmp(choice, "headless") == 0)) {
    if (auto gtk = GtkHost::Create()) return gtk;
  }
  host::HeadlessHost::Options options;
  options.stallSeconds = 0;
  return std::make_unique<host::HeadlessHost>(options);
}

}  // namespace hostgtk
