// The program's picture resources: bitmap resources (packed DIBs) and raw
// picture bytes, by numeric id or by name. The program registers its
// compiled-in pictures at start-up; tests register their own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types/Types.h"

enum class PictureResourceType { Bitmap = 2, RawData = 10 };

struct PictureResource {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// Registers bytes that stay valid for the run; `name` null for an id.
void RegisterPictureResource(PictureResourceType type, UINT id, const char16_t* name, const void* data, size_t size);
// Finds a resource by name, or by id when `name` is null.
bool FindPictureResource(PictureResourceType type, UINT id, const char16_t* name, PictureResource* out);
void ClearPictureResources();
