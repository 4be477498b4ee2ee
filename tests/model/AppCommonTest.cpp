/*
 * Checks the application object and its path helpers on real temporary folders. The path tests
 * call their functions directly, while the later tests construct a CAppCommon, which is the
 * current instance for as long as it lives. Environment overrides move the user's folders into a
 * temporary one, so Init works on known contents. The last test closes two titles in turn to show
 * what the application's own title gets beyond any other.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "platform/ScopedEnv.h"
#include "platform/sys/Profile.h"
#include "platform/sys/StringTable.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Styles.h"
#include "platform/ui/WindowClass.h"

namespace {

WString W(const std::string& s) { return WString::FromUtf8(s); }

TEST(AppCommon, ParentFolder) {
  // A trailing separator does not count as a level, so the first two paths share the parent C:\a.
  // Text without a separator comes back whole, and empty text stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\a\\b\\", "C:\\a"}, {"C:\\a\\b", "C:\\a"}, {"name", "name"}, {"/home/u/title.xml", "/home/u"}, {"", ""},
  };
  for (const auto& [path, parent] : cases) EXPECT_EQ(CAppCommon::GetParentFolder(W(path)).ToUtf8(), parent) << path;
}

TEST(AppCommon, CreateFolderPathMakesEveryLevel) {
  TempFolder temp;
  const std::string& base = temp.GetPath();
  // Both separators split levels, even mixed in one path.
  EXPECT_TRUE(CreateFolderPath(W(base + "\\one\\two/three")));
  EXPECT_TRUE(std::filesystem::is_directory(base + "/one/two/three"));
  EXPECT_TRUE(CreateFolderPath(W(base + "/one/two")));  // existing levels are fine

  // A level that is a file stops the walk.
  WriteTestFile(base + "/file", "x");
  EXPECT_FALSE(CreateFolderPath(W(base + "/file/below")));
  // Drive and network forms name nothing here.
  EXPECT_FALSE(CreateFolderPath(W("C:\\vendule-test\\a")));
  EXPECT_FALSE(CreateFolderPath(W("\\\\server\\share\\a")));
}

TEST(AppCommon, FileMissingOrEmpty) {
  TempFolder temp;
  const std::string& base = temp.GetPath();
  WriteTestFile(base + "/empty", "");
  WriteTestFile(base + "/full", "x");
  EXPECT_TRUE(IsFileMissingOrEmpty(W(base + "/missing")));
  EXPECT_TRUE(IsFileMissingOrEmpty(W(base + "/empty")));
  EXPECT_FALSE(IsFileMissingOrEmpty(W(base + "/full")));
  // A folder exists but is not a file with content, so it counts as missing.
  EXPECT_TRUE(IsFileMissingOrEmpty(W(base)));
}

TEST(AppCommon, InitSetsNamesFoldersAndMessages) {
  TempFolder temp;
  // Both variables must be set before Init, which looks up the Documents folder made below under
  // HOME.
  ScopedEnv config("XDG_CONFIG_HOME", temp.GetPath().c_str());
  ScopedEnv home("HOME", temp.GetPath().c_str());
  std::filesystem::create_directory(temp.GetPath() + "/Documents");
  {
    // This scope ends the first object's life before the second is made, so the instance pointer
    // can be seen going back to null.
    CAppCommon app;
    EXPECT_EQ(CAppCommon::Instance(), &app);
    ASSERT_TRUE(app.Init());
    EXPECT_EQ(app.m_strAppTitle.ToUtf8(), "Vendule");
    EXPECT_EQ(app.m_strCompanyName.ToUtf8(), "Ostrabyte");
    EXPECT_EQ(app.m_strProgramFolder.ToUtf8(), std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    EXPECT_EQ(app.m_bRunMode, 0);
    EXPECT_EQ(app.m_titleMessages.size(), 60u);
    const ui::WindowClass* objects = ui::FindWindowClass(app.m_strObjectWndClass);
    const ui::WindowClass* popups = ui::FindWindowClass(app.m_strPopupWndClass);
    ASSERT_TRUE(objects && popups);
    EXPECT_EQ(objects->style, UINT(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(objects->cursor, ui::Cursor::Standard(IDC_ARROW));
    EXPECT_EQ(popups->style, UINT(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(popups->cursor, nullptr);
    EXPECT_EQ(popups->icon, 128);
    EXPECT_EQ(app.m_cursors[3], ui::Cursor::Standard(IDC_HAND));
    // The subfolder is joined with a backslash to a path in slashes, so the expected text mixes
    // both.
    const std::string folder = temp.GetPath() + "/Documents\\My Titles";
    EXPECT_EQ(app.g_TitleData.m_strBaseFolder.ToUtf8(), folder);
    EXPECT_EQ(app.g_TitleData.m_strTitleFolder.ToUtf8(), folder);

    WString message;
    EXPECT_TRUE(app.SetTitleMessage(IDS_TEST_PASSED, W("Well done")));
    EXPECT_TRUE(app.GetTitleMessage(IDS_TEST_PASSED, message, false));
    EXPECT_EQ(message.ToUtf8(), "Well done");
  }
  EXPECT_EQ(CAppCommon::Instance(), nullptr);

  // The profile's folder is taken as it is, existing or not.
  ASSERT_TRUE(AppProfile().WriteString(u"general", u"DefTitlesDir", u"/nowhere/titles"));
  // The new object reads the profile entry just written, which replaces the default folder under
  // Documents.
  CAppCommon app;
  app.Init();
  EXPECT_EQ(app.g_TitleData.m_strTitleFolder.ToUtf8(), "/nowhere/titles");
}

// Counted outside the test because the hook's lambda captures nothing.
int g_viewResets = 0;

TEST(AppCommon, ClosingTheOwnTitleResetsTheViewAndForgetsThePath) {
  g_viewResets = 0;
  SetMainViewCloseHook([] { ++g_viewResets; });
  CAppCommon app;
  CTitleData other;
  // Both titles start with equal contents, so each difference below comes from which one is
  // closed.
  for (CTitleData* title : {&app.g_TitleData, &other}) {
    title->m_strFilePath = W("/titles/course.xml");
    title->m_pRoot = new CPlate(title, nullptr, TAG_TITL, W("Course"));
    title->m_nVersion = 12;
  }
  // Another title loses its tree and version but keeps its path, and the main view is left alone.
  app.CloseTitle(&other);
  EXPECT_EQ(g_viewResets, 0);
  EXPECT_EQ(other.m_pRoot, nullptr);
  EXPECT_EQ(other.m_nVersion, 0);
  EXPECT_EQ(other.m_strFilePath.ToUtf8(), "/titles/course.xml");

  app.CloseTitle(&app.g_TitleData);
  EXPECT_EQ(g_viewResets, 1);
  EXPECT_EQ(app.g_TitleData.m_pRoot, nullptr);
  EXPECT_TRUE(app.g_TitleData.m_strFilePath.IsEmpty());
  // The hook is global, so it is taken out before later tests run.
  SetMainViewCloseHook(nullptr);
}

}  // namespace
