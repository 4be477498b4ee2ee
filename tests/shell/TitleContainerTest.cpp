// Reading the title container of a published program: the header search,
// entries, the private extraction folder and hostile containers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "ContainerWriter.h"
#include "media/FormElementPictures.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "runtime/PageRuntimeServicesImpl.h"
#include "shell/App.h"
#include "shell/TitleContainer.h"

namespace {

// Builds container files byte by byte behind a fake program head and opens them through the
// application object, checking what is loaded, what is written to disk and what is refused. The
// title and the form pictures are taken into memory, while other entries become files in an
// extraction folder that lasts until ExitInstance. The page services and the close hook are
// global, so they are registered before each app is used and cleared after each test.
const char kTitle[] =
    "<?xml version=\"1.0\"?><venduletitle vendulefileversion=\"12\"><titledata/><objectdata>"
    "<title id=\"10\"><name>Packed</name><page id=\"12\" parent=\"10\"><name>P</name></page></title>"
    "</objectdata></venduletitle>";

class TitleContainer : public ::testing::Test {
 protected:
  // What the program's start registers before a packaged title loads (its
  // end, ExitInstance, undoes it).
  static void RegisterAsTheProgramStarts() {
    RegisterPageRuntimeServices();
    SetMainViewCloseHook([] {});
  }
  void SetUp() override { RegisterAsTheProgramStarts(); }
  void TearDown() override {
    SetMainViewCloseHook(nullptr);
    SetPageRuntimeServices(nullptr);
  }
  std::string Write(const ContainerWriter& w) {
    std::string path = folder_.GetPath() + "/program";
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and the E of "ELF" is one. The head is 18 bytes long, so the writer's bytes begin at offset
    // 18.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "\x7f"
                                                               "ELF program bytes"
                                                            << w.bytes;
    return path;
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link left behind would still count as existing.
    return ::lstat(path.c_str(), &st) == 0;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  host::HeadlessHost host_;
  TempFolder folder_{"VenduleContainer-"};
};

TEST(EmbeddedMarker, DigitsNameTheOffset) {
  uint32_t offset = 0;
  // This test program carries no embedded title, so no offset is found in it.
  EXPECT_FALSE(EmbeddedTitleOffset(&offset));
  // Eight zeros are refused as an offset. The digits are otherwise read as hexadecimal: 00690000
  // gives 0x690000, FFFFFFFF still fits the 32 bits, and the G in the last case is no hex digit.
  EXPECT_FALSE(ParseEmbeddedMarker(u"EMBED=00000000", &offset));
  EXPECT_TRUE(ParseEmbeddedMarker(u"EMBED=00690000", &offset));
  EXPECT_EQ(offset, 0x690000u);
  EXPECT_TRUE(ParseEmbeddedMarker(u"EMBED=FFFFFFFF", &offset));
  EXPECT_EQ(offset, 0xFFFFFFFFu);
  EXPECT_FALSE(ParseEmbeddedMarker(u"EMBED=0069000G", &offset));
}

TEST_F(TitleContainer, LoadsTheTitleAndExtractsFilesIntoThePrivateFolder) {
  ContainerWriter w;
  // The search begins at offset 18, right after the program head, and has to pass over this
  // padding before it meets the header.
  w.Pad(0x7000);  // the header lies after the offset the marker names
  w.Header(4, u"Packed", "xyz");
  w.Entry({u"title.xml", u"", kEntryTitle, kTitle});
  w.Entry({u"RadioOn.bmp", u"", kEntryRadioOn, TinyBmp(), true});
  w.Entry({u"ResultSender", u"", 0x20, "sender program", true});
  // The folder is written with a backslash and must come out as the nested folders docs/more.
  w.Entry({u"notes.txt", u"docs\\more", 0, "plain"});
  const std::string program = Write(w);
  CApp app;
  WString name;
  ASSERT_TRUE(app.OpenEmbeddedTitle(program, 18, &name));
  EXPECT_EQ(name, u"Packed");
  ASSERT_NE(app.g_TitleData.m_pRoot, nullptr);
  EXPECT_EQ(app.g_TitleData.m_pRoot->m_strName, u"Packed");
  EXPECT_EQ(FormElementPictures().radioOn.m_cx, 2);
  // No entry supplies this picture, so its width stays 0 while radioOn gets the 2 pixels of the
  // tiny bitmap.
  EXPECT_EQ(FormElementPictures().radioOff.m_cx, 0);
  // The path is copied now because it is needed after ExitInstance, to check that the folder is
  // gone.
  const std::string base = app.GetExtractFolder();
  // Only ResultSender and notes.txt are extracted; the title and the radio picture leave no file.
  ASSERT_EQ(app.m_arrExtractedFiles.size(), 2u);
  EXPECT_EQ(Read(base + "/ResultSender"), "sender program");
  EXPECT_EQ(Read(base + "/docs/more/notes.txt"), "plain");
  struct stat st;
  ASSERT_EQ(::stat(base.c_str(), &st), 0);
  // Only the owner may read, write or enter the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  app.ExitInstance();
  EXPECT_FALSE(Exists(base));
}

TEST_F(TitleContainer, RefusesBrokenAndHostileContainers) {
  struct Case {
    const char* what;
    std::vector<TestEntry> entries;
    uint32_t count;
    bool header = true;
  };
  // A count above the entries present, such as 3 with one entry, must fail just as a bad path
  // does. The NUL case passes the length 3 explicitly, since a plain literal would end at the NUL
  // and leave the name "a".
  const Case cases[] = {
      {"no header", {}, 0, false},
      {"bad entry tag after a good entry", {{u"a", u"", 0, "a"}, {u"b", u"", 0, "b", false, "!XXX"}}, 2},
      {"fewer entries than counted", {{u"a", u"", 0, "a"}}, 3},
      {"parent name", {{u"..", u"", 0, "x"}}, 1},
      {"parent folder", {{u"x", u"..\\..", 0, "x"}}, 1},
      {"separator in the name", {{u"../x", u"", 0, "x"}}, 1},
      {"absolute name", {{u"/tmp/VenduleHostileEntry", u"", 0, "x"}}, 1},
      {"absolute folder", {{u"x", u"/etc", 0, "x"}}, 1},
      {"drive form", {{u"C:x", u"", 0, "x"}}, 1},
      {"NUL in the name", {{std::u16string(u"a\0b", 3), u"", 0, "x"}}, 1},
      {"size at the 32-bit limit", {{u"x", u"", 0, "x", false, "!ENT", 0xFFFFFFFF}}, 1},
      {"truncated data", {{u"x", u"", 0, "0123456789", false, "!ENT", -1, 4}}, 1},
      {"corrupt zlib", {{u"x", u"", 0, "not zlib", false, "!ENT"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContainerWriter w;
    if (c.header) w.Header(c.count, u"T");
    for (const TestEntry& e : c.entries) w.Entry(e);
    // The case is recognised by its label, so the text here and in the table must stay the same.
    if (std::string(c.what) == "corrupt zlib") {
      // Claims to be compressed, but is not.
      const size_t flag = w.bytes.find("!ENT") + 4;
      // This is the byte right after the first entry's four-character tag; 1 marks the data as
      // compressed.
      w.bytes[flag] = 1;
    }
    const std::string program = Write(w);
    // ExitInstance at the end of the previous round undid the registration, so it is made again
    // for every case.
    RegisterAsTheProgramStarts();
    CApp app;
    WString name;
    EXPECT_FALSE(app.OpenEmbeddedTitle(program, 0, &name));
    // A refusal leaves no title loaded, even where a good entry came before the bad one.
    EXPECT_EQ(app.g_TitleData.m_pRoot, nullptr);
    // Nothing but the good entries inside the private folder.
    for (const std::string& path : app.m_arrExtractedFiles)
      EXPECT_EQ(path.rfind(app.GetExtractFolder() + "/", 0), 0u) << path;
    // These two paths are where an entry named x or the absolute name could land outside the
    // extraction folder.
    EXPECT_FALSE(Exists(folder_.GetPath() + "/x"));
    EXPECT_FALSE(Exists("/tmp/VenduleHostileEntry"));
    app.ExitInstance();
  }
}

TEST_F(TitleContainer, EmptyContainerReadsButLoadsNoTitle) {
  ContainerWriter w;
  w.Header(0, u"Nothing");
  CApp app;
  WString name;
  // Reading a container succeeds even when it holds no title. The result tells of the container,
  // and a caller learns about the title from m_pRoot.
  EXPECT_TRUE(app.OpenEmbeddedTitle(Write(w), 0, &name));
  EXPECT_EQ(name, u"Nothing");
  EXPECT_EQ(app.g_TitleData.m_pRoot, nullptr);
  // An offset past the end finds no header.
  EXPECT_FALSE(app.OpenEmbeddedTitle(Write(w), 1u << 30, &name));
  app.ExitInstance();
}

}  // namespace
