/*
 * Checks that Profile keeps sections, names and values in an ini file, and how that file changes
 * on disk. Each test writes through one instance and usually reads through a second one on the
 * same path, so that the values must come from the file and not from the writer's memory. Inode
 * numbers and file sizes tell a replaced file from one that was appended to. Other tests cover
 * batches, files that are damaged or cannot be read, and changes made by someone else.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ScopedEnv.h"
#include "platform/sys/Profile.h"
#include "platform/sys/TempFolder.h"

namespace {

using namespace std::string_literals;

struct Triple {
  std::u16string section, name, value;
};

// Each entry holds something the file format itself gives a meaning to: brackets, equals signs,
// semicolons, number signs, blanks at the ends, line breaks, backslashes, control characters or
// lone surrogates. They come back unchanged only if writing escapes what reading would otherwise
// trim, split or take for syntax.
const Triple kHostile[] = {
    {u"general", u"DefTitlesDir", u"/home/u/My Titles"},
    {u"SaveState-course.qzt(Intro [1])", u"Var=x-Value", u"a=b=c"},
    {u"[x]", u"[k]", u"[v]"},
    {u"s;c", u";key", u"; not a comment"},
    {u"#s", u"#k", u"# v"},
    {u"  lead", u" key ", u"  two blanks  "},
    {u"nl\nsec", u"k\r\nk", u"line1\nline2\r\n"},
    {u"tab\t", u"\\back\\", u"C:\\path\\"},
    {u"\u00fcn\u00ef", u"\u043a\u043b\u044e\u0447", u"\u5024 \U0001F600"},
    {u"", u"", u""},
    {u"ctrl", u"\x01\x1b", u"\x7f\\x41"},
    {u"surrogate", u"lone", u"\xD800x\xDC00"},
    {u"blank", u" ", u" "},
};

class ProfileTest : public ::testing::Test {
 protected:
  TempFolder dir_;
  // The folder sub does not exist when a test begins, so the first write has to create it. Tests
  // that place a file there themselves must make the folder first.
  std::string Path() const { return dir_.GetPath() + "/sub/profile.ini"; }
};

TEST_F(ProfileTest, HostileNamesAndValuesRoundTrip) {
  {
    Profile p(Path());
    for (const auto& t : kHostile) ASSERT_TRUE(p.WriteString(t.section, t.name, t.value));
  }
  Profile fresh(Path());  // parses the file anew
  for (const auto& t : kHostile) {
    // The default is a text no entry holds, so a lost entry cannot pass for the one whose value is
    // empty.
    EXPECT_EQ(fresh.GetString(t.section, t.name, u"<missing>").str(), t.value)
        << WString(t.section).ToUtf8() << " / " << WString(t.name).ToUtf8();
  }
  // Names are matched without regard to case; a rewrite replaces the value.
  EXPECT_EQ(fresh.GetString(u"GENERAL", u"deftitlesdir"), u"/home/u/My Titles");
  ASSERT_TRUE(fresh.WriteString(u"General", u"DEFTITLESDIR", u"/other"));
  EXPECT_EQ(Profile(Path()).GetString(u"general", u"DefTitlesDir"), u"/other");
}

TEST_F(ProfileTest, IntegersAndDefaults) {
  Profile p(Path());
  EXPECT_EQ(p.GetInt(u"s", u"n", 7), 7);
  EXPECT_EQ(p.GetString(u"s", u"n", u"dflt"), u"dflt");
  ASSERT_TRUE(p.WriteInt(u"s", u"n", -5));
  EXPECT_EQ(p.GetInt(u"s", u"n", 7), -5);
  EXPECT_EQ(p.GetString(u"s", u"n"), u"-5");
  // Reading takes the leading number and ignores the rest, so "12abc" gives 12. Text without any
  // digit, even a bare "-", gives the caller's default, here 9, and 99999999999 is held at the
  // largest 32-bit value.
  struct {
    const char16_t* text;
    int want;
  } cases[] = {
      {u"12abc", 12}, {u" 42", 42}, {u"+3", 3}, {u"abc", 9}, {u"", 9}, {u"-", 9}, {u"99999999999", 2147483647}};
  for (const auto& c : cases) {
    ASSERT_TRUE(p.WriteString(u"s", u"v", c.text));
    EXPECT_EQ(p.GetInt(u"s", u"v", 9), c.want) << WString(c.text).ToUtf8();
  }
}

TEST_F(ProfileTest, DeletesEntriesAndSections) {
  Profile p(Path());
  ASSERT_TRUE(p.WriteString(u"Bookmarks-a", u"Bookmark0-Name", u"one"));
  ASSERT_TRUE(p.WriteString(u"Bookmarks-a", u"Bookmark1-Name", u"two"));
  ASSERT_TRUE(p.WriteString(u"other", u"keep", u"yes"));
  EXPECT_TRUE(p.DeleteEntry(u"bookmarks-A", u"BOOKMARK0-name"));
  // Deleting what is not there counts as success: the entry is gone either way.
  EXPECT_TRUE(p.DeleteEntry(u"Bookmarks-a", u"absent"));
  EXPECT_TRUE(p.DeleteEntry(u"absent", u"absent"));
  Profile q(Path());
  EXPECT_EQ(q.GetString(u"Bookmarks-a", u"Bookmark0-Name", u"gone"), u"gone");
  EXPECT_EQ(q.GetString(u"Bookmarks-a", u"Bookmark1-Name"), u"two");
  EXPECT_TRUE(q.DeleteSection(u"BOOKMARKS-A"));
  EXPECT_TRUE(q.DeleteSection(u"absent"));
  Profile r(Path());
  EXPECT_EQ(r.GetString(u"Bookmarks-a", u"Bookmark1-Name", u"gone"), u"gone");
  EXPECT_EQ(r.GetString(u"other", u"keep"), u"yes");
}

TEST_F(ProfileTest, FileIsPrivateAndWrittenWholeWithNoTemporaryLeft) {
  Profile p(Path());
  // Five writes, so that updating an existing file is covered as well as creating one.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(p.WriteInt(u"s", u"n", i));
  struct stat st;
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir_.GetPath() + "/sub").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  DIR* d = opendir((dir_.GetPath() + "/sub").c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  EXPECT_EQ(names, std::vector<std::string>{"profile.ini"});
}

TEST_F(ProfileTest, WriteFailsCleanlyWhereNoFolderCanBeMade) {
  // A regular file stands where the profile's folder would have to be, so the folder cannot be
  // made. The write must report that, and the value it could not store must not show up in a later
  // read.
  WriteTestFile(dir_.GetPath() + "/file", "x");
  Profile p(dir_.GetPath() + "/file/profile.ini");
  EXPECT_FALSE(p.WriteString(u"s", u"n", u"v"));
  EXPECT_EQ(p.GetString(u"s", u"n", u"none"), u"none");
}

TEST_F(ProfileTest, AFileThatCannotBeReadIsNeverReplaced) {
  mkdir((dir_.GetPath() + "/sub").c_str(), 0700);
  ASSERT_EQ(mkfifo(Path().c_str(), 0600), 0);  // opening it for reading would block
  Profile p(Path());
  EXPECT_EQ(p.GetString(u"s", u"n", u"dflt"), u"dflt");
  EXPECT_FALSE(p.WriteString(u"s", u"n", u"v"));
  struct stat st;
  // lstat looks at the path itself: had the write put a new file in place, the FIFO would be gone.
  ASSERT_EQ(lstat(Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ProfileTest, MalformedFileIsReadAsFarAsItGoes) {
  mkdir((dir_.GetPath() + "/sub").c_str(), 0700);
  // The s suffix builds a std::string with its full length; as a plain C string the text would end
  // at the null byte in the "binary" line.
  WriteTestFile(Path(),
                "orphan=before any section\r\n"
                "[good]\r\n"
                "  spaced  =  value with blanks  \r\n"
                "no equals sign here\n"
                "dup=first\n"
                "DUP=second\n"
                "bad\\xZZ=\\q\\x4\\\n"
                "utf=\xff\xfe ok\n"
                "\0\x01 binary=\x02\n"
                "[broken header\n"
                "lost=yes\n"
                "[good]\n"
                "later=merged\n"
                "[tail]\n"
                "last=no newline at end"s);
  Profile p(Path());
  // An entry ahead of the first header belongs to no section, so it is dropped and not filed under
  // the empty name.
  EXPECT_EQ(p.GetString(u"", u"orphan", u"-"), u"-");
  EXPECT_EQ(p.GetString(u"good", u"spaced"), u"value with blanks");
  EXPECT_EQ(p.GetString(u"good", u"dup"), u"second");  // the later line wins
  EXPECT_EQ(p.GetString(u"good", u"badxZZ"), u"qx4\\");
  EXPECT_EQ(p.GetString(u"good", u"utf"), u"\uFFFD\uFFFD ok");
  // A header without its closing bracket opens no section, and it also ends the one before it. The
  // line "lost" is therefore found neither under the broken name nor under "good".
  EXPECT_EQ(p.GetString(u"broken header", u"lost", u"-"), u"-");
  EXPECT_EQ(p.GetString(u"good", u"lost", u"-"), u"-");
  // The second [good] header continues the first section instead of replacing it, so the earlier
  // entries stay readable.
  EXPECT_EQ(p.GetString(u"good", u"later"), u"merged");
  EXPECT_EQ(p.GetString(u"tail", u"last"), u"no newline at end");
  // Writing keeps what could be read.
  ASSERT_TRUE(p.WriteString(u"good", u"new", u"1"));
  Profile q(Path());
  EXPECT_EQ(q.GetString(u"good", u"spaced"), u"value with blanks");
  EXPECT_EQ(q.GetString(u"tail", u"last"), u"no newline at end");
}

TEST_F(ProfileTest, SeesChangesMadeThroughAnotherInstance) {
  // Both instances exist before the file does. Each has to notice that the file changed since it
  // last looked, or a would go on answering 1 after b wrote 2.
  Profile a(Path()), b(Path());
  ASSERT_TRUE(a.WriteString(u"s", u"k", u"1"));
  EXPECT_EQ(b.GetString(u"s", u"k"), u"1");
  ASSERT_TRUE(b.WriteString(u"s", u"k", u"2"));
  EXPECT_EQ(a.GetString(u"s", u"k"), u"2");
}

TEST_F(ProfileTest, ABatchWritesTheFileOnceWhenItEnds) {
  Profile writer(Path()), reader(Path());
  ASSERT_TRUE(writer.WriteString(u"Keep", u"k", u"old"));
  struct stat before {};
  ASSERT_EQ(stat(Path().c_str(), &before), 0);
  {
    Profile::Batch batch(writer);
    {
      // Batches nest: the end of the inner one must not write, since the outer one is still open.
      // The checks further down run after the inner batch has ended.
      Profile::Batch inner(writer);
      for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(writer.WriteString(u"SaveState-t", WString::Format(u"Var%d-Value", i).view(), u"v"));
    }
    ASSERT_TRUE(writer.WriteString(u"keep", u"K", u"new"));  // same entry, other case
    EXPECT_TRUE(writer.DeleteEntry(u"SAVESTATE-T", u"var0-value"));
    // Nothing on disk yet; the writer sees its own changes.
    struct stat during {};
    ASSERT_EQ(stat(Path().c_str(), &during), 0);
    // The same inode shows that the file was not replaced, and the reader's empty answer shows
    // that nothing was appended to it either.
    EXPECT_EQ(during.st_ino, before.st_ino);
    EXPECT_EQ(reader.GetString(u"SaveState-t", u"Var5-Value"), u"");
    EXPECT_EQ(writer.GetString(u"SaveState-t", u"Var5-Value"), u"v");
  }
  Profile fresh(Path());
  EXPECT_EQ(fresh.GetString(u"savestate-T", u"VAR1999-value"), u"v");
  EXPECT_EQ(fresh.GetString(u"SaveState-t", u"Var0-Value", u"gone"), u"gone");
  EXPECT_EQ(fresh.GetString(u"Keep", u"k"), u"new");
}

// A single write to a large profile appends to the file, which stays the same
// file; the appended lines never outgrow the rest of it, and another reader
// sees every value as last written.
TEST_F(ProfileTest, ASingleWriteAppendsAndTheFileStaysBounded) {
  constexpr int kKeys = 30000;
  Profile writer(Path());
  {
    Profile::Batch batch(writer);
    // i / 1000 spreads the entries over the sections SaveState-0 to SaveState-29, 1000 in each.
    // Var7001 is thus in SaveState-7 and Var29999 in SaveState-29.
    for (int i = 0; i < kKeys; ++i)
      ASSERT_TRUE(writer.WriteString(WString::Format(u"SaveState-%d", i / 1000).view(),
                                     WString::Format(u"Var%d-Value", i).view(), u"0-start"));
  }
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(Path().c_str(), &before), 0);
  ASSERT_TRUE(writer.WriteString(u"savestate-7", u"VAR7001-value", u"0-changed = [x]"));
  ASSERT_TRUE(writer.WriteString(u"New Section", u"k", u"v"));
  ASSERT_EQ(stat(Path().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // Each append is a header line and an entry line. Written without escapes these two take 14 + 30
  // and 14 + 4 bytes, 62 in all.
  EXPECT_LT(after.st_size - before.st_size, 100);
  {
    Profile fresh(Path());
    EXPECT_EQ(fresh.GetString(u"SaveState-7", u"Var7001-Value"), u"0-changed = [x]");
    EXPECT_EQ(fresh.GetString(u"SaveState-7", u"Var7002-Value"), u"0-start");
    EXPECT_EQ(fresh.GetString(u"new section", u"K"), u"v");
    // The file now has two lines for Var7001, but they are one entry, so the count stays at 1000.
    EXPECT_EQ(fresh.EntryCount(u"SaveState-7"), 1000u);
  }
  // Many single writes: the file is written whole again now and then, so it
  // stays within twice its size.
  Profile reader(Path());
  // Each append takes 32 to 36 bytes, so 20000 of them come to about 709 KB, while the file starts
  // at about 679 KB. Without a whole rewrite on the way the size check would fail before the loop
  // ends.
  for (int i = 0; i < 20000; ++i) {
    ASSERT_TRUE(writer.WriteInt(u"SaveState-29", u"Var29999-Value", i));
    struct stat now {};
    ASSERT_EQ(stat(Path().c_str(), &now), 0);
    ASSERT_LE(now.st_size, 2 * before.st_size + 100) << i;
    // The reader lives through the whole loop and looks only now and then, so it has to catch up
    // over many appends, and over a rewrite, at once.
    if (i % 997 == 0) {
      ASSERT_EQ(reader.GetInt(u"SaveState-29", u"Var29999-Value", -1), i);
    }
  }
  EXPECT_EQ(Profile(Path()).GetInt(u"SaveState-29", u"Var29999-Value", -1), 19999);
  EXPECT_EQ(Profile(Path()).GetString(u"SaveState-7", u"Var7001-Value"), u"0-changed = [x]");
}

// A file changed behind the writer's back, or one whose last line is not
// ended, is written whole rather than appended to.
TEST_F(ProfileTest, AppendsOnlyToTheFileAsItWasRead) {
  mkdir((dir_.GetPath() + "/sub").c_str(), 0700);
  WriteTestFile(Path(), "[s]\nk=1\nopen=no line end");
  Profile p(Path());
  ASSERT_TRUE(p.WriteString(u"s", u"k", u"2"));
  // The first write replaces the old value in its place and ends the last line. Appending to the
  // unended line would have glued the new header onto its value.
  EXPECT_EQ(ReadTestFile(Path()), "[s]\nk=2\nopen=no line end\n");
  ASSERT_TRUE(p.WriteString(u"s", u"k", u"3"));
  // Now the file ends with a line break and is as the writer left it, so the change is added under
  // a repeated header. The later line wins when the file is read.
  EXPECT_EQ(ReadTestFile(Path()), "[s]\nk=2\nopen=no line end\n[s]\nk=3\n");
  // Another program rewrites the file in place: its content is read again
  // before the next write, which appends to it.
  WriteTestFile(Path(), "[s]\nk=9\nopen=no line end\n[t]\nk=33\n");
  ASSERT_TRUE(p.WriteString(u"u", u"x", u"y"));
  Profile fresh(Path());
  // The other program's 9 survives; a writer that trusted its own memory would have brought back
  // its 3.
  EXPECT_EQ(fresh.GetString(u"s", u"k"), u"9");
  EXPECT_EQ(fresh.GetString(u"t", u"k"), u"33");
  EXPECT_EQ(fresh.GetString(u"u", u"x"), u"y");
}

TEST_F(ProfileTest, AppProfileLivesUnderTheConfigHome) {
  // Set before AppProfile is called, so that the path leads into the temporary folder and the
  // user's own profile is not touched.
  ScopedEnv env("XDG_CONFIG_HOME", dir_.GetPath().c_str());
  Profile& p = AppProfile();
  EXPECT_EQ(p.GetPath(), dir_.GetPath() + "/Ostrabyte/Vendule/profile.ini");
  ASSERT_TRUE(p.WriteString(u"general", u"DefTitlesDir", u"x"));
  EXPECT_EQ(ReadTestFile(p.GetPath()), "[general]\nDefTitlesDir=x\n");
}

}  // namespace
