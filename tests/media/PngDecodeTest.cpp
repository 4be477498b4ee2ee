#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/ImageLibTestUtil.h"
#include "media/imagelib/ImageLib.h"

using namespace imagetest;

namespace {

struct PngCase {
  const char* name;
  uint32_t flags;
  int bits;  // bits per pixel of the result
};

// Every colour type, bit depth and interlace method against Pillow's decode
// of the same file. Results with 32 bits are premultiplied.
class PngFixture : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngFixture, MatchesIndependentDecoder) {
  const PngCase& c = GetParam();
  Picture got;
  ASSERT_EQ(Load(Fixture(std::string("png/") + c.name + ".png"), c.flags, &got), ImageDone) << c.name;
  const Bytes want = ReadFile(Fixture(std::string("png/") + c.name + ".rgba"));
  ASSERT_EQ(got.bits, c.bits);
  ASSERT_EQ(want.size(), got.rgba.size());
  for (size_t i = 0; i < want.size(); i += 4) {
    const int a = want[i + 3];
    for (int k = 0; k < 3; ++k) {
      const int expect = c.bits == 32 ? want[i + k] * a / 255 : want[i + k];
      ASSERT_EQ(got.rgba[i + k], expect) << c.name << " pixel " << i / 4 << " channel " << k;
    }
    if (c.bits == 32) {
      ASSERT_EQ(got.rgba[i + 3], a) << c.name << " pixel " << i / 4;
    }
  }
}

const PngCase kCases[] = {
    {"ct0_d1", 0, 1},
    {"ct0_d1_i", 0, 1},
    {"ct0_d2", 0, 4},
    {"ct0_d2_i", 0, 4},
    {"ct0_d4", 0, 4},
    {"ct0_d4_i", 0, 4},
    {"ct0_d8", 0, 8},
    {"ct0_d8_i", 0, 8},
    {"ct0_d16", 0, 8},
    {"ct0_d16_i", 0, 8},
    {"ct2_d8", 0, 24},
    {"ct2_d8_i", 0, 24},
    {"ct2_d16", 0, 24},
    {"ct2_d16_i", 0, 24},
    {"ct3_d1", 0, 1},
    {"ct3_d1_i", 0, 1},
    {"ct3_d2", 0, 4},
    {"ct3_d2_i", 0, 4},
    {"ct3_d4", 0, 4},
    {"ct3_d4_i", 0, 4},
    {"ct3_d8", 0, 8},
    {"ct3_d8_i", 0, 8},
    {"ct4_d8", 0, 8},
    {"ct4_d8_i", 0, 8},
    {"ct4_d16", 0, 8},
    {"ct4_d16_i", 0, 8},
    {"ct6_d8", 0, 24},
    {"ct6_d8_i", 0, 24},
    {"ct6_d16", 0, 24},
    {"ct6_d16_i", 0, 24},
    // Alpha channels as premultiplied 32-bit pixels.
    {"ct4_d8", ImageFlagAlpha, 32},
    {"ct4_d16_i", ImageFlagAlpha, 32},
    {"ct6_d8", ImageFlagAlpha, 32},
    {"ct6_d16", ImageFlagAlpha, 32},
    {"ct6_d8_i", ImageFlagAlpha, 32},
    // tRNS of grey, truecolour and palette pictures with mask and alpha asked for.
    {"trns_ct0_d8", ImageFlagMask | ImageFlagAlpha, 32},
    {"trns_ct2_d8", ImageFlagMask | ImageFlagAlpha, 32},
    {"trns_ct3_d8", ImageFlagMask | ImageFlagAlpha, 32},
    {"trns_ct3_d4_i", ImageFlagMask | ImageFlagAlpha, 32},
    // Grey of 1, 2 and 4 bits with tRNS: ImageMagick's answer (Pillow's is wrong there).
    {"trns_ct0_d1", ImageFlagMask | ImageFlagAlpha, 32},
    {"trns_ct0_d2", ImageFlagMask | ImageFlagAlpha, 32},
    {"trns_ct0_d4", ImageFlagMask | ImageFlagAlpha, 32},
    // Made by Pillow and ImageMagick.
    {"pil_rgb", 0, 24},
    {"pil_rgba", ImageFlagAlpha, 32},
    {"pil_palette", 0, 8},
    {"pil_grey1", 0, 1},
    {"im_rgb16_i", 0, 24},
    // Rows of 301 noisy pixels: longer than the runs the decoder works in, every filter type.
    {"wide_ct0_d1", 0, 1},
    {"wide_ct0_d1_i", 0, 1},
    {"wide_ct0_d2", 0, 4},
    {"wide_ct0_d2_i", 0, 4},
    {"wide_ct0_d4", 0, 4},
    {"wide_ct0_d4_i", 0, 4},
    {"wide_ct0_d8", 0, 8},
    {"wide_ct0_d8_i", 0, 8},
    {"wide_ct0_d16", 0, 8},
    {"wide_ct0_d16_i", 0, 8},
    {"wide_ct2_d8", 0, 24},
    {"wide_ct2_d8_i", 0, 24},
    {"wide_ct2_d16", 0, 24},
    {"wide_ct2_d16_i", 0, 24},
    {"wide_ct3_d1", 0, 1},
    {"wide_ct3_d1_i", 0, 1},
    {"wide_ct3_d2", 0, 4},
    {"wide_ct3_d2_i", 0, 4},
    {"wide_ct3_d4", 0, 4},
    {"wide_ct3_d4_i", 0, 4},
    {"wide_ct3_d8", 0, 8},
    {"wide_ct3_d8_i", 0, 8},
    {"wide_ct4_d8", 0, 8},
    {"wide_ct4_d8_i", 0, 8},
    {"wide_ct4_d16", 0, 8},
    {"wide_ct4_d16_i", 0, 8},
    {"wide_ct6_d8", 0, 24},
    {"wide_ct6_d8_i", 0, 24},
    {"wide_ct6_d16", 0, 24},
    {"wide_ct6_d16_i", 0, 24},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, PngFixture, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PngCase>& info) {
                           return std::string(info.param.name) + (info.param.flags ? "_flags" : "");
                         });

}  // namespace
