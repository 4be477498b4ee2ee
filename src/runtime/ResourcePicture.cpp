#include "runtime/ResourcePicture.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "common/StringIds.h"
#include "media/Bmp.h"
#include "media/BmpScale.h"
#include "model/BaseObject.h"
#include "model/Res.h"
#include "model/ResourceData.h"
#include "platform/gfx/ArgbImage.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/PictureLimits.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/StringTable.h"
#include "platform/text/ByteOrder.h"
#include "platform/ui/Host.h"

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
  int fitWidth, fitHeight;  // the size asked for (0: its own)
  uint64_t budgetTaken;     // what its decode took of a budget
  std::unique_ptr<CBmp> picture;
  size_t bytes;
};

constexpr size_t kCacheEntries = 256;
constexpr size_t kCacheBytes = size_t(64) << 20;

std::mutex g_cacheMutex;
std::list<CachedPicture> g_cache;
size_t g_cacheBytes = 0;

// Scaled copies of plain pictures, shared by the windows that draw the same
// picture at the same size: a page load makes new windows, and each would
// resample its picture again. An entry is found by the source's pixels
// (windows hold copies of a picture, not the picture), kept to compare.
struct ScaledEntry {
  uint64_t hash;
  int width, height;
  ptrdiff_t stride;
  std::vector<uint8_t> source;
  int cx, cy, sy, sh;
  std::shared_ptr<CBmp> scaled;
  size_t bytes;
};

constexpr size_t kScaledEntries = 64;
constexpr size_t kScaledBytes = size_t(32) << 20;
std::list<ScaledEntry> g_scaled;  // guarded by g_cacheMutex
size_t g_scaledBytes = 0;

bool Matches(const CachedPicture& e, const CRes* res, const PictureRequest& request) {
  return e.res == res && e.offset == res->m_nFileOffset && e.path == res->m_strFullPath &&
         e.fitWidth == request.width && e.fitHeight == request.height;
}

bool LoadFromResource(CRes* res, CBmp& picture, int report, PictureRequest& request) {
  picture.Free(0);
  // Memory that runs out while the picture is made leaves it out (its
  // object shows without it), said when the caller reports failures.
  try {
    if (res->IsPackaged()) {
      std::vector<uint8_t> bytes;
      if (!ReadResourceData(res, bytes) || bytes.empty() || bytes.size() > size_t(INT_MAX)) return false;
      picture.Load(nullptr, bytes.data(), int(bytes.size()), report);
    } else {
      if (res->m_strFullPath.IsEmpty()) return false;
      ArgbDecode how;
      how.fitWidth = request.width;
      how.fitHeight = request.height;
      how.pixelBudget = request.budget;
      picture.Load(res->m_strFullPath.c_str(), nullptr, 0, report, &how);
      request.overBudget = how.refusal == ArgbDecode::Refusal::OverBudget;
    }
  } catch (const std::bad_alloc&) {
    picture.Free(0);
    if (report)
      host::MessageBox(nullptr, LoadResString(IDS_PICTURE_NO_MEMORY) + res->m_strFullPath, LoadResString(IDS_APP_TITLE),
                       MB_OK);
    return false;
  }
  return picture.m_cx > 0 && picture.m_cy > 0;
}

// Drops the least recently used entries beyond the bounds.
template <typename Entry>
void Trim(std::list<Entry>& entries, size_t& bytes, size_t maxEntries, size_t maxBytes) {
  while (!entries.empty() && (entries.size() > maxEntries || bytes > maxBytes)) {
    bytes -= entries.back().bytes;
    entries.pop_back();
  }
}

// Pictures that a copy reproduces exactly (an alpha raster copies as a
// plain one, so it is not kept).
bool Cacheable(const CBmp& picture) { return !picture.m_bAlpha; }

}  // namespace

bool IsValidResource(const CRes* res) { return IsRealPointer(res); }

bool LoadResourcePicture(CRes* res, CBmp& picture, int report, PictureRequest* asked) {
  picture.Free(0);
  PictureRequest plain;
  PictureRequest& request = asked ? *asked : plain;
  request.overBudget = false;
  if (!IsValidResource(res)) return false;
  {
    std::lock_guard lock(g_cacheMutex);
    for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
      if (!Matches(*it, res, request)) continue;
      // A page that shows it again pays for it again, as for a decode.
      if (request.budget && it->budgetTaken) {
        if (it->budgetTaken > *request.budget) {
          request.overBudget = true;
          return false;
        }
        *request.budget -= it->budgetTaken;
      }
      g_cache.splice(g_cache.begin(), g_cache, it);
      picture.Copy(*g_cache.front().picture);
      if (picture.m_cx > 0 && picture.m_cy > 0) return true;
      break;
    }
  }
  const uint64_t budgetBefore = request.budget ? *request.budget : 0;
  if (!LoadFromResource(res, picture, report, request)) return false;
  const uint64_t budgetTaken = request.budget ? budgetBefore - *request.budget : 0;
  if (!Cacheable(picture)) return true;
  auto kept = std::make_unique<CBmp>();
  kept->Copy(picture);
  if (kept->m_cx <= 0) return true;
  const size_t bytes = size_t(kept->m_cx) * size_t(kept->m_cy) * 4;
  if (bytes > kCacheBytes / 4) return true;  // a huge picture is not kept
  std::lock_guard lock(g_cacheMutex);
  for (auto it = g_cache.begin(); it != g_cache.end(); ++it)
    if (Matches(*it, res, request)) {
      g_cacheBytes -= it->bytes;
      g_cache.erase(it);
      break;
    }
  g_cache.push_front(CachedPicture{res, res->m_strFullPath, res->m_nFileOffset, request.width, request.height,
                                   budgetTaken, std::move(kept), bytes});
  g_cacheBytes += bytes;
  Trim(g_cache, g_cacheBytes, kCacheEntries, kCacheBytes);
  return true;
}

namespace {

// The size a PNG file's header gives; false for other files.
bool PngFileSize(const std::string& path, uint32_t* w, uint32_t* h) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  uint8_t head[24];
  const bool read = ::read(fd, head, sizeof head) == ssize_t(sizeof head);
  ::close(fd);
  if (!read || std::memcmp(head, kPng, 8) != 0) return false;
  *w = LoadBe32(head + 16);
  *h = LoadBe32(head + 20);
  return true;
}

}  // namespace

void DecodePicturesAhead(const std::vector<PictureWant>& wants, uint64_t budget) {
  struct Job {
    CRes* res;
    int width, height;
    std::string path;
    uint64_t pixels;
    std::shared_ptr<ArgbImage> image;
  };
  std::vector<Job> jobs;
  {
    std::lock_guard lock(g_cacheMutex);
    for (const PictureWant& want : wants) {
      // Half the cache, so that none is dropped before its window takes it.
      if (jobs.size() >= kCacheEntries / 2) break;
      CRes* res = want.res;
      // Only what the window would load as a PNG file.
      if (!IsValidResource(res) || res->IsPackaged() || res->m_strFullPath.IsEmpty() ||
          !IsPngExtension(res->m_strFullPath.c_str()))
        continue;
      PictureRequest request;
      request.width = want.width;
      request.height = want.height;
      bool kept = false;
      for (const CachedPicture& e : g_cache) kept = kept || Matches(e, res, request);
      if (kept) continue;
      const NativePath native = ResolvePath(res->m_strFullPath.str());
      uint32_t w = 0, h = 0;
      if (!native.ok || !PngFileSize(native.path, &w, &h)) continue;
      const uint64_t pixels = uint64_t(w) * h;
      // Pictures refused for their size are left to report themselves.
      if (w > uint32_t(Bitmap::kMaxSide) || h > uint32_t(Bitmap::kMaxSide) || pixels > kMaxPicturePixels) continue;
      if (pixels > budget) break;
      budget -= pixels;
      jobs.push_back(Job{res, want.width, want.height, native.path, pixels, nullptr});
    }
  }
  if (jobs.size() < 2) return;  // one is decoded by its window as soon
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < jobs.size();) {
      ArgbDecode how;
      how.fitWidth = jobs[i].width;
      how.fitHeight = jobs[i].height;
      // A picture that runs out of memory is left to its window, which says so.
      try {
        jobs[i].image = ArgbImage::LoadFile(jobs[i].path, &how);
      } catch (const std::bad_alloc&) {
        jobs[i].image = nullptr;
      }
    }
  };
  const size_t count = std::min<size_t>({jobs.size(), std::max(1u, std::thread::hardware_concurrency()), 8});
  std::vector<std::thread> workers;
  for (size_t t = 1; t < count; ++t) workers.emplace_back(work);
  work();
  for (std::thread& t : workers) t.join();
  std::lock_guard lock(g_cacheMutex);
  for (Job& job : jobs) {
    if (!job.image) continue;
    auto picture = std::make_unique<CBmp>();
    picture->m_pGdiPlus = std::make_unique<CGdiPlusBitmap>();
    picture->m_pGdiPlus->m_pBitmap = job.image;
    picture->m_cx = job.image->Width();
    picture->m_cy = job.image->Height();
    const size_t bytes = size_t(picture->m_cx) * size_t(picture->m_cy) * 4;
    if (bytes > kCacheBytes / 4) continue;
    g_cache.push_front(CachedPicture{job.res, job.res->m_strFullPath, job.res->m_nFileOffset, job.width, job.height,
                                     job.pixels, std::move(picture), bytes});
    g_cacheBytes += bytes;
  }
  Trim(g_cache, g_cacheBytes, kCacheEntries, kCacheBytes);
}

bool ScalePictureToZoom(CBmp& picture, int zoom, int* cx, int* cy) {
  if (zoom <= 0) zoom = 100;
  const bool scaled = picture.m_cx > 0 && (zoom == 100 || ScaleBitmap(&picture, zoom, zoom));
  const int w = scaled ? picture.m_cx : int(int64_t(picture.m_cx) * zoom / 100);
  const int h = scaled ? picture.m_cy : int(int64_t(picture.m_cy) * zoom / 100);
  if (cx) *cx = w;
  if (cy) *cy = h;
  return scaled;
}

void ClearPictureCache() {
  std::lock_guard lock(g_cacheMutex);
  g_cache.clear();
  g_cacheBytes = 0;
  g_scaled.clear();
  g_scaledBytes = 0;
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

void DrawResourcePictureInto(CRes* res, DC* dc, int x, int y, int cx, int cy) {
  if (!dc || cx <= 0 || cy <= 0) return;
  CBmp picture;
  if (IsValidResource(res)) {
    if (!LoadResourcePicture(res, picture, 0)) return;
  } else {
    if (!picture.Create(cx, cy) || !picture.m_pDC) return;
    picture.Fill(WHITENESS);
  }
  DrawPictureInto(picture, dc, x, y, cx, cy);
}

namespace {

// Larger copies are not made: the picture is stretched at each draw.
constexpr int64_t kMaxScaledBytes = int64_t(8) << 20;

uint64_t HashBytes(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    h = (h ^ word) * 1099511628211ull;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The picture's rows sy..sy+sh stretched to cx x cy: a kept copy when one
// was made from the same pixels, else a new one (kept when small enough).
std::shared_ptr<CBmp> ScaledCopy(CBmp& picture, int cx, int cy, int sy, int sh) {
  // The source's pixels, taken under its lock (the cache lock is not taken
  // while it is held); none when the entry would be too large to keep.
  std::vector<uint8_t> pixels;
  int width, height;
  ptrdiff_t stride;
  {
    const Bitmap& source = *picture.m_hBitmap;
    std::lock_guard lock(source.Mutex());
    width = source.Width();
    height = source.Height();
    stride = source.Stride();
    if (source.DataSize() + size_t(cx) * size_t(cy) * 4 <= size_t(kMaxScaledBytes))
      pixels.assign(source.Data(), source.Data() + source.DataSize());
  }
  const uint64_t hash = HashBytes(pixels.data(), pixels.size());
  if (!pixels.empty()) {
    std::lock_guard lock(g_cacheMutex);
    for (auto it = g_scaled.begin(); it != g_scaled.end(); ++it)
      if (it->hash == hash && it->width == width && it->height == height && it->stride == stride && it->cx == cx &&
          it->cy == cy && it->sy == sy && it->sh == sh && it->source == pixels) {
        g_scaled.splice(g_scaled.begin(), g_scaled, it);
        return g_scaled.front().scaled;
      }
  }

  auto copy = std::make_shared<CBmp>();
  if (!copy->Create(cx, cy, false) || !copy->m_pDC) return nullptr;
  picture.StretchDraw(copy->m_pDC.get(), 0, 0, cx, cy, 0, sy, picture.m_cx, sh);
  if (pixels.empty()) return copy;
  const size_t bytes = pixels.size() + size_t(cx) * size_t(cy) * 4;
  std::lock_guard lock(g_cacheMutex);
  g_scaled.push_front(ScaledEntry{hash, width, height, stride, std::move(pixels), cx, cy, sy, sh, copy, bytes});
  g_scaledBytes += bytes;
  Trim(g_scaled, g_scaledBytes, kScaledEntries, kScaledBytes);
  return copy;
}

}  // namespace

ScaledPicture::ScaledPicture() = default;
ScaledPicture::~ScaledPicture() = default;

void ScaledPicture::Reset() {
  scaled_.reset();
  source_.reset();
}

void ScaledPicture::Draw(CBmp& picture, DC* dc, int x, int y, int cx, int cy, int sy, int sh) {
  if (!dc || picture.m_cx <= 0) return;
  if (sh < 0) sh = picture.m_cy;
  // Only a plain raster draws the same onto any background: masked, alpha,
  // vector and ARGB pictures blend with what is under them.
  const bool plain = picture.m_pDC && picture.m_hBitmap && !picture.m_bMasked && !picture.m_bAlpha &&
                     !picture.m_pGdiPlus && !picture.m_hMetafile;
  if (!plain || (cx == picture.m_cx && cy == sh) || cx <= 0 || cy <= 0 || int64_t(cx) * cy * 4 > kMaxScaledBytes) {
    DrawPictureInto(picture, dc, x, y, cx, cy, sy, sh);
    return;
  }
  const bool current = scaled_ && !source_.expired() && source_.lock() == picture.m_hBitmap && cx == cx_ && cy == cy_ &&
                       sy == sy_ && sh == sh_;
  if (!current) {
    Reset();
    scaled_ = ScaledCopy(picture, cx, cy, sy, sh);
    if (!scaled_) {
      DrawPictureInto(picture, dc, x, y, cx, cy, sy, sh);
      return;
    }
    source_ = picture.m_hBitmap;
    cx_ = cx;
    cy_ = cy;
    sy_ = sy;
    sh_ = sh;
  }
  if (!dc->BitBlt(x, y, cx, cy, scaled_->m_pDC.get(), 0, 0, SRCCOPY)) host::MessageBeep(MB_ICONWARNING);
}
