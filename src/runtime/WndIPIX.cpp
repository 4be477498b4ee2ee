/*
 * Stands in for a panorama: creation reports the missing viewer and yields no window, while
 * DrawStatic paints a placeholder with a picture centred in it.
 */
#include "runtime/WndIPIX.h"

#include <algorithm>
#include <atomic>

#include "common/StringIds.h"
#include "media/Bmp.h"
#include "objects/CWObject.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"

namespace {

constexpr UINT kPlaceholderBitmap = 141;
std::atomic<bool> g_reported{false};

}  // namespace

void CWndIPIX::ResetMissingReport() { g_reported = false; }

int CWndIPIX::CreateForObject(CWndPage*, CCWObject*) {
  if (LoadIpixLibrary()) return 0;
  // exchange reads and sets the flag in one step, so even with several callers at once only one
  // shows the message.
  if (!g_reported.exchange(true))
    host::MessageBox(nullptr, LoadResString(IDS_IPIX_ERROR), LoadResString(IDS_APP_TITLE), MB_OK);
  return 0;
}

void CWndIPIX::DrawStatic(CWndPage*, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  if (!dc || !object) return;
  DrawObjectPlaceholder(dc, object, plate, x, y);
  CBmp picture;
  if (!picture.LoadBitmapResource(kPlaceholderBitmap) || picture.m_cx <= 0 || picture.m_cy <= 0) return;
  // Leaves a margin of one pixel on each side of the object.
  const int w = object->GetWidth() - 2, h = object->GetHeight() - 2;
  if (w <= 0 || h <= 0) return;
  const int left = WrapAdd(WrapAdd(object->GetLeft(plate), x), 1), top = WrapAdd(WrapAdd(object->GetTop(plate), y), 1);
  if (picture.m_cx < w && picture.m_cy < h) {
    picture.Draw(dc, left + (w - picture.m_cx) / 2, top + (h - picture.m_cy) / 2);
    return;
  }
  // The smaller ratio keeps the proportions: a picture of 200 by 100 in a room of 98 by 98 is
  // scaled by 0.49 to 98 by 49.
  const double scale = std::min(double(w) / picture.m_cx, double(h) / picture.m_cy);
  const int dw = int(picture.m_cx * scale), dh = int(picture.m_cy * scale);
  picture.StretchDraw(dc, left + (w - dw) / 2, top + (h - dh) / 2, dw, dh, 0, 0, picture.m_cx, picture.m_cy);
}
