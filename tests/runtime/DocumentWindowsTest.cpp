// Documents, equations, reference lists and external objects on a page of a
// fixture title loaded by the real loader, in the headless host.
#include <gtest/gtest.h>

#include "objects/ObjReferenceList.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/richtext/TerKit.h"
#include "runtime/WndDocument.h"
#include "runtime/WndObject.h"
#include "PageTitleTest.h"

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

TEST(DocumentText, MarksEncodingsAndFontSizes) {
  EXPECT_EQ(DocumentText(std::string("\xFF\xFE" "A\0\xE9\0", 6)), WString(u"A\u00E9"));
  EXPECT_EQ(DocumentText("caf\xC3\xA9"), WString(u"caf\u00E9"));
  EXPECT_EQ(ScaleRtfFontSizes("{\\fswiss\\fs24 a\\fs9}", 150), "{\\fswiss\\fs36 a\\fs13}");
  EXPECT_EQ(ScaleRtfFontSizes("\\fs99999999999999", 200).substr(0, 3), "\\fs");
  EXPECT_EQ(ScaleRtfFontSizes("\\fs24", 100), "\\fs24");
}

}  // namespace
