#include "runtime/ResourcePicture.h"

#include <climits>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "media/Bmp.h"
#include "media/BmpScale.h"
#include "model/BaseObject.h"
#include "model/Res.h"
#include "model/ResourceData.h"

namespace {

// Decoded pictures of resources, most recently used first. A page load
// makes one window per object, and pages share their pictures (buttons,
// backgrounds), so each picture is read and decoded once and copied from
// here. An entry names its resource by address, path and packaged offset,
// so a resource of another title at the same address is not taken for it.
struct CachedPicture {
  const CRes* res;
  WString path;
  uint32_t offset;
  std::unique_ptr<CBmp> picture;
  size_t bytes;
};

constexpr size_t kCacheEntries = 64;
constexpr size_t kCacheBytes = size_t(64) << 20;

std::mutex g_cacheMutex;
std::list<CachedPicture> g_cache;
size_t g_cacheBytes = 0;

bool Matches(const CachedPicture& e, const CRes* res) {
  return e.res == res && e.offset == res->m_nFileOffset && e.path == res->m_strFullPath;
}

bool LoadFromResource(CRes* res, CBmp& picture, int report) {
  picture.Free(0);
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

// Pictures that a copy reproduces exactly (an alpha raster copies as a
// plain one, so it is not kept).
bool Cacheable(const CBmp& picture) { return !picture.m_bAlpha; }

}  // namespace

bool IsValidResource(const CRes* res) { return IsRealPointer(res); }

bool LoadResourcePicture(CRes* res, CBmp& picture, int report) {
  picture.Free(0);
  if (!IsValidResource(res)) return false;
  {
    std::lock_guard lock(g_cacheMutex);
    for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
      if (!Matches(*it, res)) continue;
      g_cache.splice(g_cache.begin(), g_cache, it);
      picture.Copy(*g_cache.front().picture);
      if (picture.m_cx > 0 && picture.m_cy > 0) return true;
      break;
    }
  }
  if (!LoadFromResource(res, picture, report)) return false;
  if (!Cacheable(picture)) return true;
  auto kept = std::make_unique<CBmp>();
  kept->Copy(picture);
  if (kept->m_cx <= 0) return true;
  const size_t bytes = size_t(kept->m_cx) * size_t(kept->m_cy) * 4;
  if (bytes > kCacheBytes / 4) return true;  // a huge picture is not kept
  std::lock_guard lock(g_cacheMutex);
  for (auto it = g_cache.begin(); it != g_cache.end(); ++it)
    if (Matches(*it, res)) {
      g_cacheBytes -= it->bytes;
      g_cache.erase(it);
      break;
    }
  g_cache.push_front(CachedPicture{res, res->m_strFullPath, res->m_nFileOffset, std::move(kept), bytes});
  g_cacheBytes += bytes;
  while (g_cache.size() > kCacheEntries || g_cacheBytes > kCacheBytes) {
    g_cacheBytes -= g_cache.back().bytes;
    g_cache.pop_back();
  }
  return true;
}

bool ScalePictureToZoom(CBmp& picture, int zoom, int* cx, int* cy) {
  if (zoom <= 0) zoom = 100;
  const bool scaled = picture.m_cx > 0 && (zoom == 100 || ScaleBitmap(&picture, zoom, zoom));
  if (scaled) {
    *cx = picture.m_cx;
    *cy = picture.m_cy;
  } else {
    *cx = int(int64_t(picture.m_cx) * zoom / 100);
    *cy = int(int64_t(picture.m_cy) * zoom / 100);
  }
  return scaled;
}

void ClearPictureCache() {
  std::lock_guard lock(g_cacheMutex);
  g_cache.clear();
  g_cacheBytes = 0;
}

size_t PictureCacheSize() {
  std::lock_guard lock(g_cacheMutex);
  return g_cache.size();
}

void DrawPictureInto(CBmp& picture, DC* dc, int x, int y, int cx, int cy, int sy, int sh) {
  if (!dc || picture.m_cx <= 0) return;
  if (sh < 0) sh = picture.m_cy;
  if (cx == picture.m_cx && cy == sh) picture.DrawPart(dc, x, y, cx, cy, 0, sy);
  else picture.StretchDraw(dc, x, y, cx, cy, 0, sy, picture.m_cx, sh);
}
