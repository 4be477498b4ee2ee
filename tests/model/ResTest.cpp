/*
 * Tests how a resource entry is filled in and how its bytes are fetched. An entry comes from XML
 * or from a binary record; both carry a link, which ResolvePath combines with the title folder
 * into the full path. ReadResourceData works from the offset, stored length and flags instead: it
 * takes the bytes out of the program file and inflates them when the compressed flag is set. The
 * program file handle, its path and the Unicode flag are shared between tests, so the tests that
 * change them put them back.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "LegacyBytes.h"
#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/ProgramFile.h"
#include "model/Res.h"
#include "model/ResourceData.h"
#include "model/TitleData.h"

namespace {

void ReadXml(CRes& res, CTitleData* title, const std::string& xml) {
  TiXmlDocument doc;
  doc.Parse(xml.c_str());
  res.ReadXml(title, doc.RootElement());
}

TEST(Res, Defaults) {
  CTitleData title;
  // The constructor takes 9 and moves the counter to 10; during loading a new entry gets 0 and
  // waits for the id in the file.
  title.m_nNextId = 9;
  CRes res(&title);
  EXPECT_EQ(res.m_nId, 9);
  EXPECT_EQ(title.m_nNextId, 10);
  EXPECT_EQ(res.m_nType, RESTYPE_DOCUMENT);
  EXPECT_EQ(res.m_strName, u"Unknown");
  EXPECT_TRUE(res.m_strFullPath.IsEmpty());
  EXPECT_EQ(res.m_nFileOffset, 0u);
  EXPECT_EQ(res.m_nFlags, 0u);
  title.m_bLoading = 1;
  EXPECT_EQ(CRes(&title).m_nId, 0);
}

TEST(Res, ReadsXml) {
  CTitleData title;
  title.m_bLoading = 1;
  title.m_strTitleFolder = u"C:\\t";
  CRes res(&title);
  // The value "no" for internalres still sets the flag, so it is not read as a yes or no. The
  // forward slash in the link becomes a backslash, in the relative link as well as in the full
  // path.
  ReadXml(res, &title,
          "<resource id=\"12\" resourcetype=\"othersupportfilefolder\" internalres=\"no\">"
          "<name>Pic</name><relativelink>media/pic.png</relativelink><fileoffset>1000</fileoffset>"
          "<filelength>20</filelength><uncompressedlength>50</uncompressedlength>"
          "<externaleditor>3</externaleditor><other>x</other></resource>");
  EXPECT_EQ(res.m_nId, 12);
  EXPECT_EQ(res.m_nType, RESTYPE_OTHERSUPPORTFILEFOLDER);
  EXPECT_EQ(res.m_strName, u"Pic");
  EXPECT_EQ(res.m_strRelativeLink, u"media\\pic.png");
  EXPECT_EQ(res.m_strFullPath, u"C:\\t\\media\\pic.png");
  EXPECT_EQ(res.m_nFileOffset, 1000u);
  EXPECT_EQ(res.m_nStoredLength, 20u);
  EXPECT_EQ(res.m_nUncompressedLength, 50u);
  EXPECT_EQ(res.m_nExternalEditor, 3);
  EXPECT_EQ(res.m_nFlags, RESFLAG_INTERNALRES);

  // A missing name element keeps the default Unknown, while an empty one replaces it with an empty
  // string. A linked folder, type 11, loads without any link.
  struct Case {
    const char* xml;
    int32_t type;
    uint32_t flags;
    const char16_t* name;
  } cases[] = {
      {"<resource resourcetype=\"document\"><relativelink>a</relativelink></resource>", 0, 0, u"Unknown"},
      {"<resource resourcetype=\"ipix\"><name/><relativelink>a</relativelink></resource>", 6, 0, u""},
      {"<resource internalres=\"\" resourcetype=\"audio\"><resourceflags>1</resourceflags>"
       "<relativelink>a</relativelink></resource>",
       4, RESFLAG_COMPRESSED, u"Unknown"},
      {"<resource resourcetype=\"othersupportlinkedfolder\"/>", 11, 0, u"Unknown"},
  };
  for (const Case& c : cases) {
    CRes r(&title);
    ReadXml(r, &title, c.xml);
    EXPECT_EQ(r.m_nType, c.type) << c.xml;
    EXPECT_EQ(r.m_nFlags, c.flags) << c.xml;
    EXPECT_EQ(r.m_strName, c.name) << c.xml;
  }

  // Type names must match exactly, including case and trailing spaces. These elements have no link
  // either, so the type has to be rejected before the path is resolved, or a CResPathError would
  // come out instead.
  for (const char* bad : {"Image", "image ", "pictures", ""}) {
    CRes r(&title);
    try {
      ReadXml(r, &title, std::string("<resource resourcetype=\"") + bad + "\"/>");
      ADD_FAILURE() << "no error for " << bad;
    } catch (const CXMLParsingError& e) {
      EXPECT_EQ(e.m_nCode, 1);
      EXPECT_EQ(e.m_strName, u"resourcetype");
    }
  }
  CRes noLink(&title);
  EXPECT_THROW(ReadXml(noLink, &title, "<resource resourcetype=\"image\"/>"), CResPathError);
}

TEST(Res, ResolvesPaths) {
  // A relative link is joined to the folder with one backslash, whether or not the folder already
  // ends in one. An absolute link inside the folder is shortened to its relative part, and the
  // folder is compared without regard to case. The match has to end at a separator: C:\tx\y.png
  // does not lie in C:\t, and a link equal to the folder itself is left alone.
  struct Case {
    const char16_t* folder;
    int32_t type;
    const char16_t* link;
    const char16_t* full;
    const char16_t* relative;
  } cases[] = {
      {u"C:\\t", 2, u"media\\pic.png", u"C:\\t\\media\\pic.png", u"media\\pic.png"},
      {u"C:\\t\\", 2, u"media\\pic.png", u"C:\\t\\media\\pic.png", u"media\\pic.png"},
      {u"", 2, u"media\\pic.png", u"media\\pic.png", u"media\\pic.png"},
      {u"/home/u/titles", 2, u"pic.png", u"/home/u/titles\\pic.png", u"pic.png"},
      {u"C:\\t", 2, u"C:\\t\\media\\pic.png", u"C:\\t\\media\\pic.png", u"media\\pic.png"},
      {u"C:\\t\\", 2, u"C:\\t\\media\\pic.png", u"C:\\t\\media\\pic.png", u"media\\pic.png"},
      {u"c:\\T", 2, u"C:\\t\\pic.png", u"C:\\t\\pic.png", u"pic.png"},
      // Absolute links outside the title folder keep their whole path.
      {u"C:\\t", 2, u"D:\\x\\y.png", u"D:\\x\\y.png", u"D:\\x\\y.png"},
      {u"C:\\t", 2, u"C:\\tx\\y.png", u"C:\\tx\\y.png", u"C:\\tx\\y.png"},
      {u"C:\\t", 2, u"C:\\t", u"C:\\t", u"C:\\t"},
      {u"C:\\t", 2, u"\\\\srv\\share\\y.png", u"\\\\srv\\share\\y.png", u"\\\\srv\\share\\y.png"},
      {u"\\\\srv\\share", 2, u"\\\\srv\\share\\a\\y.png", u"\\\\srv\\share\\a\\y.png", u"a\\y.png"},
      {u"", 2, u"D:\\x\\y.png", u"D:\\x\\y.png", u"D:\\x\\y.png"},
      // Linked files and folders take the link as it is.
      {u"C:\\t", 10, u"rel\\file.txt", u"rel\\file.txt", u"rel\\file.txt"},
      {u"C:\\t", 11, u"", u"", u""},
  };
  for (const Case& c : cases) {
    CTitleData title;
    title.m_strTitleFolder = c.folder;
    CRes res;
    res.m_nType = c.type;
    res.m_strRelativeLink = c.link;
    // The link is both input and output here: ResolvePath sets the full path and may also rewrite
    // m_strRelativeLink, so both are checked.
    res.ResolvePath(&title);
    EXPECT_EQ(res.m_strFullPath, c.full) << WString(c.link).ToUtf8();
    EXPECT_EQ(res.m_strRelativeLink, c.relative) << WString(c.link).ToUtf8();
  }
  // An image needs a link, unlike the linked folder above, which accepts an empty one.
  CRes empty;
  empty.m_nType = RESTYPE_IMAGE;
  EXPECT_THROW(empty.ResolvePath(nullptr), CResPathError);
}

TEST(Res, ReadsLegacyRecords) {
  CTitleData title;  // resets the Unicode-title flag
  title.m_strTitleFolder = u"C:\\t";
  // This has to come after the title is constructed, since that clears the flag; the strings below
  // take two bytes per character.
  SetUnicodeTitle(true);
  LegacyBytes full;
  full.U32(21).U32(2).Str16(u"Pic").Str16(u"media/p.png").U32(4096).U32(300).U32(1).U32(900);
  // Every case reads the same 60 bytes and varies only the length passed in. The id and type end
  // at 8, the name at 18, the link at 44. A length of 45 reaches one byte into the offset, which
  // is then read whole, so 48 bytes are consumed and the later fields stay 0. With 18 there is no
  // link, and the path stays empty without an error.
  struct Case {
    uint32_t length;
    uint32_t consumed;
    const char16_t* name;
    const char16_t* path;
    uint32_t offset, stored, flags, uncompressed;
  } cases[] = {
      {full.Size(), full.Size(), u"Pic", u"C:\\t\\media\\p.png", 4096, 300, 1, 900},
      {8, 8, u"Unknown", u"", 0, 0, 0, 0},
      {18, 18, u"Pic", u"", 0, 0, 0, 0},
      {45, 48, u"Pic", u"C:\\t\\media\\p.png", 4096, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CBinaryFile file(full.Bytes());
    CRes res;
    EXPECT_EQ(res.ReadBinary(&title, file, c.length), c.consumed) << c.length;
    EXPECT_EQ(res.m_nId, 21);
    EXPECT_EQ(res.m_nType, RESTYPE_IMAGE);
    EXPECT_EQ(res.m_strName, c.name) << c.length;
    EXPECT_EQ(res.m_strFullPath, c.path) << c.length;
    EXPECT_EQ(res.m_nFileOffset, c.offset) << c.length;
    EXPECT_EQ(res.m_nStoredLength, c.stored) << c.length;
    EXPECT_EQ(res.m_nFlags, c.flags) << c.length;
    EXPECT_EQ(res.m_nUncompressedLength, c.uncompressed) << c.length;
  }
  // The flag outlives this test, and tests with one-byte strings need it off.
  SetUnicodeTitle(false);
}

TEST(Res, AssignmentCopiesEveryFieldButTheDisplaySizes) {
  CRes a;
  a.m_nId = 4;
  a.m_nType = RESTYPE_DOCUMENT + 1;
  a.m_strName = u"n";
  a.m_strFullPath = u"x";
  a.m_strRelativeLink = u"r";
  a.m_nExternalEditor = 2;
  a.m_nFileOffset = 5;
  a.m_nStoredLength = 6;
  a.m_nFlags = 8;
  a.m_nUncompressedLength = 7;
  a.m_nUseCount = 3;
  a.m_displaySizes.push_back({1, 2});
  CRes b;
  // The target starts with two display sizes and the source has one, so a size of 2 after the
  // assignment shows that the target kept its own list.
  b.m_displaySizes.push_back({3, 4});
  b.m_displaySizes.push_back({5, 6});
  b = a;
  EXPECT_EQ(b.m_nId, 4);
  EXPECT_EQ(b.m_nType, RESTYPE_DOCUMENT + 1);
  EXPECT_EQ(b.m_strName, u"n");
  EXPECT_EQ(b.m_strFullPath, u"x");
  EXPECT_EQ(b.m_strRelativeLink, u"r");
  EXPECT_EQ(b.m_nExternalEditor, 2);
  EXPECT_EQ(b.m_nFileOffset, 5u);
  EXPECT_EQ(b.m_nStoredLength, 6u);
  EXPECT_EQ(b.m_nFlags, 8u);
  EXPECT_EQ(b.m_nUncompressedLength, 7u);
  EXPECT_EQ(b.m_nUseCount, 3);
  EXPECT_EQ(b.m_displaySizes.size(), 2u);
}

// A title folder on disk with a file and GIFs, removed afterwards.
class ResFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique suffix over the X characters in place, so it needs a mutable
    // buffer; the string holds the real folder name only after the call.
    std::string templ = ::testing::TempDir() + "res_XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    // A kept handle or a path into this folder would carry over to later tests, so both are reset
    // before the folder is deleted.
    CloseProgramFileHandle();
    SetProgramFilePath(u"/proc/self/exe");
    std::filesystem::remove_all(dir_);
  }
  // Creates the parent folders as well, so a name may contain a subfolder, and returns the full
  // path with forward slashes.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  std::string dir_;
};

TEST_F(ResFiles, FullPathOpensTheFileBesideTheTitle) {
  Write("Media/Pic.PNG", {'p', 'n', 'g'});
  CTitleData title;
  title.m_strTitleFolder = WString::FromUtf8(dir_);
  CRes res;
  res.m_nType = RESTYPE_IMAGE;
  // The link differs from the file on disk in case and in separator. The full path keeps the
  // link's spelling, so it is Open that has to find Media/Pic.PNG from it.
  res.m_strRelativeLink = u"media\\pic.png";
  res.ResolvePath(&title);
  EXPECT_EQ(res.m_strFullPath, WString::FromUtf8(dir_) + u"\\media\\pic.png");
  CBinaryFile file;
  ASSERT_TRUE(file.Open(res.m_strFullPath));
  EXPECT_EQ(file.GetLength(), 3u);
}

TEST_F(ResFiles, MediaKindFromExtension) {
  const std::vector<uint8_t> head = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  const std::vector<uint8_t> image = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};
  std::vector<uint8_t> still = head, anim = head;
  still.insert(still.end(), image.begin(), image.end());
  still.push_back(0x3B);
  // The two files differ in content only by the number of image blocks, two here and one in the
  // still file. That alone has to move the result from 2 to 1.
  for (int i = 0; i < 2; ++i) anim.insert(anim.end(), image.begin(), image.end());
  anim.push_back(0x3B);
  const WString stillPath = WString::FromUtf8(Write("still.gif", still));
  const WString animPath = WString::FromUtf8(Write("anim.GIF", anim));

  // Only GIFs depend on file content, and one that cannot be opened counts as still, kind 2.
  // Extensions match in any case. A dot in a folder name, as in a.b\noext, does not start an
  // extension, and unknown or empty extensions give -1.
  struct Case {
    WString path;
    int32_t kind;
    int32_t real;
  } cases[] = {
      {animPath, 1, 0}, {stillPath, 2, 0}, {u"missing.gif", 2, 0}, {u"a.Jpeg", 2, 0},  {u"x\\clip.Mp4", 3, 0},
      {u"m.mpa", 3, 0}, {u"s.AIFF", 4, 0}, {u"t.rtf", 0, 0},       {u"f.swf", 1, 0},   {u"r.rm", 4, 1},
      {u"r.RAM", 4, 1}, {u"noext", -1, 0}, {u"a.b\\noext", -1, 0}, {u"x.docx", -1, 0}, {u"x.", -1, 0},
  };
  for (const Case& c : cases) {
    // Starting from 7 shows that the function writes the flag for each path, including those where
    // the answer is 0.
    int32_t real = 7;
    EXPECT_EQ(GetMediaKindFromExtension(c.path, &real), c.kind) << c.path.ToUtf8();
    EXPECT_EQ(real, c.real) << c.path.ToUtf8();
  }
  EXPECT_EQ(GetMediaKindFromExtension(u"r.ra"), 4);
}

TEST(Res, SkinControlBarHeight) {
  // Names are compared without regard to case, but a leading space counts: None gives 0 and the
  // same name after a space gives 20. With strip set, a name that has no dot gives 0, although
  // Nemesis gives 28 without it. Unknown and empty names give 0.
  struct Case {
    const char16_t* name;
    bool strip;
    int32_t height;
  } cases[] = {
      {u"nemesis.swf", true, 28},  {u"Nemesis", true, 0}, {u"Nemesis", false, 28}, {u"None.swf", true, 0},
      {u" None.swf", true, 20},    {u"", false, 0},       {u"SILVER", false, 56},  {u"iskin.x.y", true, 30},
      {u"Dark Sunset", false, 23}, {u"Mare", false, 60},  {u"Other", false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSkinControlBarHeight(c.name, c.strip), c.height) << WString(c.name).ToUtf8();
}

std::vector<uint8_t> Deflate(const std::string& text) {
  // compressBound gives the worst-case size to allocate; compress then puts the real size into the
  // same variable, and the buffer is cut down to it.
  uLongf size = compressBound(uLong(text.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())), Z_OK);
  out.resize(size);
  return out;
}

TEST_F(ResFiles, ReadsPackagedBytes) {
  // A "program file": junk, a plain block at 100, a zlib block after it.
  const std::string plain = "plain resource bytes";
  const std::string text(5000, 'z');
  const std::vector<uint8_t> packed = Deflate(text);
  // Room for all of it first: GCC 12 takes an insert into the 100 bytes for
  // a write past them (-Warray-bounds).
  std::vector<uint8_t> program;
  // The second packed block is room for the corrupt copy appended later, which has the same length
  // as the first.
  program.reserve(100 + plain.size() + 2 * packed.size() + 16);
  program.assign(100, 0xCC);
  program.insert(program.end(), plain.begin(), plain.end());
  // This is 120, after 100 filler bytes and 20 plain ones.
  const uint32_t zipAt = uint32_t(program.size());
  program.insert(program.end(), packed.begin(), packed.end());
  program.insert(program.end(), 16, 0xEE);
  const WString path = WString::FromUtf8(Write("viewer", program));
  // Taken before the corrupt block is appended, so it is the size of the first file, which the
  // cases below read.
  const uint32_t fileSize = uint32_t(program.size());
  const uint32_t zipLen = uint32_t(packed.size());
  // Two bytes in the middle are changed while the length and both ends stay the same, so the
  // damage shows up only while inflating.
  std::vector<uint8_t> corrupt = packed;
  corrupt[zipLen / 2] ^= 0xFF;
  corrupt[zipLen / 2 + 1] ^= 0x55;
  const uint32_t badAt = fileSize;
  program.insert(program.end(), corrupt.begin(), corrupt.end());
  const WString path2 = WString::FromUtf8(Write("viewer2", program));

  // On success the uncompressed length is set to the real size, so 9000 becomes 5000 and a plain
  // block's 0 becomes 20; on failure it stays as given. A length that is too small fails instead
  // of returning part of the data. The cut stream lacks only the final four bytes, zlib's
  // checksum. In the last case, 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which would look like
  // a place inside the file, so the bounds check must not rely on that sum.
  struct Case {
    const char* what;
    uint32_t offset, stored, flags, uncompressed;
    bool ok;
    std::string data;
    uint32_t uncompressedAfter;
  } cases[] = {
      {"plain", 100, uint32_t(plain.size()), 0, 0, true, plain, uint32_t(plain.size())},
      {"zlib", zipAt, zipLen, 1, 5000, true, text, 5000},
      {"zlib, larger length", zipAt, zipLen, 1, 9000, true, text, 5000},
      {"zlib, huge length", zipAt, zipLen, 1, 0xFFFFFFFF, true, text, 5000},
      {"zlib, smaller length", zipAt, zipLen, 1, 4999, false, "", 4999},
      {"zlib, cut stream", zipAt, zipLen - 4, 1, 5000, false, "", 5000},
      {"not zlib", 100, uint32_t(plain.size()), 1, 100, false, "", 100},
      {"offset past the end", fileSize + 1, 4, 0, 0, false, "", 0},
      {"length past the end", 100, fileSize, 0, 0, false, "", 0},
      {"length larger than the file", 1, 0xFFFFFFFF, 0, 0, false, "", 0},
      {"offset and length wrap", 0xFFFFFFF0, 0x20, 0, 0, false, "", 0},
  };
  // All cases run twice, first through an open handle, whose ownership passes to the program file
  // module, and then with no handle, so that the file has to be opened by its path.
  for (bool kept : {true, false}) {
    if (kept) {
      auto file = std::make_unique<CBinaryFile>();
      ASSERT_TRUE(file->Open(path));
      SetProgramFileHandle(std::move(file));
    } else {
      CloseProgramFileHandle();
      SetProgramFilePath(path);
    }
    for (const Case& c : cases) {
      CRes res;
      res.m_nFileOffset = c.offset;
      res.m_nStoredLength = c.stored;
      res.m_nFlags = c.flags;
      res.m_nUncompressedLength = c.uncompressed;
      // The old contents must not survive: a failed read has to leave the buffer empty.
      std::vector<uint8_t> data{1, 2};
      EXPECT_EQ(ReadResourceData(&res, data), c.ok) << c.what;
      EXPECT_EQ(std::string(data.begin(), data.end()), c.data) << c.what;
      EXPECT_EQ(res.m_nUncompressedLength, c.uncompressedAfter) << c.what;
    }
  }

  // A corrupt stream fails.
  SetProgramFilePath(path2);
  CRes bad;
  // This offset is the end of the first file, so the block exists only in the second one.
  bad.m_nFileOffset = badAt;
  bad.m_nStoredLength = zipLen;
  bad.m_nFlags = RESFLAG_COMPRESSED;
  bad.m_nUncompressedLength = 5000;
  std::vector<uint8_t> data;
  EXPECT_FALSE(ReadResourceData(&bad, data));
  EXPECT_TRUE(data.empty());

  // No program file at all.
  SetProgramFilePath(WString::FromUtf8(dir_ + "/none"));
  // With a path that leads nowhere the read returns false, as it does for a null resource.
  CRes res;
  res.m_nFileOffset = 100;
  res.m_nStoredLength = 4;
  EXPECT_FALSE(ReadResourceData(&res, data));
  EXPECT_FALSE(ReadResourceData(nullptr, data));
}

}  // namespace
