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

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs a shell command line; answers its exit status and standard output.
int RunCommand(const std::string& command, std::string* out) {
  FILE* pipe = ::popen(command.c_str(), "r");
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
    std::ofstream(program_, std::ios::binary) << ReadFile(VENDULE_VIEWER_PROGRAM);
    ASSERT_EQ(::chmod(program_.c_str(), 0700), 0);
    // The packaged title's pictures lie beside the program.
    ASSERT_EQ(std::system(("cp -r '" + std::string(VENDULE_SAMPLES) + "/pictures' '" + folder_.GetPath() + "/'").c_str()),
              0);
  }
  int Start(std::string* out) {
    const std::string env = "VENDULE_HOST=headless VENDULE_CLOSE_AFTER_START=1 XDG_CONFIG_HOME='" +
                            folder_.GetPath() + "/config' VENDULE_SCREENSHOT='" + folder_.GetPath() + "/shot.png' ";
    return RunCommand(env + "'" + program_ + "' 2>&1", out);
  }

  TempFolder folder_{"VenduleProgram-"};
  std::string program_;
};

TEST_F(PackagedViewer, StartsOnThePackagedTitlesFirstPage) {
  ContainerWriter w;
  w.Pad(100);
  w.Header(2, u"Colours of Light");
  w.Entry({u"sample.qzt", u"", kEntryTitle, ReadFile(std::string(VENDULE_SAMPLES) + "/sample.qzt")});
  w.Entry({u"readme.txt", u"", 0, "extracted and removed at exit", true});
  ASSERT_TRUE(PackageIntoProgram(program_, w.bytes));
  std::string out;
  EXPECT_EQ(Start(&out), 0) << out;
  EXPECT_NE(out.find("first page: Welcome"), std::string::npos) << out;
  EXPECT_GT(ReadFile(folder_.GetPath() + "/shot.png").size(), 1000u);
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
