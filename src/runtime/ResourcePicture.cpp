#include "runtime/ResourcePicture.h"

#include <climits>
#include <vector>

#include "media/Bmp.h"
#include "model/BaseObject.h"
#include "model/Res.h"
#include "model/ResourceData.h"

bool IsValidResource(const CRes* res) { return IsRealPointer(res); }

bool LoadResourcePicture(CRes* res, CBmp& picture, int report) {
  picture.Free(0);
  if (!IsValidResource(res)) return false;
  if (res->IsPackaged()) {
    std::vector<uint8_t> bytes;
    if (!ReadResourceData(res, bytes) || bytes.empty() || bytes.size() > size_t(INT_MAX)) return false;
    picture.Load(nullptr, bytes.data(), int(bytes.size()), report);
  } else {
    if (res->m_strFullPath.IsEmpty()) return false;
    picture.Load(res->m_strFullPath.c_str(), nullptr, 0, report);
  }
  return picture.m_cx > 0 && picture.m_cy > 0;
}

void DrawPictureInto(CBmp& picture, DC* dc, int x, int y, int cx, int cy, int sy, int sh) {
  if (!dc || picture.m_cx <= 0) return;
  if (sh < 0) sh = picture.m_cy;
  if (cx == picture.m_cx && cy == sh) picture.DrawPart(dc, x, y, cx, cy, 0, sy);
  else picture.StretchDraw(dc, x, y, cx, cy, 0, sy, picture.m_cx, sh);
}
