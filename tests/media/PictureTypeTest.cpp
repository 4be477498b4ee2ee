/*
 * Puts small pictures of each kind (plain, masked, alpha, metafile, loaded image) through drawing,
 * copying and the clipboard, then checks exact pixels, flags and cache pointers. MakeMasked gets
 * its picture through FillPicture and SetMasked, while MakeAlpha writes the picture's fields
 * directly and so has to keep them consistent itself. Results are read back from canvases, from
 * the picture's own DC, or from host_, which records beeps and clipboard data.
 */
#include <cstring>

#include "PictureTestUtil.h"

namespace {

// A masked picture 2 x 1: picture half {R, black}, mask half {black, white}
// (the second pixel transparent).
void MakeMasked(CBmp& picture) {
  FillPicture(picture, 4, 1, {R, K, K, W});
  // Must follow the fill: it halves m_cx from 4 to 2, while the bitmap stays 4 pixels wide to hold
  // both halves.
  picture.SetMasked(1);
}

// An alpha picture 2 x 1: opaque red, then half-transparent blue
// (premultiplied).
void MakeAlpha(CBmp& picture) {
  // Releases what the picture held before the fields below are overwritten.
  picture.Free(0);
  BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  std::shared_ptr<Bitmap> dib = Bitmap::CreateDIBSection(h, &bits);
  auto* px = static_cast<uint32_t*>(bits);
  px[0] = 0xFFFF0000u;
  // Alpha 0x80 is 128, and full blue premultiplied by it is 255 * 128 / 255 = 128, hence 0x80 in
  // the blue byte as well.
  px[1] = 0x80000080u;
  picture.m_pDC = DC::CreateMemory();
  // The bitmap displaced by the selection is kept beside the new one, as the picture's other
  // fields expect.
  picture.m_hOldBitmap = picture.m_pDC->SelectBitmap(dib);
  picture.m_hBitmap = dib;
  picture.m_cx = 2;
  picture.m_cy = 1;
  picture.m_bAlpha = 1;
}

TEST_F(PictureTest, CreateFillsAndClampsSizes) {
  CBmp picture;
  // Negative sizes are clamped to 0 and still count as success.
  ASSERT_TRUE(picture.Create(-5, -1));
  EXPECT_EQ(picture.m_cx, 0);
  EXPECT_EQ(picture.m_cy, 0);
  ASSERT_TRUE(picture.Create(3, 2));
  EXPECT_EQ(picture.m_pDC->GetPixel(2, 1), K);
  Canvas other = MakeCanvas(1, 1);
  // Unlike Create, which leaves black pixels, this route leaves white ones.
  ASSERT_TRUE(picture.CreateCompatible(other.dc.get(), 3, 2));
  EXPECT_EQ(picture.m_pDC->GetPixel(2, 1), W);
  EXPECT_EQ(picture.m_crKey, 0x00FF00FFu);
}

TEST_F(PictureTest, FreeKeepsSizeAndFlagsOnlyWhenAsked) {
  CBmp picture;
  MakeMasked(picture);
  picture.m_crKey = RGB(1, 2, 3);
  // With 1, only the drawing objects go; size, mask flag and key colour survive until the Free(0)
  // below resets them.
  picture.Free(1);
  EXPECT_EQ(picture.m_pDC, nullptr);
  EXPECT_EQ(picture.m_cx, 2);
  EXPECT_EQ(picture.m_bMasked, 1);
  EXPECT_EQ(picture.m_crKey, RGB(1, 2, 3));
  picture.Free(0);
  EXPECT_EQ(picture.m_cx, 0);
  EXPECT_EQ(picture.m_bMasked, 0);
  EXPECT_EQ(picture.m_crKey, 0x00FF00FFu);
  Canvas c = MakeCanvas(2, 1, Y);
  // An empty picture and a null target are both ignored silently: no pixel changes and no beep is
  // recorded.
  picture.Draw(c.dc.get(), 0, 0);
  picture.Draw(nullptr, 0, 0);
  EXPECT_EQ(c.At(0, 0), Y);
  EXPECT_TRUE(host_.Beeps().empty());
}

TEST_F(PictureTest, PlainDrawPartAndStretch) {
  CBmp picture;
  FillPicture(picture, 2, 2, {R, G, B, W});
  Canvas c = MakeCanvas(4, 4, K);
  picture.Draw(c.dc.get(), 1, 1);
  EXPECT_EQ(c.At(1, 1), R);
  EXPECT_EQ(c.At(2, 2), W);
  // The last two arguments are the source offset, so source pixel (1, 0), which is G, lands at (0,
  // 0).
  picture.DrawPart(c.dc.get(), 0, 0, 1, 1, 1, 0);
  EXPECT_EQ(c.At(0, 0), G);
  Canvas s = MakeCanvas(4, 4, K);
  // Each source pixel grows to a 2 x 2 block, so the four corners show the four source colours.
  picture.StretchDraw(s.dc.get(), 0, 0, 4, 4, 0, 0, 2, 2);
  EXPECT_EQ(s.At(0, 0), R);
  EXPECT_EQ(s.At(3, 0), G);
  EXPECT_EQ(s.At(0, 3), B);
  EXPECT_EQ(s.At(3, 3), W);
}

TEST_F(PictureTest, MaskedDrawKeepsTheDestinationWhereTransparent) {
  CBmp picture;
  MakeMasked(picture);
  EXPECT_EQ(picture.m_cx, 2);
  Canvas c = MakeCanvas(2, 1, Y);
  picture.Draw(c.dc.get(), 0, 0);
  EXPECT_EQ(c.At(0, 0), R);
  EXPECT_EQ(c.At(1, 0), Y);
  Canvas s = MakeCanvas(4, 2, Y);
  // The source width is 2, not 4: callers count only the picture half, and the mask half is
  // stretched along with it.
  picture.StretchDraw(s.dc.get(), 0, 0, 4, 2, 0, 0, 2, 1);
  EXPECT_EQ(s.At(0, 1), R);
  EXPECT_EQ(s.At(3, 1), Y);
  Canvas p = MakeCanvas(1, 1, Y);
  // Source x = 1 is the transparent pixel, so the destination keeps Y.
  picture.DrawPart(p.dc.get(), 0, 0, 1, 1, 1, 0);
  EXPECT_EQ(p.At(0, 0), Y);
}

TEST_F(PictureTest, AlphaDrawBlendsAndItsCopyDrawsOpaque) {
  CBmp picture;
  MakeAlpha(picture);
  Canvas c = MakeCanvas(2, 1, W);
  picture.Draw(c.dc.get(), 0, 0);
  EXPECT_EQ(c.At(0, 0), R);
  // Over white, alpha 128 leaves 255 * 127 / 255 = 127 of each channel; blue adds its stored 128
  // and reaches 255. The tolerance of 2 allows for rounding.
  EXPECT_TRUE(Near(c.At(1, 0), RGB(127, 127, 255), 2)) << std::hex << c.At(1, 0);
  CBmp copy;
  copy.Copy(picture);
  EXPECT_EQ(copy.m_bAlpha, 0);
  Canvas o = MakeCanvas(2, 1, W);
  copy.Draw(o.dc.get(), 0, 0);
  // The copy has lost its alpha flag, so the premultiplied blue of 128 is drawn as stored, without
  // any white showing through.
  EXPECT_EQ(o.At(1, 0), RGB(0, 0, 128));
  // Without the blending entry the draw fails with the warning beep.
  g_pfnAlphaBlend = nullptr;
  picture.Draw(c.dc.get(), 0, 0);
  EXPECT_EQ(host_.Beeps(), std::vector<UINT>{MB_ICONWARNING});
}

TEST_F(PictureTest, CopyOfAMaskedPictureStaysMasked) {
  CBmp picture, copy;
  MakeMasked(picture);
  copy.Copy(picture);
  EXPECT_EQ(copy.m_bMasked, 1);
  EXPECT_EQ(copy.m_cx, 2);
  // The bitmap is twice m_cx because the copy carries the mask half too.
  EXPECT_EQ(copy.m_hBitmap->Width(), 4);
  Canvas c = MakeCanvas(2, 1, Y);
  copy.Draw(c.dc.get(), 0, 0);
  EXPECT_EQ(c.At(0, 0), R);
  EXPECT_EQ(c.At(1, 0), Y);
}

TEST_F(PictureTest, SetMaskedHalvesAndDoublesTheWidth) {
  CBmp picture;
  ASSERT_TRUE(picture.Create(101, 1));
  // The odd width shows the rounding: 101 / 2 gives 50, masking again changes nothing, and
  // unmasking gives 50 * 2 = 100, not 101.
  picture.SetMasked(1);
  EXPECT_EQ(picture.m_cx, 50);
  picture.SetMasked(1);
  EXPECT_EQ(picture.m_cx, 50);
  picture.SetMasked(0);
  EXPECT_EQ(picture.m_cx, 100);
  EXPECT_EQ(picture.m_bMasked, 0);
}

TEST_F(PictureTest, IsTransparentByKind) {
  CBmp plain, masked, alpha, metafile, image;
  FillPicture(plain, 1, 1, {R});
  MakeMasked(masked);
  MakeAlpha(alpha);
  ASSERT_TRUE(metafile.Load(PictureFixture("rect.emf").c_str(), nullptr, 0, 0));
  ASSERT_TRUE(image.Load(PictureFixture("opaque.png").c_str(), nullptr, 0, 0));
  EXPECT_EQ(plain.IsTransparent(), 0);
  EXPECT_EQ(masked.IsTransparent(), 1);
  EXPECT_EQ(alpha.IsTransparent(), 1);
  EXPECT_EQ(metafile.IsTransparent(), 1);
  // A loaded image is reported as transparent even when it comes from opaque.png.
  EXPECT_EQ(image.IsTransparent(), 1);
  EXPECT_EQ(image.IsGdiPlusImage(), 1);
  // A metafile ignores the request to become masked.
  metafile.SetMasked(1);
  EXPECT_EQ(metafile.m_bMasked, 0);
}

TEST_F(PictureTest, ImageCacheIsMadeOnceForEveryDC) {
  CBmp image;
  ASSERT_TRUE(image.Load(PictureFixture("opaque.png").c_str(), nullptr, 0, 0));
  Canvas a = MakeCanvas(6, 4), b = MakeCanvas(6, 4);
  image.Draw(a.dc.get(), 0, 0);
  const CachedBitmap* first = image.m_pImageCache.get();
  ASSERT_NE(first, nullptr);
  image.Draw(a.dc.get(), 0, 0);
  EXPECT_EQ(image.m_pImageCache.get(), first);
  image.Draw(b.dc.get(), 0, 0);
  EXPECT_EQ(image.m_pImageCache.get(), first);
  EXPECT_EQ(b.At(0, 0), R);
  EXPECT_EQ(b.At(5, 3), B);
  // The render cache follows the destination size and the source part.
  image.StretchDraw(a.dc.get(), 0, 0, 6, 4, 0, 0, 6, 4);
  const CachedBitmap* render = image.m_pRenderCache.get();
  image.StretchDraw(a.dc.get(), 0, 0, 6, 4, 0, 0, 6, 4);
  EXPECT_EQ(image.m_pRenderCache.get(), render);
  // Same source part, smaller destination: the render width moves from 6 to 3.
  image.StretchDraw(a.dc.get(), 0, 0, 3, 2, 0, 0, 6, 4);
  EXPECT_EQ(image.m_cxRender, 3);
}

TEST_F(PictureTest, CopyToClipboardPutsAPngOfThePicture) {
  CBmp masked;
  MakeMasked(masked);
  ASSERT_EQ(masked.CopyToClipboard(0, 0, 0, 0), 1);
  std::string png;
  ASSERT_TRUE(host_.GetClipboard("image/png", &png));
  std::shared_ptr<ArgbImage> image = ArgbImage::Decode(png.data(), png.size());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Width(), 2);
  // ArgbImage rows hold alpha in the top byte and red next, unlike the RGB() values used for
  // canvas pixels.
  EXPECT_EQ(image->Row(0)[0], 0xFFFF0000u);
  EXPECT_EQ(image->Row(0)[1], 0xFF000000u);  // transparent pixels black
  // A metafile goes as a bitmap of the whole picture, whatever the rectangle.
  CBmp metafile;
  ASSERT_TRUE(metafile.Load(PictureFixture("rect.emf").c_str(), nullptr, 0, 0));
  ASSERT_EQ(metafile.CopyToClipboard(1, 1, 2, 2), 1);
  ASSERT_TRUE(host_.GetClipboard("image/png", &png));
  image = ArgbImage::Decode(png.data(), png.size());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Width(), metafile.m_cx);
  std::string emf;
  EXPECT_TRUE(host_.GetClipboard("image/emf", &emf));
  // Pasting it back gives a raster picture of the same pixels.
  CBmp pasted;
  // The clipboard holds both image/png and image/emf at this point, and the paste has to choose
  // the raster one for m_pDC to be readable.
  ASSERT_EQ(pasted.PasteFromClipboard(), 1);
  EXPECT_EQ(pasted.m_cx, metafile.m_cx);
  EXPECT_EQ(pasted.m_pDC->GetPixel(20, 15), B);
}

}  // namespace
