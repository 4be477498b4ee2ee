// The image of a picture loaded from a PNG or JPEG file by path: a 32-bit
// ARGB image (straight alpha).
#pragma once
#include <memory>

#include "platform/gfx/ArgbImage.h"

class CGdiPlusBitmap {
 public:
  // Empty; with a path, loads it.
  explicit CGdiPlusBitmap(const char16_t* path = nullptr);
  virtual ~CGdiPlusBitmap();
  CGdiPlusBitmap(const CGdiPlusBitmap&) = delete;
  CGdiPlusBitmap& operator=(const CGdiPlusBitmap&) = delete;

  // Replaces the image with the file's; false (and an empty image) when it
  // cannot be read or decoded (`how`: see ArgbImage::LoadFile).
  bool Load(const char16_t* path, ArgbDecode* how = nullptr);
  // Replaces the image with a copy of `source` (none: empty).
  void CopyFrom(const ArgbImage* source);
  int GetWidth() const { return m_pBitmap ? m_pBitmap->Width() : 0; }
  int GetHeight() const { return m_pBitmap ? m_pBitmap->Height() : 0; }

  std::shared_ptr<ArgbImage> m_pBitmap;
};
