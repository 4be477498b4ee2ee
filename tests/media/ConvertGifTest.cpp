// GIF export front ends, read back by Pillow. Built with the GIF module.
#if __has_include("media/imagelib/GifWriter.h")
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/ImageLibTestUtil.h"
#include "media/imagelib/GifRecords.h"
#include "media/imagelib/ImageLib.h"
#include "platform/gfx/Bitmap.h"

using namespace imagetest;

namespace {

// Creates the directory on first use; later calls find it and return the same path, so each test
// needs its own file names.
std::string Dir() {
  const std::string dir = ::testing::TempDir() + "/convert-gif";
  std::filesystem::create_directories(dir);
  return dir;
}

// RGBA of frame `frame` as Pillow decodes it.
Bytes PillowFrame(const std::string& path, int frame = 0) {
  // The frame number is part of the output name, so frames of one file do not overwrite each
  // other.
  const std::string out = path + "." + std::to_string(frame) + ".rgba";
  const std::string cmd = "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + path + "'); im.seek(" +
                          std::to_string(frame) + "); open('" + out + "', 'wb').write(im.convert('RGBA').tobytes())\"";
  // A failed command yields no bytes, which the callers' size checks then report as a failure.
  if (std::system(cmd.c_str()) != 0) return {};
  return ReadFile(out);
}

int PillowFrames(const std::string& path) {
  const std::string out = path + ".frames";
  const std::string cmd = "/usr/bin/python3 -c \"from PIL import Image; open('" + out +
                          "', 'w').write(str(Image.open('" + path + "').n_frames))\"";
  // -1 can't match an expected frame count, so a failed command fails the comparison.
  if (std::system(cmd.c_str()) != 0) return -1;
  const Bytes text = ReadFile(out);
  return std::atoi(std::string(text.begin(), text.end()).c_str());
}

// Colours all in the fixed palette: red, navy, white, black in quarters.
std::shared_ptr<Bitmap> Quarters(int w, int h, uint32_t shift = 0) {
  // Written as alpha, red, green, blue from the top byte down, the order ExpectPixels takes apart
  // again.
  const uint32_t colours[4] = {0xFFFF0000u, 0xFF000080u, 0xFFFFFFFFu, 0xFF000000u};
  auto b = Bitmap::CreateColor(w, h);
  // Halving gives 0 or 1 per axis, so the quarters number 0 to 3, left to right and then down. The
  // shift rotates the colours: with shift 1 the top-left quarter is navy instead of red.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixelAt(x, y, colours[((x * 2 / w) + 2 * (y * 2 / h) + shift) % 4]);
  return b;
}

// Compares decoded RGBA bytes with the source bitmap. If transparent is given, pixels of that red,
// green, blue colour must have alpha 0, and their colour bytes are not compared. A failed ASSERT
// leaves only this helper; the calling test goes on.
void ExpectPixels(const Bytes& rgba, const Bitmap& b, const uint8_t* transparent = nullptr) {
  ASSERT_EQ(rgba.size(), size_t(b.Width()) * size_t(b.Height()) * 4);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const uint32_t p = b.PixelAt(x, y);
      const uint8_t r = uint8_t(p >> 16), g = uint8_t(p >> 8), bl = uint8_t(p);
      const uint8_t* o = &rgba[(size_t(y) * size_t(b.Width()) + size_t(x)) * 4];
      const bool clear = transparent && r == transparent[0] && g == transparent[1] && bl == transparent[2];
      ASSERT_EQ(o[3], clear ? 0 : 255) << x << "," << y;
      if (!clear) {
        ASSERT_EQ(o[0], r) << x << "," << y;
        ASSERT_EQ(o[1], g);
        ASSERT_EQ(o[2], bl);
      }
    }
}

TEST(ConvertGif, ButtonImagesAndTransparency) {
  const std::string path = Dir() + "/button.gif";
  // The second image is shifted so that the two button states differ.
  auto up = Quarters(20, 12), down = Quarters(20, 12, 1);
  const uint8_t red[3] = {255, 0, 0};
  ASSERT_EQ(CreateGIFButtonFromBitmaps(up, down, nullptr, nullptr, Wide(path).c_str(), red, nullptr), 0);
  int count = 0;
  // Frames are counted by the library and by Pillow, so a mistake shared by writer and reader
  // would still show.
  ASSERT_EQ(ImageCountGIFFrames(Wide(path).c_str(), &count), ImageOk);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(PillowFrames(path), 2);
  ExpectPixels(PillowFrame(path, 0), *up, red);

  const std::string single = Dir() + "/single.gif";
  ASSERT_EQ(CreateGIFFromBitmap(up, nullptr, Wide(single).c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(ImageCountGIFFrames(Wide(single).c_str(), &count), ImageOk);
  EXPECT_EQ(count, 1);
  // No transparent colour was passed, so here the red quarter must be opaque as well.
  ExpectPixels(PillowFrame(single), *up);
  // Without a bitmap the call reports 1, where 0 means success.
  EXPECT_EQ(CreateGIFFromBitmap(nullptr, nullptr, Wide(single).c_str(), nullptr, nullptr), 1);
}

TEST(ConvertGif, CallerColourTable) {
  std::vector<RGBQUAD> table(256, RGBQUAD{0, 0, 0, 0});
  // RGBQUAD lists blue first, so this is red 250. No table entry equals the source red or navy,
  // which forces a nearest match: 255 becomes 250 and 128 becomes 130.
  table[7] = RGBQUAD{0, 0, 250, 0};  // near red
  table[9] = RGBQUAD{130, 0, 0, 0};  // near navy
  table[11] = RGBQUAD{250, 250, 250, 0};
  const std::string path = Dir() + "/custom.gif";
  auto b = Quarters(8, 8);
  ASSERT_EQ(CreateGIFFromBitmap(b, nullptr, Wide(path).c_str(), nullptr, table.data()), 0);
  const Bytes rgba = PillowFrame(path);
  ASSERT_EQ(rgba.size(), 8u * 8u * 4u);
  EXPECT_EQ(rgba[0], 250);                    // top-left quarter red -> (250, 0, 0)
  // Pixel 7 of row 0 starts at byte 28, and offset 2 within it is blue.
  EXPECT_EQ(rgba[(8 * 0 + 7) * 4 + 2], 130);  // top-right navy -> (0, 0, 130)
}

TEST(ConvertGif, Animation) {
  const std::string path = Dir() + "/anim.gif";
  GifBlockRecord frames[3];
  for (int i = 0; i < 3; ++i) {
    frames[i].type = GifBlockImage;
    frames[i].width = 16;
    frames[i].height = 10;
    // Each frame is rotated one step further, so a frame written twice or out of order would not
    // match.
    frames[i].bitmap = Quarters(16, 10, uint32_t(i));
  }
  ASSERT_EQ(ImageWriteAnimGifFile(Wide(path).c_str(), 3, 0, frames, nullptr), 0);
  EXPECT_EQ(PillowFrames(path), 3);
  ExpectPixels(PillowFrame(path, 2), *frames[2].bitmap);
  // A missing bitmap in the middle of the list must fail the whole call.
  frames[1].bitmap = nullptr;
  EXPECT_EQ(ImageWriteAnimGifFile(Wide(path).c_str(), 3, 0, frames, nullptr), 1);
}

TEST(ConvertGif, WebImage) {
  struct Case {
    const char* file;
    const char16_t* ext;
  } cases[] = {{"png/ct3_d8.png", u".gif"}, {"png/ct2_d8.png", u".jpg"}};
  for (const Case& c : cases) {
    std::u16string name = Wide(Dir() + "/web").str();
    // With 0 as the third argument the call only picks the extension and returns 0; with 1 it also
    // writes the file and returns 1.
    EXPECT_EQ(ImageConvertWebImage(Wide(Fixture(c.file)).c_str(), &name, 0, 90), 0);
    EXPECT_EQ(name, Wide(Dir() + "/web").str() + c.ext) << "the name is extended even without writing";
    // The previous call appended the extension, so the bare name is restored before the next one.
    name = Wide(Dir() + "/web").str();
    ASSERT_EQ(ImageConvertWebImage(Wide(Fixture(c.file)).c_str(), &name, 1, 90), 1);
    Picture original, written;
    ASSERT_EQ(Load(Fixture(c.file), 0, &original), ImageDone);
    ASSERT_EQ(Load(WString(name).ToUtf8(), 0, &written), ImageDone);
    ASSERT_EQ(written.width, original.width);
    // Only the GIF has to match pixel for pixel; JPEG is lossy, so for it the width alone is
    // compared.
    if (std::u16string(c.ext) == u".gif") {
      EXPECT_EQ(written.rgba, original.rgba);
      EXPECT_EQ(PillowFrame(WString(name).ToUtf8()), original.rgba);
    }
  }
  std::u16string name = u"x";
  // An unreadable source also returns 0, but it leaves the name without an extension.
  EXPECT_EQ(ImageConvertWebImage(u"/no/such/file.png", &name, 1, 90), 0);
  EXPECT_EQ(name, u"x");
}

}  // namespace
#endif
