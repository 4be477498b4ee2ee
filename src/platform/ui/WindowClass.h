// Window classes: what windows of one kind share (double clicks, redraw on
// resize, cursor, background, icon). Registered by name; names compare
// without regard to case.
#pragma once
#include <memory>

#include "platform/gfx/Brush.h"
#include "platform/text/WString.h"
#include "platform/ui/Handles.h"

namespace ui {

class WindowClass {
 public:
  WString name;
  UINT style = 0;  // CS_DBLCLKS, CS_HREDRAW, CS_VREDRAW ...
  HCURSOR cursor = nullptr;
  std::shared_ptr<Brush> background;  // null: the window erases nothing
  int icon = 0;                       // resource id, 0 for none
};

// Registers a class (replacing one of the same name). An empty name gets a
// generated one, distinct for each distinct set of attributes. Answers the
// registered class.
const WindowClass* RegisterWindowClass(const WString& name, UINT style, HCURSOR cursor,
                                       std::shared_ptr<Brush> background, int icon = 0);
// The class of that name; "" is the plain class (arrow cursor, no
// background, no double clicks). Null when unknown.
const WindowClass* FindWindowClass(const WString& name);

// Names of the built-in classes.
inline constexpr const char16_t* kStaticClass = u"Static";
inline constexpr const char16_t* kButtonClass = u"Button";
inline constexpr const char16_t* kEditClass = u"Edit";
inline constexpr const char16_t* kDialogClass = u"Dialog";
inline constexpr const char16_t* kListBoxClass = u"ListBox";
inline constexpr const char16_t* kComboBoxClass = u"ComboBox";

}  // namespace ui
