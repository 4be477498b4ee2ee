// Loading pictures: files, buffers and program resources.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/StringIds.h"
#include "media/Bmp.h"
#include "media/DibFile.h"
#include "media/PictureDecoder.h"
#include "media/PictureResources.h"
#include "media/imagelib/ImageLib.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/StringTable.h"
#include "platform/text/ByteOrder.h"

namespace {

// Largest BMP file read: the rows of the largest picture at 32 bits, and
// room for headers and a colour table.
constexpr uint64_t kMaxBmpFile = (uint64_t(1) << 28) + (uint64_t(1) << 20);

// Lets the File pointer close its stream on every way out, including the early returns of
// ReadBmpFile.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The returned File owns the stream. It is null for a null path, a path that does not resolve, or
// a failed open.
File OpenForReading(const char16_t* path) {
  if (!path) return nullptr;
  const NativePath native = ResolvePath(path);
  if (!native.ok) return nullptr;
  return File(OpenRegularFileStream(native.path));
}

// Without a limit the whole file is accepted, as LoadMetafile does; the BMP reader passes
// kMaxBmpFile.
bool ReadWholeFile(const char16_t* path, std::vector<uint8_t>* out, uint64_t limit = UINT64_MAX) {
  if (!path) return false;
  const NativePath native = ResolvePath(path);
  return native.ok && ReadRegularFile(native.path, out, limit);
}

}  // namespace

// 70000 bytes are read as 65535 and 4465. A count of 0 returns 0 just like a failure, so a caller
// must ask for at least one byte to tell them apart. After a failure the buffer may be partly
// filled.
size_t ReadFileInChunks(FILE* file, void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const size_t piece = std::min<size_t>(count - done, 0xFFFF);
    if (std::fread(out + done, 1, piece, file) != piece) return 0;
    done += piece;
  }
  return count;
}

// Picks the loader in a fixed order: metafile extension, metafile signature in the buffer, PNG or
// JPEG extension, then the image library for the rest. PNG or JPEG bytes without a path therefore
// go to the library. `how` reaches LoadGdiPlus alone.
int CBmp::Load(const char16_t* path, const void* buffer, int size, int showError, ArgbDecode* how) {
  Free(1);
  const bool hasPath = path && *path;
  if (hasPath && IsMetafileExtension(path)) return LoadMetafile(path, buffer, size) ? 1 : 0;
  // Signatures are read only where the buffer holds them.
  if (buffer && size >= 4 && LoadLe32(buffer) == PlaceableHeader::kKey) return LoadMetafile(path, buffer, size) ? 1 : 0;
  // The signature of an enhanced metafile lies at offset 40, so 44 bytes must be there before it
  // is read.
  if (buffer && size >= 44 && LoadLe32(static_cast<const uint8_t*>(buffer) + 40) == Metafile::kEmfSignature)
    return LoadMetafile(path, buffer, size) ? 1 : 0;
  if (hasPath && (IsPngExtension(path) || IsJpegExtension(path))) return LoadGdiPlus(path, showError, how);
  return LoadWithImageLibrary(path, buffer, size, showError);
}

// The image object stays in m_pGdiPlus even when loading fails, so a caller has to go by the
// return value and not by IsGdiPlusImage.
int CBmp::LoadGdiPlus(const char16_t* path, int showError, ArgbDecode* how) {
  m_pGdiPlus = std::make_unique<CGdiPlusBitmap>();
  ArgbDecode plain;
  // A local record stands in when the caller passes none, so the refusal can be read below without
  // a null test.
  if (!how) how = &plain;
  const bool ok = m_pGdiPlus->Load(path, how);
  // Only a picture refused for its size is reported on this path.
  if (!ok && showError && how->refusal == ArgbDecode::Refusal::TooLarge) ShowPictureRefused(path, true);
  m_cx = m_pGdiPlus->GetWidth();
  m_cy = m_pGdiPlus->GetHeight();
  return ok ? 1 : 0;
}

// Decodes into a packed DIB and makes the bitmap from it. The memory DC is created first because
// SelectIntoDC and the fallback reader both need it; `fail` drops it again.
int CBmp::LoadWithImageLibrary(const char16_t* path, const void* buffer, int size, int showError) {
  uint32_t flags = kPictureFlagMask;
  // Alpha is requested only when blending is available, since such a picture could not be drawn
  // otherwise.
  if (g_pfnAlphaBlend) flags |= kPictureFlagAlpha;
  if (!MakeMemoryDC()) return 0;
  DecodedPicture picture;
  // `picture` is captured by reference, so the message reflects the decoder's status at the moment
  // of failure. Before the decoder has run there is no status to report.
  auto fail = [&]() {
    if (showError) ShowPictureRefused(path, picture.status == ImageErrBitmapSize);
    DropMemoryDC();
    return 0;
  };
  picture = DecodePicture(path, buffer, size, flags);
  // Depends on the status codes between these two being consecutive. The memory DC made above is
  // reused by LoadDibFile.
  if (picture.status >= ImageErrBmpBitCount && picture.status <= ImageErrBmpCompression) {
    // A BMP file of a kind the library does not read (other depths, bit
    // fields, newer headers) is read by the picture type's own reader.
    if (LoadDibFile(path, buffer, size)) return 1;
    return fail();
  }
  // A DIB shorter than kPictureDibRows could not hold the header and colour table read below.
  if (picture.status != ImageDone || picture.dib.size() < kPictureDibRows) return fail();
  BITMAPINFOHEADER header;
  std::memcpy(&header, picture.dib.data(), sizeof header);
  std::unique_ptr<DC> screen = DC::CreateScreen();
  const uint8_t* rows = picture.dib.data() + kPictureDibRows;
  const size_t rowsSize = picture.dib.size() - kPictureDibRows;
  std::shared_ptr<Bitmap> bitmap;
  // Both the flag and 32 bits are required, because the rows are copied unchanged into a 32-bit
  // section.
  if ((picture.flags & kPictureFlagAlpha) && header.biBitCount == 32) {
    void* bits = nullptr;
    bitmap = Bitmap::CreateDIBSection(header, &bits);
    if (bitmap) {
      // The rows' real size; the header's image size is not to be trusted.
      const size_t need = Bitmap::DibRowBytes(header.biWidth, 32) * size_t(std::abs(header.biHeight));
      if (need > rowsSize) return fail();
      std::memcpy(bits, rows, need);
      m_bAlpha = true;
    }
  } else {
    const auto* colours = reinterpret_cast<const RGBQUAD*>(picture.dib.data() + sizeof header);
    // The table in front of the rows has 256 entries whatever the depth, which is why the rows
    // start at a fixed offset.
    bitmap = screen->CreateDIBitmap(header, colours, 256, rows, rowsSize);
  }
  if (!bitmap) return fail();
  if (picture.flags & kPictureFlagMask) m_bMasked = true;
  SelectIntoDC(bitmap);
  // A masked bitmap carries its mask in the right half: one 200 pixels wide is a picture 100 wide.
  m_cx = m_bMasked ? bitmap->Width() / 2 : bitmap->Width();
  m_cy = bitmap->Height();
  return 1;
}

// A buffer takes precedence over the path; a buffer with a size of 0 or less counts as empty and
// does not fall back to the file. The memory DC must already exist.
int CBmp::LoadDibFile(const char16_t* path, const void* buffer, int size) {
  std::vector<uint8_t> file;
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  size_t count = buffer && size > 0 ? size_t(size) : 0;
  if (!bytes) {
    if (!ReadWholeFile(path, &file, kMaxBmpFile)) return 0;
    bytes = file.data();
    count = file.size();
  }
  DibFile dib;
  if (!ReadDibFile(bytes, count, &dib)) return 0;
  return CreateFromDibFile(dib);
}

// Reads the path only when there is no buffer. Files are told apart by extension, then by the
// placeable key; buffers by their signatures alone. Nothing is released here: Load and
// LoadBitmapFile call Free before they come here.
HENHMETAFILE CBmp::LoadMetafile(const char16_t* path, const void* buffer, int size) {
  HENHMETAFILE metafile;
  const int dpiX = DC::CreateScreen()->GetDeviceCaps(LOGPIXELSX);
  const int dpiY = DC::CreateScreen()->GetDeviceCaps(LOGPIXELSY);
  // A placeable metafile: the size from its header, then its records.
  auto placeable = [&](const uint8_t* bytes, size_t count, bool sizeFirst) {
    PlaceableHeader header;
    // Zero units per inch is refused because it is the divisor below.
    if (!PlaceableHeader::Read(bytes, count, &header) || header.unitsPerInch == 0) return HENHMETAFILE();
    // A box given the wrong way round is the same box.
    const int cx = MulDiv(std::abs(header.right - header.left), dpiX, header.unitsPerInch);
    const int cy = MulDiv(std::abs(header.bottom - header.top), dpiY, header.unitsPerInch);
    // With sizeFirst the size is in place before the metafile is made and goes back to 0 if that
    // fails. Without it, a failure leaves the size alone.
    if (sizeFirst) m_cx = cx, m_cy = cy;
    HENHMETAFILE made = Metafile::FromWindows(bytes + PlaceableHeader::kSize, count - PlaceableHeader::kSize, &header);
    if (made) {
      m_cx = cx;
      m_cy = cy;
    } else if (sizeFirst) {
      m_cx = m_cy = 0;
    }
    return made;
  };
  const auto* data = static_cast<const uint8_t*>(buffer);
  const size_t count = buffer && size > 0 ? size_t(size) : 0;
  if (path && *path && !buffer) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, &file)) return nullptr;
    // The extension test returns the signature value itself for ".emf", so it can be compared
    // directly.
    if (IsMetafileExtension(path) == int(Metafile::kEmfSignature)) {
      metafile = Metafile::FromEnhanced(file.data(), file.size());
    } else if (file.size() >= 4 && LoadLe32(file.data()) == PlaceableHeader::kKey) {
      metafile = placeable(file.data(), file.size(), false);
    } else {
      // A ".wmf" file without the placeable key is a plain Windows metafile.
      metafile = Metafile::FromWindows(file.data(), file.size(), nullptr);
    }
  } else if (count >= 4 && LoadLe32(data) == PlaceableHeader::kKey) {
    metafile = placeable(data, count, true);
  } else if (count >= 44 && LoadLe32(data + 40) == Metafile::kEmfSignature) {
    metafile = Metafile::FromEnhanced(data, count);
  } else if (count > 0) {
    metafile = Metafile::FromWindows(data, count, nullptr);
  }
  if (!metafile) return nullptr;
  // A size that is already set, as the placeable branch does, is kept.
  if (m_cx == 0) {
    // Extents of the header's bounds, computed without overflow; negative
    // ones become 1, and none exceeds the largest bitmap side.
    const RECT b = metafile->Bounds();
    auto extent = [](int64_t from, int64_t to) {
      const int64_t e = to - from;
      return e < 0 ? 1 : int(std::min<int64_t>(e, Bitmap::kMaxSide));
    };
    m_cx = extent(b.left, b.right);
    m_cy = extent(b.top, b.bottom);
  }
  // Stored last, so a failed load returns null without touching m_hMetafile.
  m_hMetafile = metafile;
  return metafile;
}

// With no path to go by, Load tells metafiles by their signatures and leaves other data to the
// image library. If the resource is missing or too large for an int size, the present picture
// stays as it was.
int CBmp::LoadImageResource(UINT id, int showError) {
  PictureResource resource;
  if (!FindPictureResource(PictureResourceType::RawData, id, nullptr, &resource)) {
    if (showError) ShowPictureMessage(IDS_RESOURCE_ID_NOT_FOUND, int(id));
    return 0;
  }
  if (!resource.data || resource.size > size_t(INT32_MAX)) return 0;
  return Load(nullptr, resource.data, int(resource.size), showError);
}

// Frees the old content before the resource is looked up, so a failure leaves no picture. The
// memory DC comes first because CreateFromDib selects the bitmap into it.
int CBmp::LoadBitmapResource(UINT id) {
  Free(1);
  if (!MakeMemoryDC()) return 0;
  if (ReadBitmapResource(id, nullptr)) return 1;
  DropMemoryDC();
  return 0;
}

// Needs an existing memory DC and leaves dropping it after a failure to the caller. The name, when
// given, is also what the message shows.
int CBmp::ReadBitmapResource(UINT id, const char16_t* name) {
  PictureResource resource;
  if (!FindPictureResource(PictureResourceType::Bitmap, id, name, &resource)) {
    if (name) ShowPictureMessage(IDS_RESOURCE_NOT_FOUND, WString(name));
    else ShowPictureMessage(IDS_RESOURCE_ID_NOT_FOUND, int(id));
    return 0;
  }
  if (!resource.data || resource.size < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER header;
  std::memcpy(&header, resource.data, sizeof header);
  if (header.biSize < sizeof header || header.biSize > resource.size) return 0;
  // The pixel rows are taken to follow the counted entries directly: a 40-byte header with 16
  // colours puts them at 40 + 64 = 104.
  const int entries = int(std::min<DWORD>(DibColourCount(&header), 256));
  const size_t coloursAt = header.biSize, bitsAt = coloursAt + size_t(entries) * 4;
  if (bitsAt > resource.size) return 0;
  std::unique_ptr<DC> screen = DC::CreateScreen();
  return CreateFromDib(screen.get(), header, reinterpret_cast<const RGBQUAD*>(resource.data + coloursAt), entries,
                       resource.data + bitsAt, resource.size - bitsAt);
}

// Goes by the extension alone, without looking at signatures or asking the image library.
int CBmp::LoadBitmapFile(const char16_t* path) {
  Free(1);
  if (IsMetafileExtension(path)) return LoadMetafile(path, nullptr, 0) ? 1 : 0;
  if (!MakeMemoryDC()) return 0;
  if (ReadBmpFile(path)) return 1;
  DropMemoryDC();
  return 0;
}

// Shows a message when the file cannot be opened; an unreadable size, a short read or a malformed
// DIB returns 0 silently.
int CBmp::ReadBmpFile(const char16_t* path) {
  File f = OpenForReading(path);
  if (!f) {
    ShowPictureMessage(IDS_FILE_NOT_FOUND, WString(path ? path : u""));
    return 0;
  }
  // The file's own size bounds what is read: a header cannot make the reader
  // allocate more than the file holds.
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return 0;
  const long length = std::ftell(f.get());
  // A failed ftell gives -1, which the first test catches. It also rules out length 0, so a 0 from
  // ReadFileInChunks below can only mean failure.
  if (length <= 0 || uint64_t(length) > kMaxBmpFile || std::fseek(f.get(), 0, SEEK_SET) != 0) return 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (ReadFileInChunks(f.get(), bytes.data(), bytes.size()) == 0) return 0;
  f.reset();
  DibFile dib;
  if (!ReadDibFile(bytes.data(), bytes.size(), &dib)) return 0;
  return CreateFromDibFile(dib);
}

// Changes `dib`: a short table is filled up first. With 16 of 256 colours present, 240 entries are
// fetched starting at index 16.
int CBmp::CreateFromDibFile(DibFile& dib) {
  std::unique_ptr<DC> screen = DC::CreateScreen();
  // Entries that a short colour table lacks come from the system palette.
  const int full = dib.FullColourCount(), have = int(dib.colours.size());
  if (full > have) {
    std::vector<PALETTEENTRY> system(size_t(full - have), PALETTEENTRY{});
    screen->GetSystemPaletteEntries(UINT(have), UINT(full - have), system.data());
    // Palette entries start with red and RGBQUAD with blue, so the bytes are reordered.
    for (const PALETTEENTRY& e : system) dib.colours.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
    // The header has to state the enlarged count, so that it agrees with the table passed along
    // with it.
    dib.header.biClrUsed = DWORD(full);
  }
  return CreateFromDib(screen.get(), dib.header, dib.colours.data(), int(dib.colours.size()), dib.bits.data(),
                       dib.bits.size());
}

// Both the BMP and the resource readers end here. On failure the size is unchanged and the memory
// DC remains for the caller to drop. The size is the full bitmap's, with no mask half taken off.
int CBmp::CreateFromDib(DC* screen, const BITMAPINFOHEADER& header, const RGBQUAD* colours, int colourCount,
                        const void* bits, size_t bitsSize) {
  std::shared_ptr<Bitmap> bitmap = screen->CreateDIBitmap(header, colours, colourCount, bits, bitsSize);
  if (!bitmap) {
    ShowPictureMessage(IDS_DIB_ERROR);
    return 0;
  }
  SelectIntoDC(bitmap);
  m_cx = bitmap->Width();
  m_cy = bitmap->Height();
  return 1;
}
