// Documents, equations, reference lists and external objects on a page of a
// fixture title loaded by the real loader, in the headless host.
#include <gtest/gtest.h>

#include "PageTitleTest.h"
#include "objects/ObjReferenceList.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/richtext/TerKit.h"
#include "runtime/PageRenderer.h"
#include "runtime/WndDocument.h"
#include "runtime/WndObject.h"

namespace {

class DocumentWindows : public PageTitleTest {
 protected:
  void SetUp() override { LoadTitle("runtime", "runtime/windows.xml"); }
  // The number of pixels in a rectangle of the page that are not white.
  int Inked(int left, int top, int right, int bottom) {
    auto shot = host.Screenshot(view.GetSafeHwnd());
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (ColorFromPixel(shot->PixelAt(50 + x, 50 + y)) != RGB(255, 255, 255)) ++n;
    return n;
  }
  std::string ControlText(int32_t id) {
    auto* w = dynamic_cast<CWndTextView*>(page.FindWindowByObjectId(id));
    if (!w || !w->GetControl()) return "<no control>";
    auto rtf = GetTerBuffer(w->GetControl());
    return rtf ? *rtf : std::string("<none>");
  }
};

TEST_F(DocumentWindows, EachKindShowsWhatTheTitleCarries) {
  view.SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
  Show(11);
  // Plain text in the page font; RTF formatted (the extension's case does
  // not matter).
  EXPECT_NE(ControlText(12).find("Every colour bends"), std::string::npos) << ControlText(12);
  EXPECT_NE(ControlText(13).find("split light"), std::string::npos) << ControlText(13);
  EXPECT_GT(Inked(12, 12, 188, 88), 50);
  EXPECT_GT(Inked(212, 12, 388, 88), 50);
  // The equation's picture.
  EXPECT_EQ(At(30, 125), RGB(255, 0, 0));
  // The reference list names the document's source.
  EXPECT_NE(ControlText(15).find("Opticks"), std::string::npos) << ControlText(15);
  EXPECT_GT(Inked(212, 112, 388, 188), 20);
  // The external object keeps its place as a black-edged white box.
  EXPECT_EQ(At(10, 230), RGB(0, 0, 0));
  EXPECT_EQ(At(60, 230), RGB(255, 255, 255));
}

// Documents and reference lists are framed and keep a vertical bar, on
// screen and in the page picture that printing and transitions use; a
// document taller than its window scrolls by the wheel and by the bar.
TEST_F(DocumentWindows, FramedWithABarAndALongDocumentScrolls) {
  view.SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
  Show(11);
  // The page picture through the live windows, and without any (a page
  // printed that is not shown).
  auto picture = Bitmap::CreateColor(400, 300), standIn = Bitmap::CreateColor(400, 300);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(picture);
  RenderPageToDC(dc.get(), &page, Page(11), -1, -1, 0, 0, false, true);
  dc->SelectBitmap(standIn);
  RenderPageToDC(dc.get(), nullptr, Page(11), -1, -1, 0, 0, false, true);
  for (const RECT& r : {RECT{10, 10, 190, 90}, RECT{210, 10, 390, 90}, RECT{210, 110, 390, 190}}) {
    const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    for (POINT edge : {POINT{r.left, midY}, POINT{r.right - 1, midY}, POINT{midX, r.top}, POINT{midX, r.bottom - 1}}) {
      EXPECT_EQ(At(edge.x, edge.y), RGB(0, 0, 0)) << "frame on screen at " << edge.x << "," << edge.y;
      EXPECT_EQ(ColorFromPixel(picture->PixelAt(edge.x, edge.y)), RGB(0, 0, 0))
          << "frame in the page picture at " << edge.x << "," << edge.y;
    }
    // The bar's track inside the right edge, also while the text fits.
    EXPECT_EQ(At(r.right - 9, r.bottom - 5), RGB(240, 240, 240)) << r.left << "," << r.top;
    EXPECT_EQ(ColorFromPixel(picture->PixelAt(r.right - 9, r.bottom - 5)), RGB(240, 240, 240));
    // Drawn without windows, the same pixels.
    int same = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) same += picture->PixelAt(x, y) == standIn->PixelAt(x, y);
    EXPECT_EQ(same, r.Width() * r.Height()) << r.left << "," << r.top;
  }

  // The long document: 200 x 100 at (10, 10).
  page.SetPage(Page(20));
  host.RunUntilIdle();
  auto rows = [&](int top) {
    auto shot = host.Screenshot(view.GetSafeHwnd());
    std::vector<COLORREF> out;
    for (int y = top; y < top + 20; ++y)
      for (int x = 12; x < 190; ++x) out.push_back(ColorFromPixel(shot->PixelAt(50 + x, 50 + y)));
    return out;
  };
  const auto lowerBefore = rows(12 + 48);
  const auto topBefore = rows(12);
  ASSERT_GT(Inked(12, 12, 190, 32), 50);
  // One notch of the wheel: three lines of 16 pixels.
  host.Wheel(-120, POINT{50 + 100, 50 + 50});
  host.RunUntilIdle();
  EXPECT_EQ(rows(12), lowerBefore) << "the text moved up by 48 pixels";
  // A click on the bar below its thumb goes on by a window's height.
  const auto topWheeled = rows(12);
  host.Click(POINT{50 + 10 + 200 - 9, 50 + 10 + 90});
  host.RunUntilIdle();
  EXPECT_NE(rows(12), topWheeled);
  EXPECT_NE(rows(12), topBefore);
  EXPECT_GT(Inked(12, 12, 190, 32), 50);
}

TEST(DocumentText, MarksEncodingsAndFontSizes) {
  EXPECT_EQ(DocumentText(std::string("\xFF\xFE"
                                     "A\0\xE9\0",
                                     6)),
            WString(u"A\u00E9"));
  EXPECT_EQ(DocumentText("caf\xC3\xA9"), WString(u"caf\u00E9"));
  EXPECT_EQ(ScaleRtfFontSizes("{\\fswiss\\fs24 a\\fs9}", 150), "{\\fswiss\\fs36 a\\fs13}");
  EXPECT_EQ(ScaleRtfFontSizes("\\fs99999999999999", 200).substr(0, 3), "\\fs");
  EXPECT_EQ(ScaleRtfFontSizes("\\fs24", 100), "\\fs24");
}

}  // namespace
