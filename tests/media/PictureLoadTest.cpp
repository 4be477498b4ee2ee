#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PictureTestUtil.h"
#include "media/PictureResources.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFixture(const char* name) {
  std::ifstream in(PictureFixture(name).ToUtf8(), std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The box of pixels of `colour` on a canvas (right and bottom exclusive),
// scanned through the middle row and column of what it finds first.
RECT ColourBox(const Canvas& c, int w, int h, COLORREF colour) {
  int x0 = -1, y0 = -1;
  for (int y = 0; y < h && x0 < 0; ++y)
    for (int x = 0; x < w && x0 < 0; ++x)
      if (c.At(x, y) == colour) x0 = x, y0 = y;
  if (x0 < 0) return RECT{};
  RECT r{x0, y0, x0, y0};
  // Grow along the row and column through the first pixel, then re-centre.
  for (int pass = 0; pass < 2; ++pass) {
    const int cy = (r.top + r.bottom) / 2, cx = (r.left + r.right) / 2;
    r.left = cx, r.right = cx + 1, r.top = cy, r.bottom = cy + 1;
    while (r.left > 0 && c.At(r.left - 1, cy) == colour) --r.left;
    while (r.right < w && c.At(r.right, cy) == colour) ++r.right;
    while (r.top > 0 && c.At(cx, r.top - 1) == colour) --r.top;
    while (r.bottom < h && c.At(cx, r.bottom) == colour) ++r.bottom;
  }
  return r;
}

// A filled rectangle: its edges where they should be (give or take `slack`
// pixels of smoothing), the colour inside and the background outside.
void ExpectRectangle(const Canvas& c, int w, int h, COLORREF colour, COLORREF background, RECT want, int slack = 1) {
  const RECT got = ColourBox(c, w, h, colour);
  EXPECT_NEAR(got.left, want.left, slack);
  EXPECT_NEAR(got.top, want.top, slack);
  EXPECT_NEAR(got.right, want.right, slack);
  EXPECT_NEAR(got.bottom, want.bottom, slack);
  // Every pixel well inside is the colour, every one well outside the background.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool inside =
          x >= want.left + slack && x < want.right - slack && y >= want.top + slack && y < want.bottom - slack;
      const bool outside =
          x < want.left - slack || x >= want.right + slack || y < want.top - slack || y >= want.bottom + slack;
      if (inside) {
        ASSERT_EQ(c.At(x, y), colour) << x << "," << y;
      }
      if (outside) {
        ASSERT_EQ(c.At(x, y), background) << x << "," << y;
      }
    }
  }
}

template <class T>
void Put(Bytes& b, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  b.insert(b.end(), p, p + sizeof v);
}

// A BMP file: `width` x `height` at `bits` per pixel, with the colour table
// and rows given; biSizeImage and biClrUsed as asked.
Bytes MakeBmpFile(int width, int height, int bits, const std::vector<RGBQUAD>& colours, const Bytes& rows,
                  DWORD sizeImage, DWORD clrUsed) {
  Bytes b;
  const DWORD offset = DWORD(14 + 40 + colours.size() * 4);
  Put(b, BITMAPFILEHEADER{0x4D42, DWORD(offset + rows.size()), 0, 0, offset});
  Put(b, BITMAPINFOHEADER{40, width, height, 1, WORD(bits), BI_RGB, sizeImage, 0, 0, clrUsed, 0});
  for (const RGBQUAD& q : colours) Put(b, q);
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

class PictureLoadTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("vendule-pictures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    ClearPictureResources();
    PictureTest::TearDown();
  }
  WString Write(const std::string& name, const Bytes& bytes) {
    const std::filesystem::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return WString::FromUtf8(p.string());
  }
  std::filesystem::path dir_;
};

struct ExtensionCase {
  const char16_t* path;
  int metafile, png, jpeg, gif, bmp;
};

TEST(PictureExtension, LastDotAndFourCharacters) {
  const ExtensionCase cases[] = {
      {u"a.WMF", 1, 0, 0, 0, 0},           {u"a.emf", 0x464D4520, 0, 0, 0, 0},
      {u"dir\\a.Png", 0, 1, 0, 0, 0},      {u"a.pngx", 0, 0, 0, 0, 0},
      {u"a.JPEG", 0, 0, 1, 0, 0},          {u"a.Jpg", 0, 0, 1, 0, 0},
      {u"a.jpegx", 0, 0, 1, 0, 0},         {u"my.dir\\picture", 0, 0, 0, 0, 0},
      {u"my.gif\\picture", 0, 0, 0, 0, 0}, {u"my.jpeg\\picture", 0, 0, 1, 0, 0},
      {u"picture", 0, 0, 0, 0, 0},         {u"a.bmp", 0, 0, 0, 0, 1},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(WString(c.path).ToUtf8());
    EXPECT_EQ(IsMetafileExtension(c.path), c.metafile);
    EXPECT_EQ(IsPngExtension(c.path), c.png);
    EXPECT_EQ(IsJpegExtension(c.path), c.jpeg);
    EXPECT_EQ(IsGifExtension(c.path), c.gif);
    EXPECT_EQ(IsBmpExtension(c.path), c.bmp);
  }
  EXPECT_EQ(IsConvertibleExtension(u"a.gif"), 1);
  EXPECT_EQ(IsConvertibleExtension(u"a.png"), 0);
}

TEST_F(PictureLoadTest, PngAndJpegPathsBecomeArgbImages) {
  CBmp opaque, alpha, jpeg;
  ASSERT_TRUE(opaque.Load(PictureFixture("opaque.png").c_str(), nullptr, 0, 1));
  ASSERT_TRUE(alpha.Load(PictureFixture("alpha.png").c_str(), nullptr, 0, 1));
  ASSERT_TRUE(jpeg.Load(PictureFixture("opaque.jpg").c_str(), nullptr, 0, 1));
  for (CBmp* p : {&opaque, &alpha, &jpeg}) {
    EXPECT_TRUE(p->IsGdiPlusImage());
    EXPECT_EQ(p->m_cx, 6);
    EXPECT_EQ(p->m_cy, 4);
  }
  Canvas c = MakeCanvas(6, 4, Y);
  alpha.Draw(c.dc.get(), 0, 0);
  EXPECT_EQ(c.At(0, 0), R);
  EXPECT_EQ(c.At(3, 2), B);
  EXPECT_TRUE(Near(c.At(4, 0), RGB(127, 127, 128), 2)) << std::hex << c.At(4, 0);
  EXPECT_EQ(c.At(5, 3), Y);
  Canvas j = MakeCanvas(6, 4);
  jpeg.Draw(j.dc.get(), 0, 0);
  EXPECT_TRUE(Near(j.At(0, 0), R, 24));
  EXPECT_TRUE(Near(j.At(5, 3), B, 24));
  // JPEG files and PNG files without transparent pixels cover what is under
  // them; the copy of a picture shares its image and draws alike.
  EXPECT_EQ(jpeg.IsOpaque(), 1);
  EXPECT_EQ(opaque.IsOpaque(), 1);
  EXPECT_EQ(alpha.IsOpaque(), 0);
  CBmp copy;
  copy.Copy(jpeg);
  EXPECT_EQ(copy.m_pGdiPlus->m_pBitmap, jpeg.m_pGdiPlus->m_pBitmap);
  Canvas k = MakeCanvas(6, 4, Y);
  copy.Draw(k.dc.get(), 0, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(k.Raw(x, y), j.Raw(x, y)) << x << "," << y;
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PictureLoadTest, BadArgbFilesFailQuietlyAndDrawNothing) {
  const WString text = Write("notes.jpg", Bytes{'h', 'e', 'l', 'l', 'o'});
  const WString empty = Write("empty.png", Bytes{});
  for (const WString& path : {PictureFixture("truncated.png"), text, empty, PictureFixture("missing.png")}) {
    CBmp picture;
    EXPECT_EQ(picture.Load(path.c_str(), nullptr, 0, 1), 0) << path.ToUtf8();
    EXPECT_EQ(picture.m_cx, 0);
    Canvas c = MakeCanvas(2, 2, Y);
    picture.Draw(c.dc.get(), 0, 0);
    EXPECT_EQ(c.At(1, 1), Y);
  }
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(host_.Beeps().empty());
}

TEST_F(PictureLoadTest, MetafilesFromFilesDrawTheirRectangle) {
  struct Case {
    const char* name;
    int cx, cy;
    COLORREF colour;
    RECT at;  // where the rectangle lands when the picture is drawn at 80 x 60
  };
  // The rectangle covers (10, 5) to (30, 25) of a 40 x 30 frame; the
  // enhanced file's bounds are 39 x 29 (the right and bottom edges inclusive).
  for (const Case& m : {Case{"rect.wmf", 40, 30, R, {20, 10, 60, 50}}, Case{"rect.emf", 39, 29, B, {21, 10, 62, 52}}}) {
    SCOPED_TRACE(m.name);
    CBmp picture;
    ASSERT_TRUE(picture.Load(PictureFixture(m.name).c_str(), nullptr, 0, 1));
    EXPECT_TRUE(picture.m_hMetafile);
    EXPECT_EQ(picture.m_cx, m.cx);
    EXPECT_EQ(picture.m_cy, m.cy);
    Canvas c = MakeCanvas(80, 60, Y);
    picture.StretchDraw(c.dc.get(), 0, 0, 80, 60, 0, 0, m.cx, m.cy);
    ExpectRectangle(c, 80, 60, m.colour, Y, m.at, 2);
    // A part draws the whole metafile into the part's rectangle.
    Canvas p = MakeCanvas(40, 30, Y);
    picture.DrawPart(p.dc.get(), 0, 0, 40, 30, 17, 3);
    EXPECT_EQ(p.At(20, 15), m.colour);
  }
}

// The converter reads an enhanced header's description and pixel format
// where the header says: a file whose offsets point past its data is refused
// (copies on the heap, so that a read past the end is caught); one whose
// description lies inside still draws.
TEST_F(PictureLoadTest, EnhancedHeaderOffsetsStayInsideTheData) {
  const Bytes emf = ReadFixture("rect.emf");
  auto with = [&](uint32_t count, uint32_t offset, size_t headerSize = 88) {
    Bytes b = emf;
    if (headerSize > 88) {
      // A longer header (pixel format and micrometres): 12 more bytes.
      b.insert(b.begin() + 88, headerSize - 88, 0);
      const uint32_t size = uint32_t(headerSize), total = uint32_t(b.size());
      std::memcpy(b.data() + 4, &size, 4);
      std::memcpy(b.data() + 48, &total, 4);
    }
    std::memcpy(b.data() + 60, &count, 4);
    std::memcpy(b.data() + 64, &offset, 4);
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
    bool ok;
  };
  Bytes pixelFormat = with(0, 0, 100);
  const uint32_t formatSize = 40, formatAt = uint32_t(pixelFormat.size()) - 8;
  std::memcpy(pixelFormat.data() + 88, &formatSize, 4);
  std::memcpy(pixelFormat.data() + 92, &formatAt, 4);
  const Case cases[] = {
      {"description inside", with(4, 88), true},
      {"no description", with(0, 0), true},
      {"no description, offset past the end", with(0, 0xFFFFFFF0u), false},
      {"description past the end", with(16, uint32_t(emf.size()) - 8), false},
      {"offset at the 32-bit limit", with(1, 0xFFFFFFFFu), false},
      {"count at the 32-bit limit", with(0xFFFFFFFFu, 88), false},
      {"pixel format past the end", pixelFormat, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<uint8_t[]> copy(new uint8_t[c.file.size()]);
    std::memcpy(copy.get(), c.file.data(), c.file.size());
    CBmp picture;
    EXPECT_EQ(picture.Load(nullptr, copy.get(), int(c.file.size()), 0) != 0, c.ok);
    if (!c.ok) continue;
    Canvas canvas = MakeCanvas(40, 30, Y);
    picture.StretchDraw(canvas.dc.get(), 0, 0, 40, 30, 0, 0, picture.m_cx, picture.m_cy);
    EXPECT_EQ(canvas.At(20, 15), B);
  }
}

TEST_F(PictureLoadTest, PlaceableSizeFollowsUnitsPerInch) {
  CBmp picture;
  ASSERT_TRUE(picture.LoadBitmapFile(PictureFixture("rect_1440.wmf").c_str()));
  EXPECT_EQ(picture.m_cx, 192);
  EXPECT_EQ(picture.m_cy, 96);
}

TEST_F(PictureLoadTest, PlainWmfIsReadAsPlainAndBadMetafilesFail) {
  // A plain metafile keeps the window it sets up: its size and the margins
  // around what it draws, one logical unit a pixel.
  struct Plain {
    const char* name;
    int cx, cy;
    RECT red;
  };
  for (const Plain& p :
       {Plain{"plain.wmf", 40, 30, {10, 5, 30, 25}}, Plain{"plain_margins.wmf", 100, 50, {20, 10, 60, 40}},
        Plain{"plain_origin.wmf", 100, 50, {20, 10, 60, 40}}}) {
    SCOPED_TRACE(p.name);
    CBmp plain;
    ASSERT_TRUE(plain.Load(PictureFixture(p.name).c_str(), nullptr, 0, 1));
    EXPECT_EQ(plain.m_cx, p.cx);
    EXPECT_EQ(plain.m_cy, p.cy);
    Canvas c = MakeCanvas(p.cx, p.cy, Y);
    plain.Draw(c.dc.get(), 0, 0);
    ExpectRectangle(c, p.cx, p.cy, R, Y, p.red);
  }
  for (const char* name : {"zero_inch.wmf", "norecords.emf", "opaque.png"}) {
    SCOPED_TRACE(name);
    CBmp bad;
    // Through the metafile loader whatever the name says.
    EXPECT_FALSE(bad.LoadMetafile(nullptr, ReadFixture(name).data(), int(ReadFixture(name).size())));
  }
  // A placeable metafile whose records end at once has nothing to draw.
  const Bytes wmf = ReadFixture("rect.wmf");
  Bytes empty(wmf.begin(), wmf.begin() + 22 + 18);
  empty.insert(empty.end(), {3, 0, 0, 0, 0, 0});
  CBmp none;
  EXPECT_EQ(none.Load(nullptr, empty.data(), int(empty.size()), 1), 0);
  EXPECT_EQ(none.m_cx, 0);
  EXPECT_TRUE(Messages().empty());
  const WString liar = Write("liar.emf", ReadFixture("opaque.png"));
  CBmp bad;
  EXPECT_EQ(bad.Load(liar.c_str(), nullptr, 0, 1), 0);
  EXPECT_FALSE(bad.m_hMetafile);
}

TEST_F(PictureLoadTest, BuffersAreSniffedOnlyWhereTheyHoldTheSignature) {
  const Bytes wmf = ReadFixture("rect.wmf"), emf = ReadFixture("rect.emf");
  CBmp a, b;
  ASSERT_TRUE(a.Load(nullptr, wmf.data(), int(wmf.size()), 1));
  EXPECT_EQ(a.m_cx, 40);
  ASSERT_TRUE(b.Load(nullptr, emf.data(), int(emf.size()), 1));
  EXPECT_EQ(b.m_cx, 39);
  // Short buffers: the key with less than a placeable header, and " EMF"
  // that would need 44 bytes; copies on the heap so that a read past the
  // end is caught.
  for (size_t n : {size_t(4), size_t(21), size_t(43)}) {
    std::unique_ptr<uint8_t[]> cut(new uint8_t[n]);
    std::memcpy(cut.get(), (n == 43 ? emf : wmf).data(), n);
    CBmp c;
    EXPECT_EQ(c.Load(nullptr, cut.get(), int(n), 0), 0) << n;
    EXPECT_EQ(c.m_cx, 0) << n;
  }
  // A bounding box given bottom to top (found by fuzzing) still has a size.
  const Bytes upsideDown = ReadFixture("upside_down.wmf");
  CBmp u;
  ASSERT_TRUE(u.Load(nullptr, upsideDown.data(), int(upsideDown.size()), 0));
  EXPECT_EQ(u.m_cx, 40);
  EXPECT_EQ(u.m_cy, 23266);
  // Enhanced bounds at the 32-bit limits (found by fuzzing).
  const Bytes huge = ReadFixture("huge_bounds.emf");
  CBmp e;
  ASSERT_TRUE(e.Load(nullptr, huge.data(), int(huge.size()), 0));
  EXPECT_EQ(e.m_cx, Bitmap::kMaxSide);
  EXPECT_EQ(e.m_cy, Bitmap::kMaxSide);
  Canvas small = MakeCanvas(8, 8, Y);
  e.StretchDraw(small.dc.get(), 0, 0, 8, 8, 0, 0, e.m_cx, e.m_cy);
  // A header that announces a record of a gigabyte (found by fuzzing) is
  // read by what its records really hold.
  const Bytes hugeRecord = ReadFixture("huge_record.wmf");
  CBmp h;
  h.Load(nullptr, hugeRecord.data(), int(hugeRecord.size()), 0);
  // A placeable buffer that converts to nothing leaves the size 0 by 0.
  const Bytes zero = ReadFixture("zero_inch.wmf");
  CBmp z;
  EXPECT_EQ(z.Load(nullptr, zero.data(), int(zero.size()), 0), 0);
  EXPECT_EQ(z.m_cx, 0);
}

TEST_F(PictureLoadTest, BuffersDecodeThroughTheImageLibrary) {
  const Bytes opaque = ReadFixture("opaque.png"), alpha = ReadFixture("alpha.png"), masked = ReadFixture("masked.png"),
              jpeg = ReadFixture("opaque.jpg");
  CBmp plain;
  ASSERT_TRUE(plain.Load(nullptr, opaque.data(), int(opaque.size()), 1));
  EXPECT_FALSE(plain.IsGdiPlusImage());
  EXPECT_EQ(plain.IsTransparent(), 0);
  EXPECT_EQ(plain.m_pDC->GetPixel(0, 0), R);
  EXPECT_EQ(plain.m_pDC->GetPixel(5, 3), B);
  // Per-pixel alpha only while the blending entry exists.
  CBmp blended;
  ASSERT_TRUE(blended.Load(nullptr, alpha.data(), int(alpha.size()), 1));
  EXPECT_EQ(blended.m_bAlpha, 1);
  Canvas c = MakeCanvas(6, 4, Y);
  blended.Draw(c.dc.get(), 0, 0);
  EXPECT_EQ(c.At(0, 0), R);
  EXPECT_TRUE(Near(c.At(4, 0), RGB(127, 127, 128), 2)) << std::hex << c.At(4, 0);
  EXPECT_EQ(c.At(5, 0), Y);
  g_pfnAlphaBlend = nullptr;
  CBmp flat;
  ASSERT_TRUE(flat.Load(nullptr, alpha.data(), int(alpha.size()), 1));
  EXPECT_EQ(flat.m_bAlpha, 0);
  // A transparent palette colour comes back as picture and mask.
  CBmp mask;
  ASSERT_TRUE(mask.Load(nullptr, masked.data(), int(masked.size()), 1));
  EXPECT_EQ(mask.m_bMasked, 1);
  EXPECT_EQ(mask.m_cx, 6);
  EXPECT_EQ(mask.m_hBitmap->Width(), 12);
  Canvas m = MakeCanvas(6, 4, Y);
  mask.Draw(m.dc.get(), 0, 0);
  EXPECT_EQ(m.At(0, 0), R);
  EXPECT_EQ(m.At(5, 3), Y);
  CBmp photo;
  ASSERT_TRUE(photo.Load(nullptr, jpeg.data(), int(jpeg.size()), 1));
  EXPECT_FALSE(photo.IsGdiPlusImage());
  EXPECT_TRUE(Near(photo.m_pDC->GetPixel(0, 0), R, 24));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PictureLoadTest, BmpGifAndTiffThroughTheImageLibrary) {
  // The GIF's right half is its transparent colour: picture and mask.
  CBmp gif;
  ASSERT_TRUE(gif.Load(PictureFixture("masked.gif").c_str(), nullptr, 0, 1));
  EXPECT_EQ(gif.m_bMasked, 1);
  EXPECT_EQ(gif.m_cx, 6);
  EXPECT_EQ(gif.m_hBitmap->Width(), 12);
  Canvas c = MakeCanvas(6, 4, Y);
  gif.Draw(c.dc.get(), 0, 0);
  EXPECT_EQ(c.At(0, 0), R);
  EXPECT_EQ(c.At(5, 3), Y);
  CBmp tiff;
  ASSERT_TRUE(tiff.Load(PictureFixture("opaque.tif").c_str(), nullptr, 0, 1));
  EXPECT_EQ(tiff.m_pDC->GetPixel(0, 0), R);
  EXPECT_EQ(tiff.m_pDC->GetPixel(5, 3), B);
  const Bytes bmp = ReadFixture("opaque.bmp");
  CBmp fromBuffer;
  ASSERT_TRUE(fromBuffer.Load(nullptr, bmp.data(), int(bmp.size()), 1));
  EXPECT_EQ(fromBuffer.m_bMasked, 0);
  EXPECT_EQ(fromBuffer.m_pDC->GetPixel(0, 0), R);
  EXPECT_EQ(fromBuffer.m_pDC->GetPixel(5, 3), B);
  // A name that lies: the content decides.
  CBmp named;
  ASSERT_TRUE(named.Load(Write("really_a_bmp.gif", bmp).c_str(), nullptr, 0, 1));
  EXPECT_EQ(named.m_pDC->GetPixel(5, 3), B);
  EXPECT_TRUE(Messages().empty());
  // Truncated and empty files of the library's formats fail with the message.
  const Bytes gifBytes = ReadFixture("masked.gif");
  for (const auto& [name, bytes] : {std::pair{"cut.gif", Bytes(gifBytes.begin(), gifBytes.begin() + 20)},
                                    std::pair{"empty.bmp", Bytes{}}, std::pair{"empty.tif", Bytes{}}}) {
    host_.ClearMessageBoxes();
    const WString path = Write(name, bytes);
    CBmp bad;
    EXPECT_EQ(bad.Load(path.c_str(), nullptr, 0, 1), 0) << name;
    EXPECT_EQ(Messages(), std::vector<WString>{WString(u"Unable to load image file ") + path}) << name;
  }
  // The library writes no PNG: a GIF source cannot become a PNG file.
  EXPECT_EQ(ConvertImageFile(PictureFixture("masked.gif").c_str(), Write("x.png", {}).c_str(), 6, 4, 0), 0);
}

TEST_F(PictureLoadTest, ImageLibraryFailureShowsTheMessageWhenAsked) {
  const Bytes junk(64, 0x11);
  CBmp quiet, loud;
  EXPECT_EQ(quiet.Load(u"x.tif", junk.data(), int(junk.size()), 0), 0);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(loud.Load(u"x.tif", junk.data(), int(junk.size()), 1), 0);
  EXPECT_EQ(Messages(), std::vector<WString>{WString(u"Unable to load image file x.tif")});
  EXPECT_EQ(loud.m_pDC, nullptr);
}

TEST_F(PictureLoadTest, BmpFilesThroughTheOwnReader) {
  // 3 x 2 at 24 bits: bottom row blue, top row red.
  Bytes rows;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const COLORREF c = y == 0 ? B : R;
      rows.push_back(GetBValue(c)), rows.push_back(GetGValue(c)), rows.push_back(GetRValue(c));
    }
    rows.insert(rows.end(), 3, 0);  // padding to 12 bytes
  }
  struct Case {
    const char* name;
    DWORD sizeImage;
  };
  // The header's image size is not trusted to be large enough.
  for (const Case& k : {Case{"a.bmp", 0}, Case{"b.bmp", 24}, Case{"c.bmp", 5}}) {
    SCOPED_TRACE(k.name);
    CBmp picture;
    ASSERT_TRUE(picture.LoadBitmapFile(Write(k.name, MakeBmpFile(3, 2, 24, {}, rows, k.sizeImage, 0)).c_str()));
    EXPECT_EQ(picture.m_cx, 3);
    EXPECT_EQ(picture.m_pDC->GetPixel(2, 0), R);
    EXPECT_EQ(picture.m_pDC->GetPixel(0, 1), B);
  }
  // Pillow's file, and an 8-bit file with 16 colours used: the remaining
  // entries come from the (empty) system palette.
  CBmp pillow;
  ASSERT_TRUE(pillow.LoadBitmapFile(PictureFixture("opaque.bmp").c_str()));
  EXPECT_EQ(pillow.m_pDC->GetPixel(0, 0), R);
  EXPECT_EQ(pillow.m_pDC->GetPixel(5, 3), B);
  std::vector<RGBQUAD> sixteen(16, RGBQUAD{0, 255, 0, 0});
  CBmp eight;
  ASSERT_TRUE(eight.LoadBitmapFile(Write("e.bmp", MakeBmpFile(4, 1, 8, sixteen, Bytes{0, 1, 15, 200}, 0, 16)).c_str()));
  EXPECT_EQ(eight.m_pDC->GetPixel(2, 0), RGB(0, 255, 0));
  EXPECT_EQ(eight.m_pDC->GetPixel(3, 0), RGB(0, 0, 0));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PictureLoadTest, BadBmpFilesFail) {
  Bytes rows(8, 0);
  const Bytes good = MakeBmpFile(2, 2, 24, {}, rows, 0, 0);
  const Bytes truncated(good.begin(), good.end() - 3);
  const Bytes header(good.begin(), good.begin() + 30);
  CBmp missing;
  EXPECT_EQ(missing.LoadBitmapFile(u"/nowhere/none.bmp"), 0);
  EXPECT_EQ(Messages(), std::vector<WString>{WString(u"/nowhere/none.bmp could not be found!")});
  host_.ClearMessageBoxes();
  for (const auto& [name, bytes] :
       {std::pair{"t.bmp", truncated}, std::pair{"h.bmp", header}, std::pair{"z.bmp", Bytes{}}}) {
    CBmp picture;
    EXPECT_EQ(picture.LoadBitmapFile(Write(name, bytes).c_str()), 0) << name;
    EXPECT_EQ(picture.m_pDC, nullptr);
  }
  // A header that declares more pixels than the file holds is refused before
  // anything is allocated for them (62 bytes declaring 30000 x 30000 at 24
  // bits), and so is one past the pixel limit; RLE data declare their size
  // only within that limit.
  Bytes huge = MakeBmpFile(30000, 30000, 24, {}, Bytes(8, 0), 0, 0);
  Bytes tooMany = MakeBmpFile(32767, 32767, 8, std::vector<RGBQUAD>(2), Bytes{0, 1}, 2, 2);
  const DWORD rle8 = BI_RLE8;
  std::memcpy(tooMany.data() + 14 + offsetof(BITMAPINFOHEADER, biCompression), &rle8, 4);
  for (const auto& [name, bytes] : {std::pair{"huge.bmp", huge}, std::pair{"many.bmp", tooMany}}) {
    CBmp picture;
    EXPECT_EQ(picture.LoadBitmapFile(Write(name, bytes).c_str()), 0) << name;
    EXPECT_EQ(picture.Load(nullptr, bytes.data(), int(bytes.size()), 0), 0) << name;
  }
  EXPECT_TRUE(Messages().empty());
}

// RLE data: runs, absolute runs, end of line, delta and end of bitmap, data
// that stop early or run past the rows; nothing is written outside the
// picture and skipped pixels take entry 0.
TEST_F(PictureLoadTest, RleBmpFilesThroughTheOwnReader) {
  std::vector<RGBQUAD> table(256, RGBQUAD{0, 0, 0, 0});
  table[1] = RGBQUAD{0, 0, 255, 0};    // red
  table[2] = RGBQUAD{255, 0, 0, 0};    // blue
  table[3] = RGBQUAD{0, 255, 255, 0};  // yellow
  auto rle = [&](DWORD compression, int bits, int w, int h, const Bytes& data) {
    Bytes b = MakeBmpFile(w, h, bits, std::vector<RGBQUAD>(table.begin(), table.begin() + (1 << bits)), data,
                          DWORD(data.size()), 0);
    std::memcpy(b.data() + 14 + offsetof(BITMAPINFOHEADER, biCompression), &compression, 4);
    return b;
  };
  const COLORREF K = RGB(0, 0, 0);
  struct Case {
    const char* name;
    Bytes file;
    std::vector<COLORREF> top, bottom;  // 4 x 2 pictures
  } cases[] = {
      {"rle8", rle(BI_RLE8, 8, 4, 2, {2, 1, 0, 3, 2, 3, 0, 0, 0, 0, 1, 0, 1, 2, 0, 1}), {K, B, K, K}, {R, R, B, Y}},
      {"rle8 delta", rle(BI_RLE8, 8, 4, 2, {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}), {K, K, K, B}, {R, K, K, K}},
      {"rle8 past the row", rle(BI_RLE8, 8, 4, 2, {9, 1, 0, 0, 4, 2, 7, 3}), {B, B, B, B}, {R, R, R, R}},
      {"rle8 cut short", rle(BI_RLE8, 8, 4, 2, {4, 1, 0, 0, 0, 5, 3, 2}), {Y, B, K, K}, {R, R, R, R}},
      {"rle4", rle(BI_RLE4, 4, 4, 2, {4, 0x12, 0, 0, 0, 3, 0x32, 0x10, 0, 1}), {Y, B, R, K}, {R, B, R, B}},
      {"rle4 delta", rle(BI_RLE4, 4, 4, 2, {0, 2, 2, 1, 1, 0x30, 0, 1}), {K, K, Y, K}, {K, K, K, K}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int route = 0; route < 3; ++route) {
      CBmp picture;
      const int loaded = route == 0   ? picture.LoadBitmapFile(Write("rle.bmp", c.file).c_str())
                         : route == 1 ? picture.Load(Write("rle.bmp", c.file).c_str(), nullptr, 0, 1)
                                      : picture.Load(nullptr, c.file.data(), int(c.file.size()), 1);
      ASSERT_TRUE(loaded);
      ASSERT_EQ(picture.m_cx, 4);
      ASSERT_EQ(picture.m_cy, 2);
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(picture.m_pDC->GetPixel(x, 0), c.top[size_t(x)]) << route << " top " << x;
        EXPECT_EQ(picture.m_pDC->GetPixel(x, 1), c.bottom[size_t(x)]) << route << " bottom " << x;
      }
    }
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PictureLoadTest, ResourcesByIdAndName) {
  // A packed DIB: 1 x 1 at 24 bits, green.
  Bytes dib;
  Put(dib, BITMAPINFOHEADER{40, 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0});
  dib.insert(dib.end(), {0, 255, 0, 0});
  RegisterPictureResource(PictureResourceType::Bitmap, 7, nullptr, dib.data(), dib.size());
  const Bytes emf = ReadFixture("rect.emf");
  RegisterPictureResource(PictureResourceType::RawData, 8, nullptr, emf.data(), emf.size());
  CBmp bitmap, raw, missing, quiet;
  ASSERT_TRUE(bitmap.LoadBitmapResource(7));
  EXPECT_EQ(bitmap.m_pDC->GetPixel(0, 0), RGB(0, 255, 0));
  ASSERT_TRUE(raw.LoadImageResource(8, 1));
  EXPECT_TRUE(raw.m_hMetafile);
  EXPECT_EQ(quiet.LoadImageResource(123, 0), 0);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(missing.LoadBitmapResource(123), 0);
  EXPECT_EQ(missing.m_pDC, nullptr);
  EXPECT_EQ(missing.ReadBitmapResource(0, u"LOGO"), 0);
  EXPECT_EQ(Messages(), (std::vector<WString>{WString(u"Resource 123 could not be found!"),
                                              WString(u"Resource LOGO could not be found!")}));
}

}  // namespace

namespace {

// Runs a shell command (ImageMagick, Python); true when it succeeded.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// A decompression bomb: a 1-bit grey PNG of side x side, all white, written
// by Python's zlib (a few hundred KB that would inflate to side^2 / 8 bytes).
bool WriteBomb(const std::string& path, int side) {
  const std::string script =
      "import struct,sys,zlib\n"
      "n=int(sys.argv[2]);row=b'\\0'+b'\\xff'*((n+7)//8);z=zlib.compressobj(9);d=b''.join(z.compress(row) for _ in "
      "range(n))+z.flush()\n"
      "c=lambda t,b:struct.pack('>I',len(b))+t+b+struct.pack('>I',zlib.crc32(t+b))\n"
      "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack('>IIBBBBB',n,n,1,0,0,0,0))+"
      "c(b'IDAT',d)+c(b'IEND',b''))\n";
  const std::string file = path + ".py";
  std::ofstream(file) << script;
  return Shell("python3 '" + file + "' '" + path + "' " + std::to_string(side));
}

}  // namespace

TEST_F(PictureLoadTest, PicturesBeyondTheSizeLimitAreRefusedAsBadBitmapSize) {
  const std::string bomb = (dir_ / "bomb.png").string();
  ASSERT_TRUE(WriteBomb(bomb, 30000));
  ASSERT_TRUE(Shell("cp '" + bomb + "' '" + (dir_ / "bomb.img").string() + "'"));
  // By its PNG name (the ARGB image) and by another (the image library).
  for (const char* name : {"bomb.png", "bomb.img"}) {
    host_.ClearMessageBoxes();
    const WString path = WString::FromUtf8((dir_ / name).string());
    CBmp picture;
    EXPECT_EQ(picture.Load(path.c_str(), nullptr, 0, 1), 0) << name;
    EXPECT_EQ(picture.m_cx, 0) << name;
    EXPECT_EQ(Messages(), std::vector<WString>{WString(u"Unable to load image file ") + path + u"\nBad Bitmap Size"})
        << name;
    // Asked not to, it says nothing.
    host_.ClearMessageBoxes();
    EXPECT_EQ(picture.Load(path.c_str(), nullptr, 0, 0), 0) << name;
    EXPECT_TRUE(Messages().empty()) << name;
  }
  // A PNG file that cannot be read still says nothing on the PNG path.
  const WString cut = Write("cut.png", ReadFixture("truncated.png"));
  CBmp truncated;
  EXPECT_EQ(truncated.Load(cut.c_str(), nullptr, 0, 1), 0);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PictureLoadTest, ARefusedPictureIsNamedByItsFileSystemPath) {
  const Bytes junk(64, 0x11);
  Write("x.tif", junk);
  std::filesystem::create_directories(dir_ / "sub");
  const std::string folder = dir_.string();
  // Windows separators after a folder written the system's way.
  const WString mixed = WString::FromUtf8(folder) + u"\\sub\\..\\x.tif";
  CBmp picture;
  EXPECT_EQ(picture.Load(mixed.c_str(), nullptr, 0, 1), 0);
  ASSERT_EQ(Messages().size(), 1u);
  const WString text = Messages()[0];
  EXPECT_EQ(text.Find(u'\\'), -1) << text.ToUtf8();
  EXPECT_EQ(text, WString(u"Unable to load image file ") + WString::FromUtf8(folder) + u"/sub/../x.tif");
}

TEST_F(PictureLoadTest, PngFilesDecodeFittedToTheSizeShown) {
  // Four quadrants of 40 x 30 pixels, one of them half transparent, made by
  // ImageMagick plain and interlaced; fitted into 2 x 2 each quadrant is one
  // pixel of its colour, into 4 x 3 four pixels each.
  const std::string plain = (dir_ / "quads.png").string(), laced = (dir_ / "laced.png").string();
  const std::string quads =
      "-size 40x30 xc:red -size 40x30 xc:'rgba(0,0,255,0.5)' +append \\( -size 40x30 xc:lime -size 40x30 xc:white "
      "+append \\) -append";
  ASSERT_TRUE(Shell("convert " + quads + " -define png:color-type=6 '" + plain + "'"));
  ASSERT_TRUE(Shell("convert " + quads + " -define png:color-type=6 -interlace PNG '" + laced + "'"));
  struct Case {
    int fitW, fitH, w, h;
  };
  for (const std::string& file : {plain, laced})
    for (const Case& c : {Case{2, 2, 2, 2}, Case{4, 3, 4, 3}, Case{0, 0, 80, 60}, Case{200, 200, 80, 60}}) {
      ArgbDecode how;
      how.fitWidth = c.fitW;
      how.fitHeight = c.fitH;
      const std::shared_ptr<ArgbImage> image = ArgbImage::LoadFile(file, &how);
      ASSERT_TRUE(image) << file;
      ASSERT_EQ(image->Width(), c.w) << file << " " << c.fitW;
      ASSERT_EQ(image->Height(), c.h) << file << " " << c.fitW;
      EXPECT_FALSE(image->IsOpaque());
      const int mx = c.w / 2;
      EXPECT_EQ(image->Row(0)[0], 0xFFFF0000u) << file << " " << c.fitW;
      EXPECT_NEAR(int(image->Row(0)[c.w - 1] >> 24), 128, 1) << file << " " << c.fitW;
      EXPECT_EQ(image->Row(0)[c.w - 1] & 0xFFFFFFu, 0x0000FFu) << file << " " << c.fitW;
      EXPECT_EQ(image->Row(c.h - 1)[0], 0xFF00FF00u) << file << " " << c.fitW;
      EXPECT_EQ(image->Row(c.h - 1)[c.w - 1], 0xFFFFFFFFu) << file << " " << c.fitW;
      EXPECT_EQ(image->Row(0)[mx - 1], 0xFFFF0000u) << file << " " << c.fitW;
      EXPECT_EQ(image->Row(c.h - 1)[mx], 0xFFFFFFFFu) << file << " " << c.fitW;
    }
  // A budget smaller than the picture refuses it and keeps what it had; a
  // larger one gives the picture's own pixels.
  uint64_t budget = 80 * 60 - 1;
  ArgbDecode how;
  how.fitWidth = 2;
  how.fitHeight = 2;
  how.pixelBudget = &budget;
  EXPECT_FALSE(ArgbImage::LoadFile(plain, &how));
  EXPECT_EQ(how.refusal, ArgbDecode::Refusal::OverBudget);
  EXPECT_EQ(budget, 80u * 60 - 1);
  budget = 80 * 60 + 5;
  EXPECT_TRUE(ArgbImage::LoadFile(plain, &how));
  EXPECT_EQ(how.refusal, ArgbDecode::Refusal::None);
  EXPECT_EQ(budget, 5u);
}
