/*
 * Shows the missing-Flash message box at most once until the reset, guarded by one atomic flag.
 */
#include "runtime/FlashSupport.h"

#include <atomic>

#include "common/StringIds.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"

namespace {
std::atomic<bool> g_reported{false};
}

bool ReportFlashMissing() {
  // Set before the box opens, so calls made meanwhile return false.
  if (g_reported.exchange(true)) return false;
  host::MessageBox(nullptr, LoadResString(IDS_NO_FLASH), LoadResString(IDS_APP_TITLE), MB_OK | MB_ICONERROR);
  return true;
}

void ResetFlashMissingReport() { g_reported = false; }
