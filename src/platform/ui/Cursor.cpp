/*
 * Hands out cursors and remembers which one is showing, all in one store guarded by a mutex.
 * Standard cursors are built on first request and then shared, while picture cursors stay in the
 * store until Destroy. The host is told about a change only after the lock is released.
 */
#include "platform/ui/Cursor.h"

#include <map>
#include <mutex>

#include "platform/ui/Styles.h"
#include "platform/ui/WindowSystem.h"

namespace ui {

namespace {

struct CursorStore {
  std::mutex mutex;
  std::map<int, std::unique_ptr<Cursor>> standard;
  std::vector<std::unique_ptr<Cursor>> made;
  HCURSOR current = nullptr;
};

// The store is allocated once and never deleted, so handles stay usable even in code that runs
// during program exit.
CursorStore& Store() {
  static CursorStore* store = new CursorStore;
  return *store;
}

bool IsStandardId(int id) {
  switch (id) {
    case IDC_ARROW:
    case IDC_IBEAM:
    case IDC_WAIT:
    case IDC_CROSS:
    case IDC_UPARROW:
    case IDC_SIZENWSE:
    case IDC_SIZENESW:
    case IDC_SIZEWE:
    case IDC_SIZENS:
    case IDC_SIZEALL:
    case IDC_NO:
    case IDC_HAND:
    case IDC_APPSTARTING:
    case IDC_HELP:
      return true;
    default:
      return false;
  }
}

}  // namespace

HCURSOR Cursor::Standard(int id) {
  if (!IsStandardId(id)) return nullptr;
  CursorStore& s = Store();
  std::lock_guard lock(s.mutex);
  // A repeated id finds its filled slot, so callers asking for the same shape get the same handle.
  auto& slot = s.standard[id];
  if (!slot) slot = std::make_unique<Cursor>(id, nullptr, POINT{});
  return slot.get();
}

HCURSOR Cursor::Create(int id, std::shared_ptr<Bitmap> image, POINT hotSpot) {
  if (!image) return nullptr;
  CursorStore& s = Store();
  std::lock_guard lock(s.mutex);
  s.made.push_back(std::make_unique<Cursor>(id, std::move(image), hotSpot));
  return s.made.back().get();
}

// Searches only the picture cursors, so a standard, null or already destroyed handle is ignored.
void Cursor::Destroy(HCURSOR cursor) {
  CursorStore& s = Store();
  bool wasCurrent = false;
  {
    std::lock_guard lock(s.mutex);
    auto it = std::find_if(s.made.begin(), s.made.end(), [&](const auto& c) { return c.get() == cursor; });
    if (it == s.made.end()) return;
    wasCurrent = s.current == cursor;
    // Cleared before the erase so that GetCursor cannot answer a dangling handle.
    if (wasCurrent) s.current = nullptr;
    s.made.erase(it);
  }
  if (wasCurrent) WindowSystem::Get().Host().SetCursor(nullptr);
}

HCURSOR SetCursor(HCURSOR cursor) {
  CursorStore& s = Store();
  HCURSOR old;
  {
    std::lock_guard lock(s.mutex);
    old = s.current;
    s.current = cursor;
  }
  WindowSystem::Get().Host().SetCursor(cursor);
  return old;
}

HCURSOR GetCursor() {
  CursorStore& s = Store();
  std::lock_guard lock(s.mutex);
  return s.current;
}

bool GetCursorPos(POINT* point) {
  if (!point) return false;
  *point = WindowSystem::Get().Host().GetCursorPos();
  return true;
}

}  // namespace ui
