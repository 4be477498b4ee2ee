/*
 * Turns the stored bytes of an embedded picture into something drawable and scales it on request.
 * Decode picks a decoder by the recorded format and leaves the result in one of two members, an
 * image or a metafile, along with its natural size; when neither is filled it returns null. Render
 * draws from the one that is set and keeps the last bitmap for repeated requests of one size.
 */
#include "platform/richtext/RichPicture.h"

#include <cstring>

namespace {

// A packed DIB: header, colour table, rows.
std::shared_ptr<ArgbImage> DecodeDib(const std::string& data) {
  if (data.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER header;
  std::memcpy(&header, data.data(), sizeof(header));
  // Longer headers are accepted: the table is looked for after biSize bytes, though no more than
  // the leading BITMAPINFOHEADER is read.
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > data.size()) return nullptr;
  size_t colours = 0;
  if (header.biCompression == BI_BITFIELDS) colours = 3;
  else if (header.biBitCount <= 8) colours = header.biClrUsed ? header.biClrUsed : (size_t(1) << header.biBitCount);
  else colours = header.biClrUsed;
  const size_t tableStart = header.biSize;
  // The count is tested first, so a huge biClrUsed cannot make the multiplication wrap. A 4-bit
  // picture with biClrUsed 0 has 16 entries, 64 bytes.
  if (colours > 256 || tableStart + colours * sizeof(RGBQUAD) > data.size()) return nullptr;
  std::vector<RGBQUAD> table(colours);
  if (colours) std::memcpy(table.data(), data.data() + tableStart, colours * sizeof(RGBQUAD));
  const size_t bitsStart = tableStart + colours * sizeof(RGBQUAD);
  std::shared_ptr<Bitmap> bitmap =
      Bitmap::CreateFromDib(header, table.data(), int(colours), data.data() + bitsStart, data.size() - bitsStart);
  return bitmap ? ArgbImage::FromBitmap(*bitmap, false) : nullptr;
}

}  // namespace

std::unique_ptr<RichPicture> RichPicture::Decode(const EmbeddedObject& object) {
  if (object.kind != ObjectKind::Picture || object.data.empty()) return nullptr;
  std::unique_ptr<RichPicture> p(new RichPicture);
  const std::string& d = object.data;
  switch (object.format) {
    case PictureFormat::Png:
    case PictureFormat::Jpeg:
      p->image_ = ArgbImage::Decode(d.data(), d.size());
      break;
    case PictureFormat::Dib:
      p->image_ = DecodeDib(d);
      break;
    case PictureFormat::Emf:
      p->metafile_ = Metafile::FromEnhanced(d.data(), d.size());
      break;
    case PictureFormat::Wmf: {
      // Records as stored in the text; a placeable header is taken when one
      // is there.
      PlaceableHeader placeable;
      if (PlaceableHeader::Read(d.data(), d.size(), &placeable) && placeable.unitsPerInch != 0)
        p->metafile_ =
            Metafile::FromWindows(d.data() + PlaceableHeader::kSize, d.size() - PlaceableHeader::kSize, &placeable);
      else p->metafile_ = Metafile::FromWindows(d.data(), d.size(), nullptr);
      break;
    }
    default:
      break;
  }
  if (p->image_) {
    p->natural_ = SIZE{p->image_->Width(), p->image_->Height()};
  } else if (p->metafile_) {
    const RECT b = p->metafile_->Bounds();
    // Empty or reversed bounds still give a size of at least 1 x 1.
    p->natural_ = SIZE{std::max<int>(b.right - b.left, 1), std::max<int>(b.bottom - b.top, 1)};
  } else {
    return nullptr;
  }
  return p;
}

std::shared_ptr<Bitmap> RichPicture::Render(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  // A failed drawing leaves rendered_ null, so the same size is tried again on the next call.
  if (rendered_ && renderedSize_.cx == width && renderedSize_.cy == height) return rendered_;
  if (image_) rendered_ = image_->RenderPremultiplied(RECT{0, 0, image_->Width(), image_->Height()}, width, height);
  else if (metafile_) rendered_ = metafile_->Render(width, height);
  else rendered_ = nullptr;
  renderedSize_ = SIZE{width, height};
  return rendered_;
}
