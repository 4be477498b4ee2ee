/*
 * Runs the documents folder lookup and the numbering of file names against real files in a
 * temporary folder. The first test steers the lookup through environment variables, and the second
 * fills a folder with taken names and asks for free ones.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/FileRoutines.h"
#include "platform/ScopedEnv.h"
#include "platform/sys/TempFolder.h"

namespace {

TEST(FileRoutines, DocumentsFolderEndsWithASeparator) {
  TempFolder dir;
  const std::string home = dir.GetPath() + "/home";
  mkdir(home.c_str(), 0700);
  ScopedEnv h("HOME", home.c_str());
  // The cfg folder doesn't exist yet, so the first lookup falls back to the home folder; it is
  // created further down for the second lookup.
  ScopedEnv c("XDG_CONFIG_HOME", (dir.GetPath() + "/cfg").c_str());
  EXPECT_EQ(GetMyDocumentsFolder().ToUtf8(), home + "\\");

  // A long folder name is kept whole.
  std::string docs = home + "/" + std::string(200, 'd');
  mkdir(docs.c_str(), 0700);
  mkdir((dir.GetPath() + "/cfg").c_str(), 0700);
  WriteTestFile(dir.GetPath() + "/cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + docs + "\"\n");
  WString out(u"old");
  GetMyDocumentsFolder(out);
  EXPECT_EQ(out.ToUtf8(), docs + "\\");
}

TEST(FileRoutines, UniqueNumberedNames) {
  TempFolder dir;
  const std::string root = dir.GetPath();
  for (const char* f : {"clip.wav", "clip001.wav", "movie", "a.b.c", "Photo.JPG", "full.txt"})
    WriteTestFile(root + "/" + f, "x");
  mkdir((root + "/Sub").c_str(), 0700);
  char num[8];
  // Takes full001.txt to full998.txt. Number 999 stays free, yet the expected result is a failure,
  // so 998 is the last number tried.
  for (int i = 1; i <= 998; ++i) {
    std::snprintf(num, sizeof num, "%03d", i);
    WriteTestFile(root + "/full" + num + ".txt", "x");
  }
  const WString folder = WString::FromUtf8(root);
  struct {
    const char16_t* name;
    bool changed;
    const char16_t* want;
  } cases[] = {
      {u"free.wav", false, u"free.wav"},   {u"clip.wav", true, u"clip002.wav"}, {u"clip001.wav", true, u"clip002.wav"},
      {u"CLIP.WAV", true, u"CLIP002.WAV"},  // names are matched without regard to case
      {u"movie", true, u"movie001"},       {u"a.b.c", true, u"a.b001.c"},       {u"photo.jpg", true, u"photo001.jpg"},
      {u"sub", true, u"sub001"},  // a folder takes the name as well
      {u"full.txt", false, u""},  // every number taken: gives up
  };
  // The folder must work with no separator at its end and with either kind. No case creates a
  // file, so the rounds don't affect each other.
  for (const WString& f : {folder, folder + u"\\", folder + u"/"}) {
    for (const auto& c : cases) {
      WString name(c.name);
      // The name is rewritten in place. False has two meanings: the name was free and is kept, or
      // no number was left and the name is now empty, so a caller has to look at the name too.
      EXPECT_EQ(MakeUniqueNumberedName(name, f), c.changed) << WString(c.name).ToUtf8();
      EXPECT_EQ(name, c.want) << WString(c.name).ToUtf8();
    }
  }
}

}  // namespace
