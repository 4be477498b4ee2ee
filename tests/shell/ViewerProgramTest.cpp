// The viewer program itself: a copy with the sample title packaged into it
// started headless, and the real window on a display (Xvfb in the test run).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "ContainerWriter.h"
#include "model/Plate.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/hostgtk/GtkHost.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/MessageLoop.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "shell/TitleContainer.h"
#include "support/SpecialFiles.h"

namespace {

std::string ReadProgramFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs a shell command line, killed after two minutes; answers its exit
// status and standard output.
int RunCommand(const std::string& command, std::string* out) {
  std::string quoted;
  for (char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  FILE* pipe = ::popen(("timeout -s KILL 120 sh -c '" + quoted + "'").c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PackagedViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.IsValid());
    program_ = folder_.GetPath() + "/sample-course";
    std::ofstream(program_, std::ios::binary) << ReadProgramFile(VENDULE_VIEWER_PROGRAM);
    ASSERT_EQ(::chmod(program_.c_str(), 0700), 0);
    // The packaged title's pictures lie beside the program.
    ASSERT_EQ(
        std::system(("cp -r '" + std::string(VENDULE_SAMPLES) + "/pictures' '" + folder_.GetPath() + "/'").c_str()), 0);
  }
  int Start(std::string* out) {
    const std::string env = "VENDULE_HOST=headless VENDULE_CLOSE_AFTER_START=1 XDG_CONFIG_HOME='" + folder_.GetPath() +
                            "/config' VENDULE_SCREENSHOT='" + folder_.GetPath() + "/shot.png' ";
    return RunCommand(env + "'" + program_ + "' 2>&1", out);
  }

  TempFolder folder_{"VenduleProgram-"};
  std::string program_;
};

TEST_F(PackagedViewer, StartsOnThePackagedTitlesFirstPage) {
  ContainerWriter w;
  w.Pad(100);
  w.Header(2, u"Colours of Light");
  w.Entry({u"sample.qzt", u"", kEntryTitle, ReadProgramFile(std::string(VENDULE_SAMPLES) + "/sample.qzt")});
  w.Entry({u"readme.txt", u"", 0, "extracted and removed at exit", true});
  ASSERT_TRUE(PackageIntoProgram(program_, w.bytes));
  std::string out;
  EXPECT_EQ(Start(&out), 0) << out;
  EXPECT_NE(out.find("first page: Welcome"), std::string::npos) << out;
  const std::string packaged = ReadProgramFile(folder_.GetPath() + "/shot.png");
  // The same title opened as a file by an unpackaged copy draws the same
  // first page, pixel for pixel: its pictures and Next button included.
  std::string plain;
  const std::string env = "VENDULE_HOST=headless VENDULE_CLOSE_AFTER_START=1 XDG_CONFIG_HOME='" + folder_.GetPath() +
                          "/config' VENDULE_SCREENSHOT='" + folder_.GetPath() + "/plain.png' ";
  EXPECT_EQ(RunCommand(env + "'" + VENDULE_VIEWER_PROGRAM + "' '" + VENDULE_SAMPLES + "/sample.qzt' 2>&1", &plain), 0)
      << plain;
  EXPECT_GT(packaged.size(), 1000u);
  EXPECT_TRUE(packaged == ReadProgramFile(folder_.GetPath() + "/plain.png")) << "the packaged first page differs";
  // Nothing unpacked is left behind.
  EXPECT_EQ(out.find("Cannot delete"), std::string::npos) << out;
}

TEST_F(PackagedViewer, ALegacyBinaryTitleStartsToo) {
  ContainerWriter w;
  w.Header(1, u"Twin Course");
  w.Entry({u"twin.qzt", u"", kEntryTitle, ReadProgramFile(std::string(VENDULE_FIXTURES) + "/legacy/twin.qzt")});
  ASSERT_TRUE(PackageIntoProgram(program_, w.bytes));
  std::string out;
  EXPECT_EQ(Start(&out), 0) << out;
  EXPECT_NE(out.find("first page: Hello"), std::string::npos) << out;
}

TEST_F(PackagedViewer, APackagedTitleMeetsTheLoadersLimits) {
  // Nested far deeper than a title may be: refused with the loader's
  // message, as the same title opened as a file is.
  std::string deep = "<venduletitle><objectdata>";
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  ContainerWriter w;
  w.Header(1, u"Deep");
  w.Entry({u"deep.qzt", u"", kEntryTitle, deep});
  ASSERT_TRUE(PackageIntoProgram(program_, w.bytes));
  std::string out;
  EXPECT_EQ(Start(&out), 1) << out;
  EXPECT_NE(out.find("Elements are nested too deeply."), std::string::npos) << out;
}

TEST_F(PackagedViewer, TheProgramHoldsOneMarker) {
  // The publishing step patches the first marker it finds: there is one,
  // and the form-element pictures read the same one as start-up.
  const std::string image = ReadProgramFile(program_);
  std::string marker;
  for (char c : std::string("EMBED=00000000")) marker += {c, '\0'};
  size_t count = 0;
  for (size_t at = image.find(marker); at != std::string::npos; at = image.find(marker, at + 1)) ++count;
  EXPECT_EQ(count, 1u);
}

TEST_F(PackagedViewer, ATitleFileInCapitalsBesideTheProgramIsFound) {
  std::ofstream(folder_.GetPath() + "/COURSE.QZT", std::ios::binary)
      << ReadProgramFile(std::string(VENDULE_FIXTURES) + "/shell/course.qzt");
  std::string out;
  EXPECT_EQ(Start(&out), 0) << out;
  EXPECT_NE(out.find("first page: First"), std::string::npos) << out;
}

// A relative title path not found beside the program is the working folder's
// title: the viewer started in the title's own folder opens it.
TEST_F(PackagedViewer, ARelativeTitlePathIsFoundInTheWorkingFolder) {
  const std::string titles = folder_.GetPath() + "/titles";
  ASSERT_EQ(::mkdir(titles.c_str(), 0700), 0);
  std::ofstream(titles + "/rivers.xml", std::ios::binary)
      << ReadProgramFile(std::string(VENDULE_FIXTURES) + "/shell/course.qzt");
  const std::string env =
      "VENDULE_HOST=headless VENDULE_CLOSE_AFTER_START=1 XDG_CONFIG_HOME='" + folder_.GetPath() + "/config' ";
  std::string out;
  EXPECT_EQ(RunCommand("cd '" + titles + "' && " + env + "'" + VENDULE_VIEWER_PROGRAM + "' rivers.xml 2>&1", &out), 0)
      << out;
  EXPECT_NE(out.find("first page: First"), std::string::npos) << out;
  // One in neither place is still refused.
  out.clear();
  EXPECT_EQ(
      RunCommand("cd '" + titles + "' && " + env + "'" + VENDULE_VIEWER_PROGRAM + "' rivers-missing.xml 2>&1", &out), 1)
      << out;
}

TEST_F(PackagedViewer, TheUnpackedFilesGoWhenTheProgramIsKilled) {
  ContainerWriter w;
  w.Header(2, u"Colours of Light");
  w.Entry({u"sample.qzt", u"", kEntryTitle, ReadProgramFile(std::string(VENDULE_SAMPLES) + "/sample.qzt")});
  w.Entry({u"readme.txt", u"docs", 0, "extracted", true});
  ASSERT_TRUE(PackageIntoProgram(program_, w.bytes));
  const std::string temp = folder_.GetPath() + "/temp";
  ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
  // Runs until killed once its files are unpacked; then none are left.
  std::string out;
  const std::string command = "TMPDIR='" + temp + "' VENDULE_HOST=headless XDG_CONFIG_HOME='" + folder_.GetPath() +
                              "/config' '" + program_ +
                              "' >/dev/null 2>&1 & pid=$!; "
                              "for i in $(seq 600); do [ -e '" +
                              temp +
                              "'/Vendule-*/docs/readme.txt ] && break; "
                              "sleep 0.1; done; ls '" +
                              temp + "'; kill -TERM $pid; wait $pid; echo after; ls -A '" + temp + "'";
  RunCommand(command, &out);
  EXPECT_NE(out.find("Vendule-"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.find("after")), "after\n") << out;
}

TEST_F(PackagedViewer, AContainerThatCannotBeReadIsReportedOnScreen) {
  ContainerWriter w;
  w.Header(2, u"Short");
  w.Entry({u"sample.qzt", u"", kEntryTitle, "x", false, "!ENT", 1000});
  ASSERT_TRUE(PackageIntoProgram(program_, w.bytes));
  std::string out;
  EXPECT_EQ(Start(&out), 1) << out;
  // Headless runs print the message boxes they answered.
  EXPECT_NE(out.find("VenduleViewer: The title packaged in this program cannot be read"), std::string::npos) << out;
}

TEST_F(PackagedViewer, EndsWithAnErrorWhenTheContainerCannotBeRead) {
  ContainerWriter w;
  w.Header(1, u"Broken");
  w.Entry({u"../escape", u"", 0, "x"});
  ASSERT_TRUE(PackageIntoProgram(program_, w.bytes));
  std::string out;
  EXPECT_NE(Start(&out), 0) << out;
  EXPECT_EQ(out.find("first page:"), std::string::npos) << out;
  EXPECT_FALSE(std::ifstream(folder_.GetPath() + "/escape").good());
}

// A title path naming a FIFO (no writer), an endless device or a folder is
// reported as a title that cannot be opened, at once: the program neither
// waits on the FIFO nor reads the device.
TEST_F(PackagedViewer, ATitleThatIsNoRegularFileIsRefusedAtOnce) {
  for (const special_files::Kind& kind : special_files::Make(folder_.GetPath(), ".qzt")) {
    SCOPED_TRACE(kind.name);
    const std::string env =
        "VENDULE_HOST=headless VENDULE_CLOSE_AFTER_START=1 XDG_CONFIG_HOME='" + folder_.GetPath() + "/config' ";
    std::string out;
    // A program stuck on the path is killed (status 137), not waited for.
    EXPECT_EQ(RunCommand(env + "timeout -s KILL 20 '" + VENDULE_VIEWER_PROGRAM + "' '" + kind.path + "' 2>&1", &out), 1)
        << out;
  }
}

TEST(ViewerOnDisplay, ShowsTheFirstPageInARealWindow) {
  setenv("NO_AT_BRIDGE", "1", 0);
  std::unique_ptr<hostgtk::GtkHost> host = hostgtk::GtkHost::Create();
  if (!host) GTEST_SKIP() << "no display";
  TempFolder config("VenduleConfig-");
  setenv("XDG_CONFIG_HOME", config.GetPath().c_str(), 1);
  {
    CApp app;
    app.m_programPath = "/opt/vendule/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({std::string(VENDULE_FIXTURES) + "/shell/course.qzt"}));
    const HWND frame = app.GetMainFrame()->GetSafeHwnd();
    // The first page is red, 300 by 200 pixels.
    int red = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && red < 300 * 200) {
      ui::RunPending();
      host->ProcessEvents();
      red = 0;
      if (auto shot = host->CaptureFromDisplay(frame))
        for (int y = 0; y < shot->Height(); ++y)
          for (int x = 0; x < shot->Width(); ++x)
            if (ColorFromPixel(shot->PixelAt(x, y)) == RGB(255, 0, 0)) ++red;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(red, 300 * 200);
    app.GetMainFrame()->SendMessage(WM_CLOSE);
    app.ExitInstance();
    host->ProcessEvents();
  }
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
