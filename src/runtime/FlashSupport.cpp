#include "runtime/FlashSupport.h"

#include <atomic>

#include "platform/ui/Host.h"
#include "platform/sys/StringTable.h"

namespace {
std::atomic<bool> g_reported{false};
}

bool ReportFlashMissing() {
  if (g_reported.exchange(true)) return false;
  host::MessageBox(nullptr, LoadResString(32355), LoadResString(57344), MB_OK | MB_ICONERROR);
  return true;
}

void ResetFlashMissingReport() { g_reported = false; }
