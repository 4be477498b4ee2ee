// The shared conversion control and the drawing of a text block without a
// text window.
#include <gtest/gtest.h>

#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/ObjDocument.h"
#include "objects/ObjText.h"
#include "platform/gfx/DC.h"
#include "platform/host/HeadlessHost.h"
#include "platform/richtext/TerKit.h"
#include "platform/ui/Window.h"
#include "runtime/RichTextService.h"

namespace {

// Each case goes through the shared control that InitRichTextControl sets up, so a later case also
// shows that nothing of an earlier text is left in it.
TEST(RichTextService, ConversionGivesTheWordsWithoutAFinalLineBreak) {
  host::HeadlessHost host;
  InitRichTextControl();
  struct Case {
    const char* text;
    std::u16string words;
  };
  const Case cases[] = {
      {"{\\rtf1 Hello {\\b world}\\par}", u"Hello world"},
      {"A\r\nB", u"A\rB"},  // paragraph ends as the line delimiter, CR
      {"{\\rtf1 A\\par B\\par}", u"A\rB"},
      {"\r", u"\r"},  // one character stays as it is
      {"x", u"x"},
      {nullptr, u""},
  };
  for (const Case& c : cases) {
    std::optional<WString> got = ConvertTextToRtf(c.text);
    ASSERT_TRUE(got) << (c.text ? c.text : "none");
    // Mid(1) skips the first character of the result, so only what follows it is compared. For the
    // null text this means that nothing may follow that character.
    EXPECT_EQ(got->Mid(1).ToUtf8(), WString(c.words).ToUtf8()) << (c.text ? c.text : "none");
  }
  EXPECT_TRUE(CloseSharedTextWindow());
}

// Draws one 120 x 60 text block onto a 200 x 100 blue page picture and reads the pixels back. Each
// test fills in the block, sizes the hidden control to the block's inner area, then calls
// RenderTextObject.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = new CPlate(&title_, nullptr, TAG_PAGE, WString());
    title_.m_pRoot = page_;
    text_ = new CObjText(&title_);
    page_->AppendChild(text_);
    text_->m_nWidth = 120;
    text_->m_nHeight = 60;
    picture_ = Bitmap::CreateColor(200, 100);
    dc_ = DC::CreateMemory();
    dc_->SelectBitmap(picture_);
    dc_->FillSolidRect(RECT{0, 0, 200, 100}, RGB(0, 0, 200));  // the page picture
    TerCreateParams p;
    p.style = TER_STYLE_HIDDEN;
    ASSERT_TRUE(CreateTerWindow(&p));
    control_ = p.control;
  }
  void TearDown() override { CloseTer(control_); }
  COLORREF At(int x, int y) const { return ColorFromPixel(picture_->PixelAt(x, y)); }

  // The inset is taken off both sides: Size(8) gives 104 x 44 for the 120 x 60 block.
  void Size(int inset) { ui::Window::FromHandle(control_)->MoveWindow(0, 0, 120 - 2 * inset, 60 - 2 * inset); }

  // Members are destroyed in reverse order, so the device context goes before the bitmap selected
  // into it, and the host goes last.
  host::HeadlessHost host_;
  CTitleData title_;
  CPlate* page_ = nullptr;
  CObjText* text_ = nullptr;
  std::shared_ptr<Bitmap> picture_;
  std::unique_ptr<DC> dc_;
  HWND control_ = nullptr;
};

TEST_F(RenderTest, ABlockWithoutBackgroundShowsThePagePictureBehindItsText) {
  const std::string rtf = "{\\rtf1\\fs28 Hi there}";
  text_->m_strText = CUString(rtf.data(), int(rtf.size()));
  Size(0);
  RenderTextObject(*dc_, text_, page_, 10, 10, control_, nullptr);
  EXPECT_EQ(At(100, 50), RGB(0, 0, 200));  // inside the block, no text
  // Glyph pixels are counted, not compared one by one, so the test doesn't depend on exact letter
  // shapes. The bare page has blue 200 and never counts as dark.
  int dark = 0;
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 90; ++x)
      if (GetBValue(At(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 20);
}

TEST_F(RenderTest, BackgroundColourOutlineAndBorder) {
  const std::string plain = "plain";
  text_->m_strText = CUString(plain.data(), int(plain.size()));
  text_->m_crBackground = RGB(255, 255, 0);
  text_->m_bOutline = 1;
  text_->m_crOutline = RGB(255, 0, 0);
  text_->m_nBorderSize = 2;
  text_->m_crBorder = RGB(0, 128, 0);
  text_->m_nMarginSize = 5;
  // Outline 1, border 2 and margin 5 make 8 pixels on each side.
  Size(8);
  RenderTextObject(*dc_, text_, page_, 10, 10, control_, nullptr, nullptr, nullptr);
  EXPECT_EQ(At(10, 10), RGB(255, 0, 0));  // outline
  EXPECT_EQ(At(11, 40), RGB(0, 128, 0));  // border inside it, 2 pixels
  EXPECT_EQ(At(12, 40), RGB(0, 128, 0));
  EXPECT_EQ(At(13, 40), RGB(255, 255, 0));
  // The block ends before (130, 70) and its text area before (122, 62), so this point lies in the
  // margin: the background has to fill that too.
  EXPECT_EQ(At(125, 65), RGB(255, 255, 0));  // background colour
  EXPECT_EQ(At(150, 50), RGB(0, 0, 200));    // the page beside the block
  EXPECT_EQ(At(8, 8), RGB(0, 0, 200));
}

TEST_F(RenderTest, TheWindowsCurrentDocumentIsDrawn) {
  const std::string stored = "{\\rtf1 stored}";
  text_->m_strText = CUString(stored.data(), int(stored.size()));
  TerCreateParams p;
  p.style = TER_STYLE_HIDDEN;
  const std::string now = "{\\rtf1{\\colortbl;\\red220\\green0\\blue0;}\\fs40\\cf1 NOW}";
  p.buffer = now.data();
  p.bufferLength = int(now.size());
  ASSERT_TRUE(CreateTerWindow(&p));
  Size(0);
  // The block still stores other words without a colour. Pixels of RGB(220, 0, 0) can therefore
  // come only from the document in the window passed last.
  RenderTextObject(*dc_, text_, page_, 10, 10, control_, nullptr, p.control);
  int red = 0;
  for (int y = 10; y < 70; ++y)
    for (int x = 10; x < 130; ++x)
      if (At(x, y) == RGB(220, 0, 0)) ++red;
  EXPECT_GT(red, 20);
  // Drawing from a window must not mark its document as changed.
  EXPECT_FALSE(TerIsModified(p.control));
  // TearDown closes only control_, so this second control is closed here.
  CloseTer(p.control);
}

// A block that wraps around an object above it keeps its text off that object.
TEST_F(RenderTest, WrapFramesComeFromTheObjectsAboveTheBlock) {
  std::string words = "{\\rtf1\\fs20 ";
  for (int i = 0; i < 40; ++i) words += "word ";
  words += "\\par}";
  text_->m_strText = CUString(words.data(), int(words.size()));
  text_->m_nX = 0;
  text_->m_nY = 0;
  text_->m_nTextFlags = TEXTFLAG_WRAPOBJECTS;
  auto* image = new CObjDocument(&title_);
  image->m_nId = 77;
  image->m_nX = 0;
  image->m_nY = 0;
  image->m_nWidth = 50;
  image->m_nHeight = 30;
  page_->AppendChild(image);
  const std::vector<CBaseObject*> objects{text_, image};
  Size(0);
  // The dark test below looks at red, which is 0 in the blue page picture; without white
  // underneath, every bare pixel would count as text.
  dc_->FillSolidRect(RECT{0, 0, 200, 100}, RGB(255, 255, 255));
  RenderTextObject(*dc_, text_, page_, 0, 0, control_, &objects);
  int dark = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 50; ++x)
      if (GetRValue(At(x, y)) < 128) ++dark;
  EXPECT_EQ(dark, 0);
  // Text must appear to the right of the object, or the zero above would also hold for a block
  // that drew nothing.
  int beside = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 50; x < 120; ++x)
      if (GetRValue(At(x, y)) < 128) ++beside;
  EXPECT_GT(beside, 20);
}

TEST(RichTextService, RidgeBevelIsLighterAtTopAndLeft) {
  auto b = Bitmap::CreateColor(40, 40);
  std::unique_ptr<DC> dc = DC::CreateMemory();
  dc->SelectBitmap(b);
  DrawFrameBevel(*dc, RECT{0, 0, 39, 39}, 3, 100, 100, 100, false);
  // Three lines per edge, shifted by 30, 60 and 90.
  EXPECT_EQ(ColorFromPixel(b->PixelAt(2, 20)), RGB(130, 130, 130));
  EXPECT_EQ(ColorFromPixel(b->PixelAt(1, 20)), RGB(160, 160, 160));
  EXPECT_EQ(ColorFromPixel(b->PixelAt(0, 20)), RGB(190, 190, 190));
  // The bottom edge is darkened instead: 100 - 30 = 70 on its innermost line, row 36 of rows 36 to
  // 38.
  EXPECT_EQ(ColorFromPixel(b->PixelAt(20, 36)), RGB(70, 70, 70));
}

}  // namespace
