/*
 * Builds palettes from copied colour entries and hands out ranges of them, with one shared default
 * palette made on first use.
 */
#include "platform/gfx/Palette.h"

#include <algorithm>

std::shared_ptr<Palette> Palette::Create(const PALETTEENTRY* entries, int count) {
  // Null entries are accepted only with a count of 0, which gives an empty palette.
  if (count < 0 || count > 256 || (count > 0 && !entries)) return nullptr;
  auto p = std::make_shared<Palette>();
  p->entries_.assign(entries, entries + count);
  return p;
}

std::shared_ptr<Palette> Palette::Default() {
  static const PALETTEENTRY kStatic[20] = {
      {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
      {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
      {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
      {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
  static const std::shared_ptr<Palette> kDefault = Create(kStatic, 20);
  // Callers share this one object, not a copy.
  return kDefault;
}

int Palette::GetEntries(int start, int count, PALETTEENTRY* out) const {
  if (!out || start < 0 || count <= 0 || start >= int(entries_.size())) return 0;
  // Cut to what is left: from 20 entries, start 18 and count 5 copy 2.
  int n = std::min(count, int(entries_.size()) - start);
  std::copy(entries_.begin() + start, entries_.begin() + start + n, out);
  return n;
}
