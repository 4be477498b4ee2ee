// Buttons without a picture (hot areas) on a real display: they draw
// nothing, so the page with them shows exactly what its twin without them
// shows, at rest and after the window was covered and uncovered, minimised
// and restored (under a window manager), while a message box stands over it
// and after it closes, and after clicks; over the background, a picture and
// a text block.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ViewerOnDisplay.h"
#include "model/Variable.h"

namespace {

// Page 12 and its twin 13 draw the same: a red background, a green picture
// and a text block; page 13 adds hot areas over each of them (an invisible
// click area among them) and one in the corner that shows a message box.
// Right goes from page 12 to 13.
std::string HotAreasTitle(const std::string& picture) {
  const std::string common =
      "<bgcolor>FF0000</bgcolor>"
      "<image id=\"ID0\" parent=\"PAGE\" resource=\"1\"><name>Green</name>"
      "<possize><point><x>20</x><y>20</y></point><size><cx>120</cx><cy>70</cy></size></possize></image>"
      "<text id=\"ID1\" parent=\"PAGE\"><name>Words</name>"
      "<rtf>{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs32 CLICK ME\\par}</rtf>"
      "<possize><point><x>200</x><y>20</y></point><size><cx>180</cx><cy>60</cy></size></possize></text>";
  auto page = [&](int id, int first) {
    std::string s = common;
    for (const std::string& from : {std::string("PAGE"), std::string("ID0"), std::string("ID1")}) {
      const std::string to = from == "PAGE" ? std::to_string(id) : std::to_string(first + (from == "ID1"));
      for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    }
    return s;
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<venduletitle vendulefileversion=\"12\"><titledata titletype=\"standard\"><currentid>100</currentid>"
         "</titledata><variabledata><variable id=\"60\"><name>Clicks</name><initialvalue>0</initialvalue>"
         "</variable></variabledata>"
         "<resourcedata><resource id=\"1\" resourcetype=\"image\"><name>Green</name><relativelink>" +
         picture +
         "</relativelink></resource></resourcedata>"
         "<objectdata><title id=\"10\"><name>HotAreas</name><width>420</width><height>300</height>"
         "<page id=\"12\" parent=\"10\"><name>Twin</name>" +
         page(12, 20) +
         "<action id=\"15\" parent=\"12\" on=\"keystroke\" key=\"right\"><actionitem actiontaken=\"goto\" "
         "target=\"nextpage\"/></action></page>"
         "<page id=\"13\" parent=\"10\"><name>Hot</name>" +
         page(13, 30) +
         "<button id=\"40\" parent=\"13\"><name>OnBackground</name>"
         "<possize><point><x>300</x><y>230</y></point><size><cx>80</cx><cy>30</cy></size></possize>"
         "<actionitem actiontaken=\"displaymsg\" target=\"standardmsg\"><targetstring>Hello</targetstring>"
         "</actionitem></button>"
         "<button id=\"41\" parent=\"13\"><name>OnPicture</name>"
         "<possize><point><x>40</x><y>40</y></point><size><cx>80</cx><cy>30</cy></size></possize>"
         "<actionitem actiontaken=\"modifyvariable\" targetvariable=\"60\" modvariable=\"add\">"
         "<targetstring>1</targetstring></actionitem></button>"
         "<button id=\"42\" parent=\"13\"><name>OnText</name>"
         "<possize><point><x>205</x><y>25</y></point><size><cx>120</cx><cy>40</cy></size></possize>"
         "<actionitem actiontaken=\"modifyvariable\" targetvariable=\"60\" modvariable=\"add\">"
         "<targetstring>1</targetstring></actionitem></button>"
         "<button id=\"43\" parent=\"13\" transparent=\"true\"><name>Invisible</name>"
         "<possize><point><x>150</x><y>30</y></point><size><cx>100</cx><cy>40</cy></size></possize>"
         "<actionitem actiontaken=\"modifyvariable\" targetvariable=\"60\" modvariable=\"add\">"
         "<targetstring>1</targetstring></actionitem></button>"
         "</page></title></objectdata></venduletitle>\n";
}

// The rows of a shot outside the band from `top` to `bottom`.
viewertest::Shot WithoutBand(viewertest::Shot shot, int top, int bottom) {
  for (int y = top; y < bottom && y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] = 0;
  return shot;
}

class HotAreasOnDisplay : public viewertest::ViewerOnDisplay {
 protected:
  void SetUp() override {
    if (!gtktest::HaveTool("convert")) GTEST_SKIP() << "no ImageMagick";
    ASSERT_EQ(std::system(
                  ("convert -size 120x70 xc:#00A000 -type TrueColor BMP3:" + folder_.GetPath() + "/green.bmp").c_str()),
              0);
    Start("HotAreas", HotAreasTitle("green.bmp"));
  }
};

TEST_P(HotAreasOnDisplay, TheyDrawNothingOnAnyPath) {
  // The page without hot areas, as composed.
  const viewertest::Shot twin = PageShot();
  ASSERT_GT(twin.width, 0);
  ASSERT_EQ(twin.At(10, 10), 0xFF0000u);
  ASSERT_EQ(twin.At(60, 50), 0x00A000u);
  Xdo("windowfocus --sync " + xWindow_ + " key Right");
  ASSERT_TRUE(gtktest::PumpUntil(*host_, [&] { return g_pMainView->GetCurrentPage()->GetId() == 13; }));
  Settle(1000);  // at rest: the windows' pictures are given back
  EXPECT_EQ(viewertest::Difference(PageShotWhen(twin), twin), "") << "as shown";

  // Covered by another program's window and uncovered.
  Shell(
      "xmessage -geometry 500x400+0+0 cover >/dev/null 2>&1 & p=$!; "
      "timeout 10 xdotool search --sync --onlyvisible --name '^xmessage$' >/dev/null; sleep 0.5; kill $p");
  EXPECT_EQ(viewertest::Difference(PageShotWhen(twin), twin), "") << "after an expose";

  if (GetParam() == gtktest::Manager::kOpenbox) {
    Settle(1000);
    Xdo("windowminimize --sync " + xWindow_);
    Xdo("windowactivate --sync " + xWindow_);
    EXPECT_EQ(viewertest::Difference(PageShotWhen(twin), twin), "") << "after a minimise and restore";
  }

  // Clicks on the hot areas over the picture, the text and the page.
  Settle(1000);
  for (const std::string& at : {At(80, 55), At(265, 45), At(200, 50)})
    Xdo("mousemove --window " + at + " sleep 0.1 click 1 sleep 0.2 mousemove --window " + At(200, 150));
  EXPECT_EQ(app_.g_TitleData.FindVariableByName(u"Clicks")->GetValue(), u"3");
  EXPECT_EQ(viewertest::Difference(PageShotWhen(twin), twin), "") << "after clicks";

  // A message box over the page (shown by a click on the hot area in the
  // corner), read while it shows outside the band it stands in, then
  // closed by Return.
  Settle(1000);
  const std::string shot = folder_.GetPath() + "/under-box.ppm";
  const RECT page = PageInWindow();
  Shell(
      "count() { xdotool search --onlyvisible --name '.*' 2>/dev/null | wc -l; }; before=$(count); "
      "timeout 10 xdotool mousemove --window " +
      At(340, 245) + " click 1; for i in $(seq 100); do [ $(count) -gt $before ] && break; sleep 0.1; done; sleep 1; " +
      viewertest::ImportCommand(xWindow_, page) + " > '" + shot + "'; timeout 10 xdotool key Return");
  std::ifstream in(shot, std::ios::binary);
  const viewertest::Shot underBox =
      viewertest::ReadPpm(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  EXPECT_EQ(viewertest::Difference(WithoutBand(underBox, 92, 230), WithoutBand(twin, 92, 230)), "")
      << "under a message box";
  EXPECT_NE(viewertest::Difference(underBox, twin), "") << "the box showed";
  EXPECT_EQ(viewertest::Difference(PageShotWhen(twin), twin), "") << "after a message box";
}

INSTANTIATE_TEST_SUITE_P(Managers, HotAreasOnDisplay,
                         ::testing::Values(gtktest::Manager::kNone, gtktest::Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
