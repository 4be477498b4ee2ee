/*
 * Keeps one process-wide table of window classes, keyed by lower-cased name, behind one mutex.
 * Registering and finding both lock it and first put the built-in classes in, so a built-in name
 * can be found before anything was registered. Entries are updated in place and not erased, so a
 * pointer handed out stays good while a later registration may change what it points at.
 */
#include "platform/ui/WindowClass.h"

#include <map>
#include <mutex>

#include "platform/ui/Cursor.h"
#include "platform/ui/Styles.h"
#include "platform/ui/SystemMetrics.h"

namespace ui {

namespace {

struct ClassStore {
  std::mutex mutex;
  std::map<std::u16string, std::unique_ptr<WindowClass>> classes;  // key: lower-case name
  bool builtIn = false;
};

ClassStore& Store() {
  // Not deleted, so the class pointers that windows hold stay usable while static objects are
  // destroyed at exit.
  static ClassStore* store = new ClassStore;
  return *store;
}

std::u16string Key(const WString& name) {
  WString k = name;
  k.MakeLower();
  return k.str();
}

const WindowClass* Put(ClassStore& s, const WString& name, UINT style, HCURSOR cursor,
                       std::shared_ptr<Brush> background, int icon) {
  auto c = std::make_unique<WindowClass>();
  c->name = name;
  c->style = style;
  c->cursor = cursor;
  c->background = std::move(background);
  c->icon = icon;
  auto& slot = s.classes[Key(name)];
  if (slot) {
    // Keep the existing object so that windows made with it stay valid.
    *slot = *c;
    return slot.get();
  }
  slot = std::move(c);
  return slot.get();
}

void EnsureBuiltIn(ClassStore& s) {
  // The caller must hold the store's mutex: neither this flag nor Put locks.
  if (s.builtIn) return;
  s.builtIn = true;
  HCURSOR arrow = Cursor::Standard(IDC_ARROW);
  Put(s, WString(), 0, arrow, nullptr, 0);
  Put(s, WString(kStaticClass), 0, arrow, nullptr, 0);
  Put(s, WString(kButtonClass), 0, arrow, nullptr, 0);
  Put(s, WString(kEditClass), CS_DBLCLKS, Cursor::Standard(IDC_IBEAM), nullptr, 0);
  Put(s, WString(kDialogClass), 0, arrow, nullptr, 0);
  Put(s, WString(kListBoxClass), CS_DBLCLKS, arrow, nullptr, 0);
  Put(s, WString(kComboBoxClass), CS_DBLCLKS, arrow, nullptr, 0);
}

}  // namespace

const WindowClass* RegisterWindowClass(const WString& name, UINT style, HCURSOR cursor,
                                       std::shared_ptr<Brush> background, int icon) {
  ClassStore& s = Store();
  std::lock_guard lock(s.mutex);
  EnsureBuiltIn(s);
  WString n = name;
  if (n.IsEmpty()) {
    // The generated name spells out the attributes, so equal ones find the existing class. Brushes
    // differ by address, not colour; the class shares ownership of its brush, so that address is
    // not reused meanwhile.
    n = WString::Format(u"ui:%x:%p:%p:%d", style, static_cast<const void*>(cursor),
                        static_cast<const void*>(background.get()), icon);
    auto it = s.classes.find(Key(n));
    if (it != s.classes.end()) return it->second.get();
  }
  return Put(s, n, style, cursor, std::move(background), icon);
}

const WindowClass* FindWindowClass(const WString& name) {
  ClassStore& s = Store();
  std::lock_guard lock(s.mutex);
  EnsureBuiltIn(s);
  auto it = s.classes.find(Key(name));
  return it == s.classes.end() ? nullptr : it->second.get();
}

}  // namespace ui
