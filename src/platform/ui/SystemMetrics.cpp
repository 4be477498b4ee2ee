/*
 * Answers queries for system colours, brushes, metrics and the dialog font, mostly from fixed
 * values, so windows look the same whatever the machine's own theme. Screen and work area sizes
 * are the exception and are asked from the window system's host on each call. Brushes and the font
 * are created on first use and then shared by all callers.
 */
#include "platform/ui/SystemMetrics.h"

#include <array>
#include <mutex>

#include "platform/ui/Styles.h"
#include "platform/ui/WindowSystem.h"

namespace ui {

namespace {

// One more than COLOR_INFOBK, the highest colour index.
constexpr int kColorCount = 25;

// Looked up by position, so the order must follow the COLOR_ constants. The compiler rejects too
// many entries, but missing ones would silently become 0, which is black.
constexpr std::array<COLORREF, kColorCount> kColors = {
    RGB(224, 224, 224),  // scroll bar
    RGB(58, 110, 165),   // desktop
    RGB(10, 36, 106),    // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(240, 240, 240),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(212, 208, 200),  // active border
    RGB(212, 208, 200),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(10, 36, 106),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(212, 208, 200),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(212, 208, 200),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(64, 64, 64),     // 3D dark shadow
    RGB(212, 208, 200),  // 3D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
};

}  // namespace

// An index outside the table gives black, which callers cannot tell from a real black entry.
COLORREF GetSysColor(int index) {
  if (index < 0 || index >= kColorCount) return RGB(0, 0, 0);
  return kColors[size_t(index)];
}

// The brush stays owned by the shared table, so callers must not delete it. Returns null for an
// index outside the table.
Brush* GetSysColorBrush(int index) {
  static std::once_flag once;
  static std::array<std::shared_ptr<Brush>, kColorCount>* brushes = nullptr;
  // Builds all brushes together exactly once, even if several threads make the first call at the
  // same time.
  std::call_once(once, [] {
    // The array is never deleted, so pointers handed out stay valid until the process ends,
    // including while static objects are destroyed.
    brushes = new std::array<std::shared_ptr<Brush>, kColorCount>;
    for (int i = 0; i < kColorCount; ++i) (*brushes)[size_t(i)] = Brush::CreateSolid(kColors[size_t(i)]);
  });
  if (index < 0 || index >= kColorCount) return nullptr;
  return (*brushes)[size_t(index)].get();
}

RECT GetWorkArea() { return WindowSystem::Get().Host().WorkArea(); }

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return WindowSystem::Get().Host().ScreenRect().Width();
    case SM_CYSCREEN:
      return WindowSystem::Get().Host().ScreenRect().Height();
    case SM_CXFULLSCREEN:
      return GetWorkArea().Width();
    case SM_CYFULLSCREEN:
      // The 18 is the same height that SM_CYCAPTION reports: a work area 1040 high gives 1022.
      // Change both together.
      return GetWorkArea().Height() - 18;
    case SM_CXMAXIMIZED:
      // A maximized window is larger than the work area: 1920 wide gives 1928.
      return GetWorkArea().Width() + 8;
    case SM_CYMAXIMIZED:
      return GetWorkArea().Height() + 8;
    case SM_CXMAXTRACK:
      return WindowSystem::Get().Host().ScreenRect().Width() + 12;
    case SM_CYMAXTRACK:
      return WindowSystem::Get().Host().ScreenRect().Height() + 12;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      // ScrollView takes its bar thickness from this value, and through it the size of its arrows.
      return 17;
    case SM_CYCAPTION:
      return 18;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYMENU:
      return 19;
    case SM_CXMIN:
    case SM_CXMINTRACK:
      return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
      return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    default:
      // An unknown index gives 0, so a new SM_ constant needs its own case above.
      return 0;
  }
}

std::shared_ptr<Font> GetDialogFont() {
  // Created on the first call; later callers share the same font object.
  static std::shared_ptr<Font> font = Font::Create(u"MS Sans Serif", -11);
  return font;
}

}  // namespace ui
