#include "runtime/PageRuntimeServicesImpl.h"

#include <utility>

#include "common/StringIds.h"
#include "media/MediaFace.h"
#include "platform/richtext/TerKit.h"
#include "platform/sys/StringTable.h"
#include "runtime/WndPage.h"

void CPageRuntimeServices::GetVisitedState(CBaseObject* container, int32_t& state, int32_t) {
  CWndPage::GetVisitedState(container, state);
}

CPageRuntimeServices* RegisterPageRuntimeServices() {
  static CPageRuntimeServices services;
  SetPageRuntimeServices(&services);
  // Media of a page wait until the page is on screen.
  SetMediaStartGate(&CWndPage::MediaMayStart);
  // A text that memory cannot hold is told in the program's words.
  TerSetLackOfMemoryMessage([] { return std::pair{LoadResString(IDS_TEXT_NO_MEMORY), LoadResString(IDS_APP_TITLE)}; });
  return &services;
}
