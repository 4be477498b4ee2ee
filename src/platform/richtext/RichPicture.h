// Pictures inside rich text: the bytes of a \pict group (PNG, JPEG, enhanced
// or Windows metafile, packed DIB) decoded once and drawn at any size.
#pragma once
#include <memory>

#include "platform/gfx/ArgbImage.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Metafile.h"
#include "platform/richtext/RichDocument.h"

class RichPicture {
 public:
  // Null when the format is not drawn or the bytes do not decode.
  static std::unique_ptr<RichPicture> Decode(const EmbeddedObject& object);

  // Size of the picture itself in pixels (metafiles at 96 pixels per inch).
  SIZE NaturalSize() const { return natural_; }
  // The picture scaled to width x height: a top-down 32-bit DIB section of
  // premultiplied pixels, kept until another size is asked for. Null for
  // empty sizes or when drawing fails.
  std::shared_ptr<Bitmap> Render(int width, int height);

 private:
  RichPicture() = default;

  std::shared_ptr<ArgbImage> image_;
  std::shared_ptr<Metafile> metafile_;
  SIZE natural_{};
  std::shared_ptr<Bitmap> rendered_;
  SIZE renderedSize_{};
};
