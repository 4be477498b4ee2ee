/*
 * Shows message boxes for actions, with one shared caption that only the error box uses.
 */
#include "common/ActionBoxes.h"

#include "platform/ui/Host.h"

namespace {

// A function-local static is built at first use, whatever the initialisation order of other files.
WString& Caption() {
  static WString caption;
  return caption;
}

}  // namespace

void SetActionBoxCaption(const WString& caption) { Caption() = caption; }

void ShowActionError(HWND owner, const WString& text) {
  host::MessageBox(owner, text, Caption(), MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
}

void ShowActionInfo(HWND owner, const WString& text) {
  host::MessageBox(owner, text, WString(), MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
}
