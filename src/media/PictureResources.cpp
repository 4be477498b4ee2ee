/*
 * Keeps one process-wide list of picture bytes, appended to and searched in order under a single
 * mutex; its entries hold the caller's pointer, not a copy of the bytes.
 */
#include "media/PictureResources.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

struct Entry {
  PictureResourceType type;
  UINT id;
  bool named;
  std::u16string name;
  PictureResource bytes;
};

std::mutex g_mutex;
// Built on first use, so a registration made during static initialisation finds a live list.
// Callers hold g_mutex.
std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}

}  // namespace

void RegisterPictureResource(PictureResourceType type, UINT id, const char16_t* name, const void* data, size_t size) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Entries().push_back(Entry{type, id, name != nullptr, name ? std::u16string(name) : std::u16string(),
                            PictureResource{static_cast<const uint8_t*>(data), size}});
}

bool FindPictureResource(PictureResourceType type, UINT id, const char16_t* name, PictureResource* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const Entry& e : Entries()) {
    if (e.type != type) continue;
    // A named entry never matches by id, even an equal one; among duplicates the earliest
    // registered wins.
    if (name ? (e.named && e.name == name) : (!e.named && e.id == id)) {
      *out = e.bytes;
      return true;
    }
  }
  return false;
}

void ClearPictureResources() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Entries().clear();
}
