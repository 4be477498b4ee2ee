#include "runtime/PageRuntimeServicesImpl.h"

#include "runtime/RichTextService.h"
#include "runtime/WndPage.h"

void CPageRuntimeServices::GetVisitedState(CBaseObject* container, int32_t& state, int32_t) {
  CWndPage::GetVisitedState(container, state);
}

std::optional<WString> CPageRuntimeServices::ConvertTextToRtf(const char* text) { return ::ConvertTextToRtf(text); }

CPageRuntimeServices* RegisterPageRuntimeServices() {
  static CPageRuntimeServices services;
  SetPageRuntimeServices(&services);
  return &services;
}
