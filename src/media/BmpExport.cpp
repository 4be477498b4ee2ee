// Palettes of a picture's colours, packed DIBs, BMP files, the transparent
// export and the file converter.
#include <algorithm>
#include <cstring>

#include "common/StringIds.h"
#include "media/Bmp.h"
#include "media/PictureDecoder.h"
#include "media/PictureResources.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/StringTable.h"
#include "platform/text/ByteOrder.h"

namespace {

// BuildPalette gathers distinct colours until the table holds 500, then cuts it to 256. Each cut
// leaves room for 244 new colours before the next sort, so the sort does not run for every new
// pixel colour.
constexpr size_t kPopularityLimit = 500;
constexpr size_t kPaletteSize = 256;

// A pixel value as GetDib24 returns it (blue in the low byte, then green, then red, top byte zero)
// and how many pixels had it.
struct ColourCount {
  uint32_t colour;
  uint32_t count;
};

// Most frequent first; cut to `cut` entries. The count is kept when it is
// not above the cut.
size_t SortColourCounts(std::vector<ColourCount>& table, size_t cut) {
  // A table that fits is returned unsorted, so its entries stay in the order in which the colours
  // first appeared.
  if (table.size() <= cut) return table.size();
  // The stable sort keeps equally frequent colours in the order they were found, so the same
  // pixels give the same palette.
  std::stable_sort(table.begin(), table.end(),
                   [](const ColourCount& a, const ColourCount& b) { return a.count > b.count; });
  table.resize(cut);
  return cut;
}

// A dot in a folder name counts too: "a.b/file" gives "b/file", which matches no extension. Only
// ASCII letters are lowered, and a null path or one without a dot gives an empty string.
std::u16string LowerExtension(const char16_t* path) {
  std::u16string p(path ? path : u"");
  const size_t dot = p.rfind(u'.');
  if (dot == std::u16string::npos) return {};
  std::u16string ext = p.substr(dot + 1);
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return ext;
}

// Mode "wb" empties an existing file at once, so callers check their data before they call this.
// Null comes back for a null or unresolvable path and for a failed open; the caller closes the
// stream.
FILE* OpenForWriting(const char16_t* path) {
  if (!path) return nullptr;
  const NativePath native = ResolvePath(path);
  return native.ok ? std::fopen(native.path.c_str(), "wb") : nullptr;
}

}  // namespace

// 70000 bytes go out as 32767, 32767 and 4466. A count of 0 also returns 0, so callers compare the
// result with the count they passed. Pieces written before a failure stay in the file.
size_t WriteFileInChunks(FILE* file, const void* buffer, size_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const size_t piece = std::min<size_t>(count - done, 0x7FFF);
    if (std::fwrite(in + done, 1, piece, file) != piece) return 0;
    done += piece;
  }
  return count;
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// pointer and must not free it.
const RGBQUAD* GetWebPalette() {
  static const std::vector<RGBQUAD> table = [] {
    static const BYTE kLevels[6] = {255, 204, 153, 102, 51, 0};
    std::vector<RGBQUAD> t(kPaletteSize, RGBQUAD{});
    // RGBQUAD starts with blue, so blue changes fastest and red slowest. Entry 37 takes levels 37
    // % 6 = 1, (37 / 6) % 6 = 0 and 37 / 36 = 1: blue 204, green 255, red 204. Entry 215 is black.
    for (int i = 0; i < 216; ++i) t[size_t(i)] = RGBQUAD{kLevels[i % 6], kLevels[(i / 6) % 6], kLevels[i / 36], 0};
    return t;
  }();
  return table.data();
}

// The first four bytes give the header's size and so its layout. The caller must have checked that
// a whole header of that layout is there. Copying with memcpy lets the header sit at any
// alignment.
DWORD DibColourCount(const void* header) {
  DWORD size;
  std::memcpy(&size, header, 4);
  if (size == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER core;
    std::memcpy(&core, header, sizeof core);
    // The 12-byte header has no field for colours used, so the depth alone decides: 8 bits give
    // 256 entries, 24 bits none.
    return core.bcBitCount <= 8 ? 1u << core.bcBitCount : 0;
  }
  BITMAPINFOHEADER info;
  std::memcpy(&info, header, sizeof info);
  if (info.biClrUsed) return info.biClrUsed;
  switch (info.biBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

// Entries take 3 bytes after a 12-byte header and 4 after the others, so a full 8-bit table is 768
// or 1024 bytes long.
int DibColourTableSize(const void* header) {
  DWORD size;
  std::memcpy(&size, header, 4);
  return int(DibColourCount(header) * (size == sizeof(BITMAPCOREHEADER) ? 3 : 4));
}

// Works in two passes: GetDIBits without a buffer fills in the header and image size, then a
// second call fetches the rows into a block allocated from that size.
std::vector<uint8_t> GetDib(const Bitmap& bitmap, const Palette* palette) {
  const BITMAP info = bitmap.GetObject();
  const int bits = info.bmPlanes * info.bmBitsPixel;
  // Depths are rounded up to the next one offered, and anything above 8 bits becomes 24. A 32-bit
  // bitmap thus loses its fourth byte.
  const WORD depth = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), info.bmWidth, info.bmHeight, 1, depth, BI_RGB, 0, 0, 0, 0, 0};
  RGBQUAD colours[256] = {};
  // The shared pointer keeps the default palette alive while the raw pointer `use` refers to it.
  std::shared_ptr<Palette> stock = palette ? nullptr : Palette::Default();
  const Palette* use = palette ? palette : stock.get();
  if (!bitmap.GetDIBits(0, info.bmHeight, nullptr, 0, &header, colours, use)) return {};
  if (header.biSizeImage == 0)
    header.biSizeImage = DWORD((uint64_t(depth) * uint64_t(info.bmWidth) + 31) / 32 * 4 * uint64_t(info.bmHeight));
  const int entries = depth <= 8 ? 1 << depth : 0;
  std::vector<uint8_t> dib(sizeof header + size_t(entries) * 4 + header.biSizeImage);
  uint8_t* rows = dib.data() + sizeof header + size_t(entries) * 4;
  // The second call gets a copy of the header, and the image size is put back afterwards, so the
  // stored size agrees with the block allocated above.
  BITMAPINFOHEADER filled = header;
  // Anything but the full number of rows counts as failure, so a partly filled DIB is not
  // returned.
  if (bitmap.GetDIBits(0, info.bmHeight, rows, header.biSizeImage, &filled, colours, use) != info.bmHeight) return {};
  filled.biSizeImage = header.biSizeImage;
  std::memcpy(dib.data(), &filled, sizeof filled);
  std::memcpy(dib.data() + sizeof filled, colours, size_t(entries) * 4);
  return dib;
}

namespace {

// `dib` must hold a complete header, because DibColourTableSize reads it; both callers make sure
// of that. The pixel offset is 14 bytes of file header plus DIB header plus colour table: 14 + 40
// + 1024 = 1078 for a full 8-bit table.
std::vector<uint8_t> BmpFileHeader(const std::vector<uint8_t>& dib) {
  const DWORD headerSize = dib.size() >= 4 ? DWORD(LoadLe32(dib.data())) : 0;
  BITMAPFILEHEADER file{0x4D42, DWORD(dib.size() + sizeof(BITMAPFILEHEADER)), 0, 0,
                        DWORD(sizeof(BITMAPFILEHEADER) + headerSize + DWORD(DibColourTableSize(dib.data())))};
  std::vector<uint8_t> out(sizeof file);
  std::memcpy(out.data(), &file, sizeof file);
  return out;
}

}  // namespace

bool SaveDibAsBmp(const char16_t* path, const std::vector<uint8_t>& dib) {
  // An empty DIB, which is how GetDib reports failure, is turned away before the file is opened,
  // so an existing file keeps its contents.
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return false;
  FILE* f = OpenForWriting(path);
  if (!f) return false;
  const std::vector<uint8_t> file = BmpFileHeader(dib);
  const bool ok = WriteFileInChunks(f, file.data(), file.size()) == file.size() &&
                  WriteFileInChunks(f, dib.data(), dib.size()) == dib.size();
  // fclose stands first so that the file is closed even after a failed write. Its result counts
  // because buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

// Gives in memory the same bytes that SaveAsBmp writes. Both take the whole bitmap, so a masked
// picture comes out at double width with its mask half.
std::vector<uint8_t> CBmp::GetBmpImage() {
  if (!m_hBitmap) return {};
  std::vector<uint8_t> dib = GetDib(*m_hBitmap, nullptr);
  if (dib.empty()) return {};
  std::vector<uint8_t> image = BmpFileHeader(dib);
  image.insert(image.end(), dib.begin(), dib.end());
  return image;
}

int CBmp::SaveAsBmp(const char16_t* path) {
  if (!m_hBitmap) return 0;
  return SaveDibAsBmp(path, GetDib(*m_hBitmap, nullptr)) ? 1 : 0;
}

std::vector<uint32_t> CBmp::GetDib24() const {
  if (!m_pDC || !m_hBitmap || m_cx <= 0 || m_cy <= 0) return {};
  // For a masked picture m_cx is half the bitmap's width, which leaves the mask half out. The
  // minimum keeps the reads inside the bitmap.
  const int cx = std::min(m_cx, m_hBitmap->Width()), cy = std::min(m_cy, m_hBitmap->Height());
  std::vector<uint32_t> pixels;
  pixels.reserve(size_t(cx) * size_t(cy));
  for (int y = 0; y < cy; ++y) {
    const uint32_t* row = m_hBitmap->Row(y);
    for (int x = 0; x < cx; ++x) pixels.push_back(row[x] & 0x00FFFFFF);
  }
  return pixels;
}

// Counts how often each colour occurs and keeps the 256 most frequent. Returns the number of
// entries used; the rest of `out` is zero. Without a raster picture GetDib24 is empty, so the
// result is 0. Up to 256 colours stay in the order of first appearance.
int CBmp::BuildPalette(RGBQUAD out[256]) {
  std::vector<ColourCount> table;
  table.reserve(kPopularityLimit);
  for (uint32_t pixel : GetDib24()) {
    auto it = std::find_if(table.begin(), table.end(), [&](const ColourCount& c) { return c.colour == pixel; });
    if (it != table.end()) {
      ++it->count;
      continue;
    }
    table.push_back(ColourCount{pixel, 1});
    // A cut forgets the rare colours with their counts; one that turns up again starts at 1.
    // Counts are therefore approximate once a picture reaches 500 colours.
    if (table.size() >= kPopularityLimit) SortColourCounts(table, kPaletteSize);
  }
  const size_t kept = SortColourCounts(table, kPaletteSize);
  for (size_t i = 0; i < kPaletteSize; ++i) {
    const uint32_t c = i < kept ? table[i].colour : 0;
    out[i] = i < kept ? RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0} : RGBQUAD{};
  }
  return int(kept);
}

// Tries a grid of 32 levels per channel, blue fastest, starting at black. If black is in the
// table, RGB(0, 0, 8) comes next. A result of 0 can mean that black is free or that nothing was.
COLORREF CBmp::FindFreeColour(const RGBQUAD* table, int count) {
  for (int r = 0; r < 32; ++r)
    for (int g = 0; g < 32; ++g)
      for (int b = 0; b < 32; ++b) {
        const COLORREF candidate = RGB(r * 8, g * 8, b * 8);
        // The table is compared with the colour the DC would really show, since two candidates may
        // map to the same one.
        const COLORREF mapped = m_pDC ? m_pDC->GetNearestColor(candidate) : candidate;
        if (count <= 0) return mapped;
        bool taken = false;
        for (int i = 0; i < count && !taken; ++i)
          taken = RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue) == mapped;
        if (!taken) return mapped;
      }
  return 0;
}

// Flattens the picture onto a key colour its palette does not use. A first drawing on white yields
// the palette, the key is chosen against it, and a second drawing on the key becomes this picture.
// `out`, when given, must have room for 256 entries. A maxWidth of 0 keeps the size.
int CBmp::PrepareTransparentExport(RGBQUAD* out, int maxWidth, int maxHeight) {
  CBmp temp;
  if (!temp.Create(m_cx, m_cy) && maxWidth) {
    // Smaller steps toward the maxima until a picture can be made.
    int cx = m_cx, cy = m_cy;
    // Each step takes off a tenth of the excess: from 2000 toward 1000 the widths tried are 1900,
    // 1800 and so on. Excesses below 10 give steps of 0, and with no positive step the loop is
    // skipped.
    const int stepX = (cx - maxWidth) / 10, stepY = (cy - maxHeight) / 10;
    while ((cx > maxWidth || cy > maxHeight) && (stepX > 0 || stepY > 0)) {
      cx = std::max(cx - stepX, maxWidth);
      cy = std::max(cy - stepY, maxHeight);
      if (temp.Create(cx, cy)) break;
    }
    if (temp.m_cx == 0) temp.Create(maxWidth, maxHeight);
  }
  // White goes under the picture first, so its transparent parts count as white in the palette.
  temp.Fill(WHITENESS);
  DrawOnHdc(temp.m_pDC.get(), 0, 0);
  RGBQUAD table[256];
  temp.BuildPalette(table);
  // The key starts at red and blue 255 with green 0, and both drop by 19 on a clash: 255, 236,
  // 217. The bytes wrap below zero. As 19 and 256 share no factor, all 256 values come up before
  // one repeats, and 255 entries cannot block them all, so the search ends.
  BYTE red = 255, blue = 255;
  for (int i = 0; i < 255; ++i) {
    if (table[i].rgbRed == red && table[i].rgbGreen == 0 && table[i].rgbBlue == blue) {
      red = BYTE(red - 19);
      blue = BYTE(blue - 19);
      // The loop's increment turns -1 into 0, so the new key is checked against the entries
      // already passed as well.
      i = -1;
    }
  }
  const COLORREF key = RGB(red, 0, blue);
  // Entry 255 was left out of the search because the key overwrites it here, whatever colour it
  // held.
  table[255] = RGBQUAD{blue, 0, red, 0};
  const bool scaled = maxWidth != 0;
  if (!temp.Create(scaled ? maxWidth : m_cx, scaled ? maxHeight : m_cy)) return 0;
  temp.m_pDC->FillSolidRect(RECT{0, 0, temp.m_cx, temp.m_cy}, key);
  // The source is still this picture at its own size, since Copy comes later. Width and height are
  // scaled separately to the maxima, so the proportions may change.
  if (scaled) StretchDrawOnHdc(temp.m_pDC.get(), 0, 0, maxWidth, maxHeight, 0, 0, m_cx, m_cy);
  else DrawOnHdc(temp.m_pDC.get(), 0, 0);
  Copy(temp);
  // Set after Copy, so that this key is the one the picture ends up with.
  m_crKey = key;
  if (out) std::memcpy(out, table, sizeof table);
  return 1;
}

// Builds picture and mask from one resource by pairing the same pixel rows with two different
// colour tables. The transparent colour is this picture's m_crKey, so it has to be set before the
// call.
int CBmp::LoadBitmapResourceWithMask(UINT id, CBmp& mask) {
  Free(1);
  mask.Free(1);
  if (!MakeMemoryDC()) return 0;
  if (!mask.MakeMemoryDC()) {
    DropMemoryDC();
    return 0;
  }
  auto fail = [&]() {
    DropMemoryDC();
    mask.DropMemoryDC();
    return 0;
  };
  PictureResource resource;
  if (!FindPictureResource(PictureResourceType::Bitmap, id, nullptr, &resource)) {
    ShowPictureMessage(IDS_RESOURCE_ID_NOT_FOUND, int(id));
    return fail();
  }
  if (!resource.data || resource.size < sizeof(BITMAPINFOHEADER)) return fail();
  BITMAPINFOHEADER header;
  std::memcpy(&header, resource.data, sizeof header);
  if (header.biSize < sizeof header || header.biSize > resource.size) return fail();
  const DWORD count = DibColourCount(&header);
  // A larger table is refused here, while ReadBitmapResource cuts the count to 256.
  if (count > 256) return fail();
  const int entries = int(count);
  const size_t bitsAt = header.biSize + size_t(entries) * 4;
  if (bitsAt > resource.size) return fail();
  std::vector<RGBQUAD> colours(static_cast<size_t>(entries));
  // A true-colour bitmap has no table (and memcpy no null pointer).
  if (entries) std::memcpy(colours.data(), resource.data + header.biSize, size_t(entries) * 4);
  const uint8_t* bits = resource.data + bitsAt;
  const size_t bitsSize = resource.size - bitsAt;
  std::unique_ptr<DC> screen = DC::CreateScreen();
  auto isKey = [&](const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) == (m_crKey & 0xFFFFFF); };
  std::vector<RGBQUAD> picture = colours, maskColours = colours;
  // With magenta as key, a magenta entry becomes black in the picture and white in the mask, and
  // other entries stay as they are in the picture and turn black in the mask. The rows need no
  // change, as they hold indexes.
  for (size_t i = 0; i < colours.size(); ++i) {
    if (isKey(colours[i])) picture[i] = RGBQUAD{};
    maskColours[i] = isKey(colours[i]) ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{};
  }
  if (!CreateFromDib(screen.get(), header, picture.data(), entries, bits, bitsSize)) return fail();
  // Without a colour table there is nothing to recolour, so no mask bitmap is made and the call
  // still succeeds.
  if (entries > 0 && !mask.CreateFromDib(screen.get(), header, maskColours.data(), entries, bits, bitsSize))
    return fail();
  return 1;
}

// PNG and JPEG sources stay ARGB images and are scaled and encoded as such. Other sources are
// drawn stretched into a plain raster picture, which the BMP, GIF or JPEG writer then saves. The
// destination's extension picks the format.
int ConvertImageFile(const char16_t* source, const char16_t* destination, int width, int height, int quality) {
  const std::u16string src(source ? source : u"");
  if (src.size() > 3) {
    const std::u16string ext = LowerExtension(source);
    if (ext == u"emf" || ext == u"wmf") return 0;
  }
  CBmp picture;
  if (!picture.Load(source, nullptr, 0, 0)) return 0;
  const std::u16string ext = LowerExtension(destination);
  if (picture.IsGdiPlusImage()) {
    const ArgbImage& image = *picture.m_pGdiPlus->m_pBitmap;
    std::shared_ptr<Bitmap> scaled =
        image.RenderPremultiplied(RECT{0, 0, image.Width(), image.Height()}, width, height);
    std::shared_ptr<ArgbImage> out = scaled ? ArgbImage::FromBitmap(*scaled, true) : nullptr;
    if (!out) return 0;
    const char* mime = ext == u"png"                       ? "image/png"
                       : (ext == u"jpg" || ext == u"jpeg") ? "image/jpeg"
                       : ext == u"bmp"                     ? "image/bmp"
                                                           : nullptr;
    // No GIF encoder for these images: such a destination is refused.
    if (!mime) return 0;
    const NativePath native = ResolvePath(destination);
    return native.ok && out->Save(native.path, mime, quality) ? 1 : 0;
  }
  CBmp target;
  if (!target.Create(width, height)) return 0;
  RGBQUAD table[256] = {};
  COLORREF transparent = 0x00FFFFFF;
  if (picture.IsTransparent()) {
    picture.BuildPalette(table);
    // Only 255 entries are compared, as the last one is kept for the free colour. Unused entries
    // are zero and so count black as taken.
    transparent = picture.FindFreeColour(table, 255);
    target.m_pDC->FillSolidRect(RECT{0, 0, width, height}, transparent);
    // The free colour takes the last entry, so that the GIF writer finds it
    // in the table and marks it transparent.
    table[255] = RGBQUAD{GetBValue(transparent), GetGValue(transparent), GetRValue(transparent), 0};
  } else if (ext == u"gif") {
    // An opaque picture needs a table just for GIF, so the count over all pixels is skipped for
    // the other formats.
    picture.BuildPalette(table);
  }
  picture.StretchDrawOnHdc(target.m_pDC.get(), 0, 0, width, height, 0, 0, picture.m_cx, picture.m_cy);
  if (ext == u"bmp") return target.SaveAsBmp(destination);
  // The GIF and JPEG writers return 0 on success, so the comparison turns that into this
  // function's 1.
  if (ext == u"gif") return WriteGifFromBitmap(target.m_hBitmap, nullptr, destination, transparent, table) == 0;
  if (ext == u"jpg" || ext == u"jpeg")
    return WriteJpegFromBitmap(target.m_hBitmap, nullptr, destination, quality ? quality : 75) == 0;
  // The image library writes no PNG files.
  return 0;
}
