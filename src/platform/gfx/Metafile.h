// A metafile picture held in memory: enhanced (EMF) records, or Windows
// (WMF) records with or without the 22-byte placeable header. Both are turned
// into SVG once, when the metafile is made (WMF through libwmf, EMF through
// libemf2svg), and drawn by rendering that SVG with librsvg into a 32-bit
// premultiplied bitmap at the size asked for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/types/Types.h"

// The 22-byte header in front of a placeable Windows metafile.
struct PlaceableHeader {
  static constexpr uint32_t kKey = 0x9AC6CDD7;
  static constexpr size_t kSize = 22;
  uint32_t key = 0;
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  uint16_t unitsPerInch = 0;
  uint32_t reserved = 0;
  // Reads the header from the first 22 bytes; false when there are fewer or
  // the key is not there.
  static bool Read(const void* data, size_t size, PlaceableHeader* out);
};

class Metafile {
 public:
  enum class Kind { Enhanced, Windows };
  static constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF" at byte 40

  // An enhanced metafile from its bytes (header, records, end record). Null
  // when the header or a record length is out of place, when there is no
  // record after the header, or when the records cannot be converted.
  static std::shared_ptr<Metafile> FromEnhanced(const void* data, size_t size);
  // A Windows metafile from its records (the 18-byte header and what
  // follows). With `placeable` the picture's frame is the header's bounding
  // box at its units per inch (which must not be 0); without, the frame is
  // what the records draw on. Null when the records cannot be read.
  static std::shared_ptr<Metafile> FromWindows(const void* records, size_t size, const PlaceableHeader* placeable);

  Kind GetKind() const { return kind_; }
  // The picture's bounds in pixels (the enhanced header's rclBounds; for a
  // Windows metafile its frame at 96 pixels per inch, from 0, 0).
  RECT Bounds() const { return bounds_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  // The whole picture scaled into a width x height bitmap (a DIB section of
  // premultiplied pixels, clear where nothing is drawn); null for an empty
  // size or when rendering fails.
  std::shared_ptr<Bitmap> Render(int width, int height) const;

 private:
  Metafile() = default;

  Kind kind_ = Kind::Enhanced;
  RECT bounds_{};
  std::vector<uint8_t> bytes_;
  std::string svg_;
};
