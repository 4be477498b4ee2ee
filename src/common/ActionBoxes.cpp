#include "common/ActionBoxes.h"

#include "common/AppCommon.h"
#include "platform/host/Host.h"

namespace {

constexpr UINT kSetForeground = 0x10000;  // MB_SETFOREGROUND

}  // namespace

void ShowActionError(HWND owner, const WString& text) {
  WString caption;
  if (CAppCommon* app = CAppCommon::Instance()) caption = app->m_strAppTitle;
  host::MessageBox(owner, text, caption, MB_OK | MB_ICONERROR | MB_TOPMOST | kSetForeground);
}

void ShowActionInfo(HWND owner, const WString& text) {
  host::MessageBox(owner, text, WString(), MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
}
