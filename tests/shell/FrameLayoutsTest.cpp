// Every frame layout through both of its users: the viewer opens a title of
// three frames (a red, a green and a blue page) in each layout and builds its
// frame set, then prints the content frame's page with the other frames
// around it. The panes each frame gets and where each colour and the bars
// land on the printed sheet are checked for all nine layouts; a layout code
// outside them gets no frame set and prints nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

#include "RunningTitle.h"
#include "runtime/WndTitle.h"
#include "shell/PagePrinting.h"
#include "support/PdfPages.h"

namespace {

struct LayoutCase {
  const char* style;  // the title's "framestyle"
  const char* red;    // the sides of each frame, as frame elements
  const char* green;
  const char* blue;
  const char* panes;  // "frame:row,column[n]" in pane order, then the outer grid
  // Where each colour and the bars print, in sheet units: "x0,y0-x1,y1",
  // "-" when it does not print; the bars' area in square units.
  const char* redAt;
  const char* greenAt;
  const char* blueAt;
  const char* barsAt;
  int barArea;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.style; }

// The frames: red 100 x 60, green (the content frame) 200 x 140, blue 80 x 50.
std::string Title(const LayoutCase& c) {
  auto frame = [](int id, const char* sides, const char* colour, int w, int h) {
    const std::string size = "<width>" + std::to_string(w) + "</width><height>" + std::to_string(h) + "</height>";
    return "<frame id='" + std::to_string(id) + "' parent='1'><name>F" + std::to_string(id) + "</name>" + sides + size +
           "<page id='" + std::to_string(id + 1) + "' parent='" + std::to_string(id) + "'><name>P" +
           std::to_string(id + 1) + "</name><bgcolor>" + colour + "</bgcolor>" + size + "</page></frame>";
  };
  return std::string(
             "<?xml version='1.0' encoding='UTF-8'?>\n<venduletitle vendulefileversion='12'>"
             "<titledata titletype='standard'><currentid>100</currentid></titledata>"
             "<objectdata><title id='1' framestyle='") +
         c.style + "' thickframe='true'><name>Layouts</name><width>400</width><height>300</height>" +
         frame(2, c.red, "FF0000", 100, 60) + frame(5, c.green, "00FF00", 200, 140) +
         frame(8, c.blue, "0000FF", 80, 50) + "</title></objectdata></venduletitle>\n";
}

class LayoutTitle : public RunningTitle {
 protected:
  void StartLayout(const LayoutCase& c) {
    std::ofstream(folder_.GetPath() + "/layouts.xml") << Title(c);
    Start(folder_.GetPath(), "layouts.xml");
  }
  CWndTitle* FrameSet() { return dynamic_cast<CWndTitle*>(g_pMainView->GetContentWindow()); }
  std::string Panes() {
    CWndTitle* set = FrameSet();
    if (!set) return "no frame set";
    std::string out;
    for (const auto& p : set->Panes())
      out += std::to_string(p->frame->GetId()) + ":" + std::to_string(p->row) + "," + std::to_string(p->column) +
             (p->nested ? "n " : " ");
    out += std::to_string(set->GetRowCount()) + "x" + std::to_string(set->GetColumnCount());
    if (CKestraPaneContainer* c = set->GetPaneContainer())
      out +=
          " nested " + std::to_string(c->splitter.GetRowCount()) + "x" + std::to_string(c->splitter.GetColumnCount());
    return out;
  }

  TempFolder folder_{"FrameLayouts-"};
};

class FrameLayouts : public LayoutTitle, public ::testing::WithParamInterface<LayoutCase> {};

// Letter paper, a quarter-inch margin, 150 dpi: 1.875 pixels a sheet unit.
int Unit(double pixel) { return int(std::lround((pixel - 37.5) / 1.875)); }

// The sheet units that `colour` covers above the footer, and their area.
std::string Extent(const pdf::Page& sheet, uint32_t colour, int* area = nullptr) {
  int x0 = sheet.width, y0 = sheet.height, x1 = -1, y1 = -1, n = 0;
  const int footer = int(37.5 + 800 * 1.875);
  for (int y = 0; y < std::min(sheet.height, footer); ++y)
    for (int x = 0; x < sheet.width; ++x)
      if (sheet.At(x, y) == colour) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        ++n;
      }
  if (area) *area = int(std::lround(n / (1.875 * 1.875)));
  if (x1 < 0) return "-";
  return std::to_string(Unit(x0)) + "," + std::to_string(Unit(y0)) + "-" + std::to_string(Unit(x1 + 1)) + "," +
         std::to_string(Unit(y1 + 1));
}

// Two extents agree when each edge is within one unit (the printer's scaling).
bool Near(const std::string& got, const std::string& want) {
  int a[4], b[4];
  if (got == "-" || want == "-") return got == want;
  if (std::sscanf(got.c_str(), "%d,%d-%d,%d", &a[0], &a[1], &a[2], &a[3]) != 4 ||
      std::sscanf(want.c_str(), "%d,%d-%d,%d", &b[0], &b[1], &b[2], &b[3]) != 4)
    return false;
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[i] - b[i]) > 1) return false;
  return true;
}

TEST_P(FrameLayouts, PanesAndPrintedSheetFollowTheLayout) {
  const LayoutCase& c = GetParam();
  StartLayout(c);
  EXPECT_EQ(Panes(), c.panes);

  // The content frame's page, printed with the frames around it.
  TempFolder out("FrameLayoutsPrint-");
  const std::string pdf = out.GetPath() + "/sheet.pdf";
  host_.QueuePrintToPdf(pdf);
  PrintPages(nullptr);
  ASSERT_EQ(host_.PrintPrompts().size(), 1u);
  const auto sheets = pdf::Render(pdf, 150);
  ASSERT_EQ(sheets.size(), 1u);
  const std::string red = Extent(sheets[0], 0xFF0000), green = Extent(sheets[0], 0x00FF00),
                    blue = Extent(sheets[0], 0x0000FF);
  int barArea = 0;
  const std::string bars = Extent(sheets[0], 0x000000, &barArea);
  EXPECT_PRED2(Near, red, c.redAt);
  EXPECT_PRED2(Near, green, c.greenAt);
  EXPECT_PRED2(Near, blue, c.blueAt);
  EXPECT_PRED2(Near, bars, c.barsAt);
  EXPECT_NEAR(barArea, c.barArea, c.barArea / 20.0 + 2);
}

INSTANTIATE_TEST_SUITE_P(
    All, FrameLayouts,
    ::testing::Values(LayoutCase{"contentmain", "<leftframe/>", "<rightframe/>", "", "2:0,0 5:0,1 1x2",
                                 "169,345-269,405", "273,345-472,485", "-", "270,345-272,485", 297},
                      LayoutCase{"bannercontentmain", "<topframe/>", "<rightframe/><bottomframe/>",
                                 "<leftframe/><bottomframe/>", "2:0,0 5:0,1n 8:0,0n 2x1 nested 1x2", "179,314-279,374",
                                 "263,377-462,517", "179,377-258,426", "179,375-462,517", 751},
                      LayoutCase{"headermain", "<topframe/>", "<bottomframe/>", "", "2:0,0 5:1,0 2x1",
                                 "221,314-320,374", "221,377-420,517", "-", "221,375-420,376", 319},
                      LayoutCase{"bannerlogocontentmain", "<topframe/><leftframe/>", "<bottomframe/><rightframe/>",
                                 "<topframe/><rightframe/>", "2:0,0 5:1,1 8:0,1 2x2", "169,314-269,374",
                                 "273,377-472,517", "273,314-352,363", "169,314-472,517", 912},
                      LayoutCase{"footermain", "<bottomframe/>", "<topframe/>", "", "2:1,0 5:0,0 2x1",
                                 "221,457-320,517", "221,314-420,454", "-", "221,455-420,456", 319},
                      LayoutCase{"topbottom", "<topframe/>", "<bottomframe/>", "", "2:0,0 5:1,0 2x1", "221,314-320,374",
                                 "221,377-420,517", "-", "221,375-420,376", 319},
                      LayoutCase{"leftright", "<leftframe/>", "<rightframe/>", "", "2:0,0 5:0,1 1x2", "169,345-269,405",
                                 "273,345-472,485", "-", "270,345-272,485", 297},
                      LayoutCase{"bannercontentmain2", "<leftframe/>", "<rightframe/><bottomframe/>",
                                 "<topframe/><rightframe/>", "2:0,0 5:1,0n 8:0,0n 1x2 nested 2x1", "169,319-269,378",
                                 "273,373-472,512", "273,319-352,368", "270,319-472,512", 837},
                      LayoutCase{"rightcontentmain", "<rightframe/>", "<leftframe/>", "", "2:0,1 5:0,0 1x2",
                                 "373,345-472,405", "169,345-368,485", "-", "369,345-371,485", 297}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.style); });

// A layout code that no layout has (a title from a newer writer): the frame
// set is not built and printing finds nothing to print.
TEST_F(LayoutTitle, UnknownLayoutBuildsNoFramesAndPrintsNothing) {
  StartLayout(LayoutCase{"contentmain", "<leftframe/>", "<rightframe/>", "", "", "", "", "", "", 0});
  CPlate* root = app_.g_TitleData.m_pRoot;
  root->m_nFrameStyle = 10;
  CWndTitle set;
  EXPECT_FALSE(set.CreateFrames(g_pMainView, root));
  EXPECT_TRUE(set.Panes().empty());
  host_.QueuePrintCancel();
  PrintPages(nullptr);
  EXPECT_TRUE(host_.PrintPrompts().empty());
}

}  // namespace
