// Pictures inside the text (decoded and scaled into their place) and line
// spacing "at least" and "exactly", checked on a control in the headless host.
#include <cstring>

#include "TerTestSupport.h"
#include "platform/gfx/ArgbImage.h"
#include "platform/richtext/TerControl.h"

namespace tertest {
namespace {

RECT PictureCharAt(HWND control, int para, int col) {
  RECT r{};
  EXPECT_TRUE(TerControl::Find(control)->Layout().CharRect(TextPos{para, col}, &r)) << para << ":" << col;
  return r;
}

RECT ObjectAt(HWND control, int index) {
  RECT r{};
  EXPECT_TRUE(TerControl::Find(control)->Layout().ObjectRect(index, &r)) << index;
  return r;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A PNG of one colour.
std::string Png(int w, int h, uint32_t argb) {
  auto image = ArgbImage::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->Row(y)[x] = argb;
  return image->EncodePng();
}

// A packed 24-bit DIB of one colour.
std::string Dib(int w, int h, COLORREF c) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  std::string out(reinterpret_cast<const char*>(&header), sizeof(header));
  const size_t row = (size_t(w) * 3 + 3) / 4 * 4;
  for (int y = 0; y < h; ++y) {
    std::string line(row, '\0');
    for (int x = 0; x < w; ++x) {
      line[size_t(x) * 3] = char(GetBValue(c));
      line[size_t(x) * 3 + 1] = char(GetGValue(c));
      line[size_t(x) * 3 + 2] = char(GetRValue(c));
    }
    out += line;
  }
  return out;
}

TEST_F(TerTest, PicturesAreDecodedAndScaledIntoTheirPlace) {
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  const std::string rtf = "{\\rtf1\\fs24 A{\\pict\\pngblip\\picw4\\pich4\\picwgoal600\\pichgoal450 " +
                          Hex(Png(4, 4, 0xFFFF0000)) + "}B\\par{\\pict\\dibitmap0\\picw3\\pich3 " +
                          Hex(Dib(3, 3, blue)) + "}\\par{\\pict\\pngblip " + Hex(Png(20, 12, 0xFFFF0000)) +
                          "}\\par{\\pict\\pngblip\\picwgoal300\\pichgoal300 0123456789abcdef}\\par}";
  HWND c = Make(rtf, 300, 240);
  auto shot = Shot(c);

  struct Case {
    int index;
    int width, height;
    COLORREF inside;
    const char* what;
  };
  const Case cases[] = {
      {0, 40, 30, red, "PNG stretched to its wanted size (twips / 15)"},
      {1, 3, 3, blue, "bottom-up DIB at its own size"},
      {2, 20, 12, red, "PNG without any size: its own"},
  };
  for (const Case& k : cases) {
    const RECT r = ObjectAt(c, k.index);
    EXPECT_EQ(r.right - r.left, k.width) << k.what;
    EXPECT_EQ(r.bottom - r.top, k.height) << k.what;
    EXPECT_EQ(CountColor(*shot, r, k.inside), k.width * k.height) << k.what;
  }
  // The text flows on after the picture.
  EXPECT_GE(PictureCharAt(c, 0, 2).left, ObjectAt(c, 0).right);
  // Bytes that do not decode: the picture's frame on the background.
  const RECT bad = ObjectAt(c, 3);
  EXPECT_EQ(At(*shot, bad.left, bad.top + 5), RGB(128, 128, 128));
  EXPECT_EQ(At(*shot, (bad.left + bad.right) / 2, (bad.top + bad.bottom) / 2), RGB(255, 255, 255));
}

TEST_F(TerTest, HostilePicturesShowTheirFramesAndNothingBreaks) {
  std::string huge = Dib(2, 2, RGB(0, 0, 255));
  BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(huge.data());
  header->biWidth = 0x7FFFFFFF;  // rows far beyond the bytes there are
  std::string colours = Dib(2, 2, RGB(0, 0, 255));
  reinterpret_cast<BITMAPINFOHEADER*>(colours.data())->biBitCount = 8;
  reinterpret_cast<BITMAPINFOHEADER*>(colours.data())->biClrUsed = 0xFFFFFFFF;
  const std::string pictures[] = {
      "\\dibitmap0 " + Hex(huge),
      "\\dibitmap0 " + Hex(colours),
      "\\dibitmap0 " + Hex(std::string(39, 'x')),
      "\\pngblip " + Hex(Png(4, 4, 0xFF00FF00).substr(0, 30)),
      "\\emfblip " + Hex(std::string(200, '\x01')),
      "\\wmetafile8 " + Hex(std::string(64, '\xff')),
      "\\jpegblip ffd8ffe000104a464946",
  };
  for (const std::string& pict : pictures) {
    HWND c = Make("{\\rtf1 a{\\pict\\picwgoal300\\pichgoal300" + pict + "}b\\par}");
    ASSERT_TRUE(IsTerControl(c)) << pict.substr(0, 20);
    auto shot = Shot(c);
    const RECT r = ObjectAt(c, 0);
    EXPECT_EQ(At(*shot, r.left, r.top + 5), RGB(128, 128, 128)) << pict.substr(0, 20);
    CloseTer(c);
  }
}

TEST_F(TerTest, LineSpacingAtLeastAndExactly) {
  // Two paragraphs of 12-point text (16 pixels) under each spacing; the
  // distance between their tops is the line's height.
  auto pitch = [&](const std::string& spacing) {
    HWND c = Make("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\pard" + spacing + " first\\par second\\par}");
    const int d = PictureCharAt(c, 1, 0).top - PictureCharAt(c, 0, 0).top;
    CloseTer(c);
    return d;
  };
  const int natural = pitch("");
  ASSERT_GT(natural, 10);
  struct Case {
    const char* spacing;
    int want;  // -1: the natural height
  };
  const Case cases[] = {
      {"\\sl600", 40},                    // at least 40 pixels: more than the text needs
      {"\\sl60", -1},                     // at least 4 pixels: the text's own height wins
      {"\\sl-600", 40},                   // exactly 40
      {"\\sl-150", 10},                   // exactly 10: lines closer than the text's height
      {"\\sl480\\slmult1", 2 * natural},  // double spacing, as before
  };
  for (const Case& k : cases) {
    const int want = k.want < 0 ? natural : k.want;
    EXPECT_NEAR(pitch(k.spacing), want, 1) << k.spacing;
  }
  // The laid-out height follows: three exact lines of 30 pixels.
  HWND c = Make("{\\rtf1\\fs24\\pard\\sl-450 a\\par b\\par c}");
  EXPECT_EQ(TerGetTextHeight(c), 90);
  CloseTer(c);

  // Spacings at the limits on a paragraph of many lines, drawn selected:
  // the layout stays within its coordinates.
  std::string words;
  for (int i = 0; i < 400; ++i) words += "a ";
  for (const char* spacing : {"\\sl-2147483647", "\\sl2147483647", "\\sl2147483647\\slmult1\\fs3276"}) {
    HWND h = Make(std::string("{\\rtf1\\fs24\\pard") + spacing + " " + words + "\\par end}", 40, 100, 1);
    ASSERT_TRUE(IsTerControl(h)) << spacing;
    ui::Window::FromHandle(h)->SendMessage(EM_SETSEL, 0, -1);
    EXPECT_GT(TerGetTextHeight(h), 0) << spacing;
    EXPECT_LE(TerGetTextHeight(h), 2 << 20) << spacing;
    auto shot = Shot(h);
    ASSERT_TRUE(shot) << spacing;
    EXPECT_GT(CountColor(*shot, RECT{0, 0, 40 - 16, 100}, RGB(173, 214, 255)), 100) << spacing << ": the selection";
    CloseTer(h);
  }
}

}  // namespace
}  // namespace tertest
