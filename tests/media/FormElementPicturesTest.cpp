/*
 * Checks where the radio button and check box pictures come from and what sizes are answered for
 * them. Each test writes BMP files into a folder of its own, points a title at it, loads the
 * pictures and compares the four sizes. A resource set on the root plate is used before a file in
 * the title's images folder, and a packaged title reads its resources from the program file. The
 * loaded pictures, the title marker and the program file handle are shared by the whole process,
 * so the fixture resets them around the tests.
 */
#include "media/FormElementPictures.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "PictureTestUtil.h"
#include "common/BinaryFile.h"
#include "model/Plate.h"
#include "model/ProgramFile.h"
#include "model/Res.h"
#include "model/TitleData.h"

namespace {

namespace fs = std::filesystem;

struct Sizes {
  int radioW, radioH, checkW, checkH;
  bool operator==(const Sizes&) const = default;
};
// Lets a failed comparison print both sizes readably, such as "30x24 25x19", instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Sizes& s) {
  return o << s.radioW << "x" << s.radioH << " " << s.checkW << "x" << s.checkH;
}
Sizes Answers() { return {GetRadioImageWidth(), GetRadioImageHeight(), GetCheckImageWidth(), GetCheckImageHeight()}; }

class FormElementPicturesTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folders.
    // Leftovers under the same id are removed first.
    dir_ = fs::temp_directory_path() / ("formpics-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "title" / "images");
    title_.m_strBaseFolder = WString::FromUtf8((dir_ / "title").string());
    title_.m_pRoot = new CPlate(&title_, nullptr, TAG_TITL, WString());
    FreeFormElementPictures();
  }
  void TearDown() override {
    FreeFormElementPictures();
    SetEmbeddedTitleMarker(WString());
    // The program file lies inside the test folder, so its handle is closed before the folder is
    // removed.
    CloseProgramFileHandle();
    fs::remove_all(dir_);
    PictureTest::TearDown();
  }
  // A w x h BMP file at `path` (under the test folder).
  fs::path WritePicture(const fs::path& relative, int w, int h) {
    // The checks are EXPECT because ASSERT returns without a value and can't be used in a function
    // that returns a path.
    CBmp picture;
    EXPECT_TRUE(picture.Create(w, h));
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(picture.SaveAsBmp(WString::FromUtf8(path.string()).c_str()));
    return path;
  }
  // The file need not exist: tests pass missing paths to see a load fail. A caller still has to
  // hang the resource on the root plate before a load uses it.
  CRes* AddResource(const fs::path& path) {
    CRes* res = new CRes(&title_);
    res->m_strFullPath = WString::FromUtf8(path.string());
    title_.m_resources.push_back(res);
    return res;
  }
  void LoadBoth() {
    LoadRadioButtonImages(title_);
    LoadCheckBoxImages(title_);
  }

  fs::path dir_;
  CTitleData title_;
};

TEST_F(FormElementPicturesTest, NothingLoadedAnswers19) {
  // With no picture, each width and height falls back to 19.
  EXPECT_EQ(Answers(), (Sizes{19, 19, 19, 19}));
  LoadBoth();  // an empty images folder
  EXPECT_EQ(Answers(), (Sizes{19, 19, 19, 19}));
  for (CBmp* p : {&FormElementPictures().radioOn, &FormElementPictures().checkOff}) EXPECT_FALSE(p->m_hBitmap);
}

// Width and height are each the larger of the on and off pictures: 22 x 24 and 30 x 18 answer 30 x
// 24. The answer doesn't go below 19, so the lone 25 x 12 check picture answers 25 x 19.
TEST_F(FormElementPicturesTest, PicturesFromTheImagesFolderBesideTheTitle) {
  WritePicture("title/images/ostrabyte-radio_on.bmp", 22, 24);
  WritePicture("title/images/ostrabyte-radio_off.bmp", 30, 18);
  WritePicture("title/images/OSTRABYTE-Check_On.BMP", 25, 12);          // any case, any extension
  fs::create_directories(dir_ / "title/images/ostrabyte-check_off.d");  // a folder is no picture
  // At 40 x 40 it would raise the check box answer if a mere prefix of the name were enough to
  // match.
  WritePicture("title/images/ostrabyte-check_offx.bmp", 40, 40);        // another name

  struct Case {
    const char* what;
    const char* marker;
    Sizes sizes;
  } cases[] = {
      {"no title packaged", "EMBED=00000000", {30, 24, 25, 19}},
      {"a title packaged in the program file", "EMBED=0001A2F0", {19, 19, 19, 19}},
  };
  // The order matters: the second case loads over the pictures of the first, so its 19s also show
  // that a packaged title skips the folder and clears what was loaded.
  for (const Case& c : cases) {
    SetEmbeddedTitleMarker(WString::FromUtf8(c.marker));
    LoadBoth();
    EXPECT_EQ(Answers(), c.sizes) << c.what;
  }
}

TEST_F(FormElementPicturesTest, LoadsFromTheFolderItWasFoundInNotTheCurrentFolder) {
  // The current folder holds a picture of the same name with another size.
  fs::create_directories(dir_ / "program");
  WritePicture("program/images/ostrabyte-radio_on.bmp", 50, 50);
  WritePicture("title/images/ostrabyte-radio_on.bmp", 21, 23);
  const fs::path before = fs::current_path();
  // A load by a relative path would now find the 50 x 50 picture. The old folder is restored
  // before the checks, as the current folder belongs to the whole process.
  fs::current_path(dir_ / "program");
  LoadRadioButtonImages(title_);
  fs::current_path(before);
  EXPECT_EQ(GetRadioImageWidth(), 21);
  EXPECT_EQ(GetRadioImageHeight(), 23);
}

TEST_F(FormElementPicturesTest, TitleResourcesComeFirst) {
  // These are decoys: if one were used, its 40 would show in the answers below.
  WritePicture("title/images/ostrabyte-radio_on.bmp", 40, 40);
  WritePicture("title/images/ostrabyte-radio_off.bmp", 40, 40);
  WritePicture("title/images/ostrabyte-check_on.bmp", 40, 40);
  title_.m_pRoot->m_pRadioOnCustom = AddResource(WritePicture("media/on.bmp", 24, 20));
  title_.m_pRoot->m_pRadioOffCustom = AddResource(WritePicture("media/off.bmp", 26, 18));
  // A resource whose file is missing leaves the picture empty; the folder
  // is not searched for it.
  title_.m_pRoot->m_pCheckOnCustom = AddResource(dir_ / "media/missing.bmp");
  LoadBoth();
  EXPECT_EQ(Answers(), (Sizes{26, 20, 19, 19}));
  EXPECT_FALSE(FormElementPictures().checkOn.m_hBitmap);

  // A picture that was loaded and now is not found becomes empty again.
  title_.m_pRoot->m_pRadioOnCustom = AddResource(dir_ / "media/gone.bmp");
  // Without a resource the folder is searched again, so the 40 x 40 off picture has to go as well.
  // The on picture stays there, and the 19s show that a missing resource file doesn't fall back to
  // it.
  title_.m_pRoot->m_pRadioOffCustom = nullptr;
  fs::remove(dir_ / "title/images/ostrabyte-radio_off.bmp");
  LoadRadioButtonImages(title_);
  EXPECT_EQ(GetRadioImageWidth(), 19);
  EXPECT_EQ(GetRadioImageHeight(), 19);
}

TEST_F(FormElementPicturesTest, PackagedResourceReadFromTheProgramFile) {
  const fs::path picture = WritePicture("media/packed.bmp", 27, 31);
  std::ifstream in(picture, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Filler on both sides means the picture is found only if the stored offset and length are both
  // used.
  std::vector<char> program(300, 'x');
  const uint32_t offset = uint32_t(program.size());
  program.insert(program.end(), bytes.begin(), bytes.end());
  program.insert(program.end(), 50, 'y');
  const fs::path programPath = dir_ / "viewer";
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // it is opened below.
  std::ofstream(programPath, std::ios::binary).write(program.data(), std::streamsize(program.size()));
  auto file = std::make_unique<CBinaryFile>();
  ASSERT_TRUE(file->Open(WString::FromUtf8(programPath.string())));
  SetProgramFileHandle(std::move(file));

  // No file exists at this path, so the 27 x 31 answer can only come from the program file.
  CRes* packed = AddResource(dir_ / "media/not-this-one.bmp");
  packed->m_nFileOffset = offset;
  packed->m_nStoredLength = uint32_t(bytes.size());
  CRes* outside = AddResource(dir_ / "nothing.bmp");
  outside->m_nFileOffset = uint32_t(program.size()) + 10;  // beyond the file
  outside->m_nStoredLength = 100;
  title_.m_pRoot->m_pCheckOnCustom = packed;
  title_.m_pRoot->m_pCheckOffCustom = outside;
  SetEmbeddedTitleMarker(WString(u"EMBED=00000400"));
  LoadCheckBoxImages(title_);
  EXPECT_EQ(GetCheckImageWidth(), 27);
  EXPECT_EQ(GetCheckImageHeight(), 31);
  EXPECT_FALSE(FormElementPictures().checkOff.m_hBitmap);
}

}  // namespace
