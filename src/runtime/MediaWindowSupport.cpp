#include "runtime/MediaWindowSupport.h"

#include <memory>
#include <vector>

#include "actions/RunActionRecord.h"
#include "common/AppCommon.h"
#include "model/Res.h"
#include "model/ResourceData.h"
#include "model/TitleData.h"
#include "objects/ObjMedia.h"
#include "runtime/WndPage.h"

namespace {

ui::Window* TopLevelOf(ui::Window* w) {
  while (w && w->GetParent()) w = w->GetParent();
  return w;
}

}  // namespace

bool WriteOutPackagedMedia(CWndPage* page, CRes* res) {
  if (!IsRealPointer(res)) return false;
  if (!res->IsPackaged()) return true;
  std::vector<uint8_t> bytes;
  if (!ReadResourceData(res, bytes)) return false;
  ui::Window* frame = page ? TopLevelOf(page->GetMainView()) : nullptr;
  if (!frame) return false;
  if (!frame->SendMessage(WM_EMBEDDED_DATA, WPARAM(reinterpret_cast<uintptr_t>(bytes.data())),
                          LPARAM(reinterpret_cast<intptr_t>(res))))
    return false;
  res->m_nFileOffset = 0;
  return true;
}

void FireMediaEvent(CWndPage* page, CMediaObject* object, CMediaEvent& event) {
  if (!page || !page->GetMainView() || !object) return;
  auto record = std::make_unique<RunActionRecord>();
  record->thenItem = std::make_unique<CActionItem>(event.m_action);
  record->source = object;
  if (page->GetMainView()->PostMessage(WM_RUNACTION, RunActionRecordParam(record.get()),
                                       LPARAM(reinterpret_cast<intptr_t>(page))))
    record.release();
}

void FireMediaEventsUpTo(CWndPage* page, CMediaObject* object, long positionMs) {
  if (!object) return;
  for (auto& event : object->m_events) {
    if (!event || event->m_bFired || event->m_nTime > positionMs) continue;
    event->m_bFired = 1;
    FireMediaEvent(page, object, *event);
  }
}

void ClearMediaEventsFired(CMediaObject* object) {
  if (!object) return;
  for (auto& event : object->m_events)
    if (event) event->m_bFired = 0;
}

WString MediaPlayerMovieFolder(CWndPage* page) {
  WString folder;
  ui::Window* frame = page ? TopLevelOf(page->GetMainView()) : nullptr;
  if (frame && frame->SendMessage(WM_GET_MEDIA_FOLDER, WPARAM(reinterpret_cast<uintptr_t>(&folder)), 0))
    return folder;
  CAppCommon* app = CAppCommon::Instance();
  if (!app) return WString();
  return app->g_TitleData.m_strTitleFolder + u"media/";
}
