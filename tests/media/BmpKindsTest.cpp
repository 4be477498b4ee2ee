// BMP files of every header version, depth and compression, made by other
// tools, shown by the picture type as those tools decode them.
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "PictureTestUtil.h"
#include "TiffBmpGifFixtures.h"

namespace {

struct Kind {
  std::string name;
  int tolerance = 0;  // largest difference of one channel (16-bit samples widen with rounding)
};

// The files and what the fixture script found: the decoders that agree.
std::vector<Kind> Kinds() {
  std::vector<Kind> kinds;
  std::ifstream in(FixturePath("bmpkinds/decoders.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Kind k;
    if (words >> k.name >> k.tolerance) kinds.push_back(k);
  }
  return kinds;
}

// Draws the picture on a canvas of its size and compares every pixel.
::testing::AssertionResult ShowsAs(CBmp& picture, const RgbPicture& want, int tolerance) {
  if (picture.m_cx != want.width || picture.m_cy != want.height)
    return ::testing::AssertionFailure() << "size " << picture.m_cx << " x " << picture.m_cy << ", want " << want.width
                                         << " x " << want.height;
  Canvas c = MakeCanvas(want.width, want.height, RGB(1, 2, 3));
  picture.Draw(c.dc.get(), 0, 0);
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const COLORREF got = c.At(x, y);
      const uint8_t* w = want.At(x, y);
      const int channels[3][2] = {{GetRValue(got), w[0]}, {GetGValue(got), w[1]}, {GetBValue(got), w[2]}};
      for (const auto& [g, e] : channels) {
        if (std::abs(g - e) > tolerance)
          return ::testing::AssertionFailure()
                 << "pixel " << x << "," << y << ": " << int(GetRValue(got)) << " " << int(GetGValue(got)) << " "
                 << int(GetBValue(got)) << ", want " << int(w[0]) << " " << int(w[1]) << " " << int(w[2]);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class BmpKinds : public PictureTest {};

// Through the picture loader (path and buffer; the image library or, for
// the kinds it refuses, the picture type's own reader) and through the
// intro and outro pictures' reader.
TEST_F(BmpKinds, EveryKindShowsAsOtherDecodersSeeIt) {
  const std::vector<Kind> kinds = Kinds();
  ASSERT_GE(kinds.size(), 30u);
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::string path = FixturePath("bmpkinds/" + k.name + ".bmp");
    const RgbPicture want = ReadPnm(FixturePath("bmpkinds/" + k.name + ".ppm"));
    ASSERT_EQ(want.channels, 3);
    const WString wide = WString::FromUtf8(path);
    CBmp byPath, byBuffer, intro;
    ASSERT_TRUE(byPath.Load(wide.c_str(), nullptr, 0, 1));
    EXPECT_TRUE(ShowsAs(byPath, want, k.tolerance));
    const Bytes bytes = ReadBytes(path);
    ASSERT_TRUE(byBuffer.Load(nullptr, bytes.data(), int(bytes.size()), 1));
    EXPECT_TRUE(ShowsAs(byBuffer, want, k.tolerance));
    ASSERT_TRUE(intro.LoadBitmapFile(wide.c_str()));
    EXPECT_TRUE(ShowsAs(intro, want, k.tolerance));
  }
  EXPECT_TRUE(Messages().empty());
}

// The kinds the fixtures must cover: every header version, depth and
// compression, each from at least one tool.
TEST_F(BmpKinds, FixturesCoverEveryKind) {
  std::set<std::string> seen;
  for (const Kind& k : Kinds()) {
    const Bytes b = ReadBytes(FixturePath("bmpkinds/" + k.name + ".bmp"));
    ASSERT_GE(b.size(), 30u);
    uint32_t header;
    std::memcpy(&header, b.data() + 14, 4);
    uint16_t bits;
    uint32_t compression = 0;
    std::memcpy(&bits, b.data() + (header == 12 ? 24 : 28), 2);
    if (header > 12) std::memcpy(&compression, b.data() + 30, 4);
    seen.insert("header " + std::to_string(header));
    seen.insert("bits " + std::to_string(bits) + (compression == BI_BITFIELDS ? " fields" : ""));
    seen.insert("compression " + std::to_string(compression));
  }
  for (const char* want :
       {"header 12", "header 40", "header 108", "header 124", "bits 1", "bits 4", "bits 8", "bits 16", "bits 16 fields",
        "bits 24", "bits 32", "bits 32 fields", "compression 0", "compression 1", "compression 2", "compression 3"})
    EXPECT_TRUE(seen.count(want)) << want;
}

}  // namespace
