// The installed language from the profile, the language pack beside the
// program, and the reading of a pack.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "actions/RunState.h"
#include "common/InstalledLanguage.h"
#include "platform/sys/Profile.h"

namespace {

// Checks how the installed language is found and how a language pack is read. The fixture points
// XDG_CONFIG_HOME at a new temporary directory, so the settings written by SetCode stay apart from
// those of the user, and it puts the variable back afterwards. The code read from the profile
// decides the student language name, and in a separate step a code selects a pack file beside the
// program. The LanguagePack tests need no fixture, since they hand text straight to the parser.
class InstalledLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "language_XXXXXX";
    // mkdtemp replaces the six X characters in place, so dir_ can take the name only after this
    // call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) saved_ = old;
    // Tells an unset variable from one set to an empty string, so that TearDown restores the right
    // one of the two.
    hadSaved_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (hadSaved_) setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(dir_);
  }
  void SetCode(const char16_t* code) {
    Profile& profile = AppProfile();
    // A null code removes the entry, which is a different case from storing an empty string.
    if (code) ASSERT_TRUE(profile.WriteString(LanguageSettingsSection(company_, product_).str(), u"LANGUAGE", code));
    else profile.DeleteEntry(LanguageSettingsSection(company_, product_).str(), u"LANGUAGE");
  }

  std::string dir_, saved_;
  bool hadSaved_ = false;
  WString company_{u"Ostrabyte"}, product_{u"Viewer"};
};

TEST_F(InstalledLanguage, CodeFromTheProfile) {
  struct Case {
    const char16_t* stored;  // none: no value
    const char16_t* code;
    const char16_t* emptyForEnglish;
    const char16_t* student;
  };
  // A stored code counts only with three letters and comes back in its stored case, so "" and
  // "FRAN" fall back to "ENG". English gives an empty result on request in either case, and the
  // unknown "XYZ" is returned as it is but has "English" as its student name.
  const Case cases[] = {
      {nullptr, u"ENG", u"", u"English"},   {u"FRA", u"FRA", u"FRA", u"French"},  {u"fra", u"fra", u"fra", u"French"},
      {u"eng", u"eng", u"", u"English"},    {u"", u"ENG", u"", u"English"},       {u"FRAN", u"ENG", u"", u"English"},
      {u"SVE", u"SVE", u"SVE", u"Swedish"}, {u"XYZ", u"XYZ", u"XYZ", u"English"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? WString(c.stored).ToUtf8() : "none");
    SetCode(c.stored);
    EXPECT_EQ(GetInstalledLanguage(company_, product_, false), c.code);
    EXPECT_EQ(GetInstalledLanguage(company_, product_, true), c.emptyForEnglish);
    EXPECT_EQ(StudentLanguageName(GetInstalledLanguage(company_, product_, false)), c.student);
  }
  // Another product keeps a setting of its own.
  SetCode(u"GER");
  EXPECT_EQ(GetInstalledLanguage(company_, WString(u"Sender"), false), u"ENG");
}

TEST_F(InstalledLanguage, PackBesideTheProgram) {
  // Only the directory is created and no program file: the path just supplies the place and the
  // name to build on.
  const WString program = WString::FromUtf8(dir_ + "/bin/ResultSender.exe");
  std::filesystem::create_directories(dir_ + "/bin");
  std::ofstream(dir_ + "/bin/ResultSenderRes.fra") << "1\tx\n";
  std::ofstream(dir_ + "/bin/Strings.dll") << "1\tx\n";
  std::ofstream(dir_ + "/bin/Strings.GER") << "1\tx\n";
  struct Case {
    const char16_t* code;
    const char16_t* base;  // none: without a base name
    std::string found;     // empty: FALSE
  };
  // Without a base name the file is the program's name plus "Res" and the code as extension. With
  // one it is the base name plus the code, or ".dll" for English. The path has the spelling found
  // on disk, so "FRA" gives "ResultSenderRes.fra".
  const Case cases[] = {
      {u"fra", nullptr, "/bin/ResultSenderRes.fra"},
      {u"FRA", nullptr, "/bin/ResultSenderRes.fra"},  // names match without regard to case
      {u"ENG", nullptr, ""},
      {u"FRAN", nullptr, ""},
      {u"ENG", u"Strings", "/bin/Strings.dll"},
      {u"ger", u"Strings", "/bin/Strings.GER"},
      {u"SPA", u"Strings", ""},
      {u"../", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WString(c.code).ToUtf8());
    WString path, base = c.base ? WString(c.base) : WString();
    bool found = FindLanguageResourceFor(program, WString(c.code), path, c.base ? &base : nullptr);
    EXPECT_EQ(found, !c.found.empty());
    if (found) {
      EXPECT_EQ(path.ToUtf8(), dir_ + c.found);
    }
  }
}

TEST(LanguagePack, LinesEscapesAndBadInput) {
  LanguagePack pack;
  ASSERT_TRUE(
      ParseLanguagePack("# comment\r\n32018\tLigne 1\\nLigne \\\"2\\\"\r\n\nx\tbad\n\tnone\n"
                        "99999999999\ttoo big\n57344\tVisionneuse \xC3\xA9\n12\n"
                        "132.1\tTermin\xC3\xA9\n132.0\tEnvoy\xC3\xA9 !\n132.\tno control\n.1\tno dialog\n"
                        "65536.1\tdialog too big\n1.2.3\ttwo dots\n",
                        &pack));
  // Lines with a bad id are skipped and do not fail the pack. Ids with a dot go to dialogTexts
  // under dialog and control, where control 0 is valid but a missing number or dialog 65536 is
  // not.
  EXPECT_EQ(pack.strings.size(), 2u);
  EXPECT_EQ(pack.strings[32018], u"Ligne 1\nLigne \"2\"");
  EXPECT_EQ(pack.strings[57344], u"Visionneuse \u00E9");
  EXPECT_EQ(pack.dialogTexts.size(), 2u);
  EXPECT_EQ((pack.dialogTexts[{132, 1}]), u"Termin\u00E9");
  EXPECT_EQ((pack.dialogTexts[{132, 0}]), u"Envoy\u00E9 !");
  LanguagePack none;
  // Broken UTF-8, here a lead byte without its continuation, refuses the whole pack, unlike a bad
  // line.
  EXPECT_FALSE(ParseLanguagePack("1\t\xC3", &none));
  EXPECT_FALSE(ParseLanguagePack("1\t\xFF\xFE", &none));
  EXPECT_TRUE(none.strings.empty());
}

TEST(LanguagePack, HostilePacks) {
  // Ids at the 32-bit limit, a trailing backslash, a line of a megabyte and
  // a pack of a hundred thousand lines.
  LanguagePack pack;
  ASSERT_TRUE(ParseLanguagePack("4294967295\tlast\\\n4294967296\tover\n0000000001\tpadded\n7\tend\\", &pack));
  auto& strings = pack.strings;
  // 4294967295 is the largest 32-bit id and is kept, one more is dropped, and "0000000001" is
  // stored as 1. A backslash at the end of a line stays as text.
  EXPECT_EQ(strings.size(), 3u);
  EXPECT_EQ(strings[4294967295u], u"last\\");
  EXPECT_EQ(strings[1], u"padded");
  EXPECT_EQ(strings[7], u"end\\");

  std::string big = "5\t" + std::string(1 << 20, 'a') + "\n";
  for (int i = 0; i < 100000; ++i) big += std::to_string(100000 + i) + "\tline\n";
  // Clears the pack through the reference, so the count below covers only the new lines: id 5 and
  // the 100000 ids from 100000 on.
  strings.clear();
  ASSERT_TRUE(ParseLanguagePack(big, &pack));
  EXPECT_EQ(strings.size(), 100001u);
  EXPECT_EQ(strings[5].GetLength(), 1 << 20);
}

}  // namespace
