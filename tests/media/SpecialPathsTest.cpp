// A picture, media or movie path that names a FIFO, a device or a folder is
// refused at once by every reader: nothing waits on the FIFO, nothing reads
// the endless device, nothing takes the folder for a picture.
#include <gtest/gtest.h>

#include "PictureTestUtil.h"
#include "media/ShockwaveFlash.h"
#include "media/imagelib/GifSplit.h"
#include "media/imagelib/ImageLib.h"
#include "platform/sys/TempFolder.h"
#include "support/SpecialFiles.h"

namespace {

class SpecialPathsTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    ASSERT_TRUE(dir_.IsValid());
  }
  TempFolder dir_;
};

TEST_F(SpecialPathsTest, PictureReadersRefuseThem) {
  for (const char* suffix : {".bmp", ".png", ".jpg", ".gif", ".tif", ".wmf", ".emf", ".pcx"}) {
    for (const special_files::Kind& kind : special_files::Make(dir_.GetPath(), suffix)) {
      SCOPED_TRACE(std::string(kind.name) + " " + suffix);
      const WString path = WString::FromUtf8(kind.path);
      int loaded = -1, asFile = -1, count = -1, counted = -1;
      EXPECT_TRUE(special_files::ReturnsAtOnce(kind, [&] {
        CBmp picture;
        loaded = picture.Load(path.c_str(), nullptr, 0, 0);
        CBmp file;
        asFile = file.LoadBitmapFile(path.c_str());
        counted = ImageCountGifImages(path.c_str(), &count);
      }));
      EXPECT_EQ(loaded, 0);
      EXPECT_EQ(asFile, 0);
      EXPECT_NE(counted, 0);
      EXPECT_EQ(count, 0);
    }
  }
}

TEST_F(SpecialPathsTest, MovieAndAnimationReadersRefuseThem) {
  for (const special_files::Kind& kind : special_files::Make(dir_.GetPath(), ".swf")) {
    SCOPED_TRACE(kind.name);
    int found = -1, width = -1, height = -1, split = -1, frames = -1;
    const WString base = WString::FromUtf8(dir_.GetPath() + "/frame");
    EXPECT_TRUE(special_files::ReturnsAtOnce(kind, [&] {
      found = GetSwfFrameSize(WString::FromUtf8(kind.path), width, height);
      split = ImageSplitGifFile(WString::FromUtf8(kind.path).c_str(), base.c_str(), &frames, 10);
    }));
    EXPECT_EQ(found, 0);
    EXPECT_EQ(width, 0);
    EXPECT_NE(split, 0);
  }
}

}  // namespace
