#include "runtime/PageRuntimeServicesImpl.h"

#include "media/MediaFace.h"
#include "runtime/WndPage.h"

void CPageRuntimeServices::GetVisitedState(CBaseObject* container, int32_t& state, int32_t) {
  CWndPage::GetVisitedState(container, state);
}

CPageRuntimeServices* RegisterPageRuntimeServices() {
  static CPageRuntimeServices services;
  SetPageRuntimeServices(&services);
  // Media of a page wait until the page is on screen.
  SetMediaStartGate(&CWndPage::MediaMayStart);
  return &services;
}
