/*
 * Holds one decoded image, replaced as a whole by loading a file or cloning another image.
 */
#include "media/GdiPlusBitmap.h"

#include "platform/sys/FilePath.h"

CGdiPlusBitmap::CGdiPlusBitmap(const char16_t* path) {
  if (path) Load(path);
}

CGdiPlusBitmap::~CGdiPlusBitmap() = default;

bool CGdiPlusBitmap::Load(const char16_t* path, ArgbDecode* how) {
  m_pBitmap.reset();
  // Set before the early returns, so a null or unresolvable path reports Unreadable although no
  // decoding was tried.
  if (how) how->refusal = ArgbDecode::Refusal::Unreadable;
  if (!path) return false;
  const NativePath native = ResolvePath(path);
  if (!native.ok) return false;
  m_pBitmap = ArgbImage::LoadFile(native.path, how);
  return m_pBitmap != nullptr;
}

void CGdiPlusBitmap::CopyFrom(const ArgbImage* source) {
  m_pBitmap.reset();
  if (source) m_pBitmap = source->Clone(RECT{0, 0, source->Width(), source->Height()});
}
