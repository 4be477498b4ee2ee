// Pages of large pictures: each decoded at the size it is shown, within the
// page's budget of pixels (past it a picture shows as its frame, said once),
// and a page larger than a picture can be refused as too large. The pictures
// are made by ImageMagick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "PageTitleTest.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndImage.h"
#include "runtime/WndPage.h"

namespace {

constexpr COLORREF kFrameBlack = RGB(0, 0, 0), kFrameWhite = RGB(255, 255, 255);
// Five pictures of 8192 x 8192: four of them fill the page's budget.
constexpr int kPictures = 5, kShown = 40;

class PicturePage : public PageTitleTest {
 protected:
  void SetUp() override {
    CWndPage::ResetPictureBudgetReport();
    ASSERT_TRUE(folder.IsValid());
    const std::string dir = folder.GetPath();
    if (WantsPictures()) MakePictures();
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">\n"
        "<titledata titletype=\"standard\"><currentid>1000</currentid></titledata>\n<resourcedata>\n";
    for (int i = 0; i < kPictures; ++i) {
      const std::string name = "p" + std::to_string(i) + ".png";
      xml += "<resource id=\"" + std::to_string(1 + i) + "\" resourcetype=\"image\"><name>P</name><relativelink>" +
             name + "</relativelink></resource>\n";
    }
    xml +=
        "</resourcedata>\n<objectdata>\n<title id=\"100\"><name>T</name>\n<chapter id=\"101\" parent=\"100\">"
        "<name>C</name>\n<page id=\"102\" parent=\"101\"><name>Pictures</name><width>300</width><height>200</height>\n";
    for (int i = 0; i < kPictures; ++i)
      xml += "<image id=\"" + std::to_string(200 + i) + "\" parent=\"102\" resource=\"" + std::to_string(1 + i) +
             "\"><name>P</name><possize><point><x>" + std::to_string(10 + 50 * i) + "</x><y>10</y></point><size><cx>" +
             std::to_string(kShown) + "</cx><cy>" + std::to_string(kShown) + "</cy></size></possize></image>\n";
    xml +=
        "</page>\n<page id=\"103\" parent=\"101\"><name>Vast</name><width>40000</width><height>40000</height></page>\n"
        "</chapter>\n</title>\n</objectdata>\n</venduletitle>\n";
    std::ofstream(dir + "/pictures.xml") << xml;
    LoadTitle(dir, dir + "/pictures.xml");
  }
  // As the fixtures' loader does, for a title outside the fixtures.
  void LoadTitle(const std::string& dir, const std::string& file) {
    static const bool registered = (RegisterTitleObjectMakers(), true);
    (void)registered;
    SetUserMessages(&messages);
    RegisterPageRuntimeServices();
    title.m_strTitleFolder = WString::FromUtf8(dir);
    ASSERT_TRUE(title.Load(WString::FromUtf8(file)));
    ASSERT_TRUE(
        view.CreateEx(0, u"", u"view", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 400, 300}, nullptr, 0));
  }
  virtual bool WantsPictures() const { return true; }
  // The pictures: one made by ImageMagick, copied.
  void MakePictures() {
    const std::string dir = folder.GetPath();
    ASSERT_EQ(std::system(("convert -size 8192x8192 gradient:red-blue -depth 8 '" + dir + "/p0.png'").c_str()), 0);
    for (int i = 1; i < kPictures; ++i)
      ASSERT_EQ(std::system(("cp '" + dir + "/p0.png' '" + dir + "/p" + std::to_string(i) + ".png'").c_str()), 0);
  }
  CWndImage* Window(int i) { return dynamic_cast<CWndImage*>(page.FindObjectWindow(Object(200 + i))); }
  // The main view relays the page's WM_PAGE_SHOWN to its page windows.
  void RelayPageShown() {
    host.RunUntilIdle();
    page.SendMessage(WM_PAGE_SHOWN, 0, 0);
    host.RunUntilIdle();
  }
  std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (auto& b : host.MessageBoxes()) texts.push_back(b.text.str());
    return texts;
  }
  TempFolder folder{"VenduleTest-"};
};

TEST_F(PicturePage, PicturesDecodeAtTheSizeShownAndPastTheBudgetShowAsFrames) {
  Show(102);
  for (int i = 0; i < kPictures - 1; ++i) {
    ASSERT_NE(Window(i), nullptr);
    // Held at the size shown, not at 8192 x 8192.
    EXPECT_EQ(Window(i)->Picture().m_cx, kShown) << i;
    EXPECT_EQ(Window(i)->Picture().m_cy, kShown) << i;
    // Red above blue: half of each in the middle.
    const COLORREF middle = At(10 + 50 * i + kShown / 2, 10 + kShown / 2);
    EXPECT_NEAR(GetRValue(middle), 128, 16) << i;
    EXPECT_EQ(GetGValue(middle), 0) << i;
    EXPECT_NEAR(GetBValue(middle), 128, 16) << i;
  }
  // The fifth is past the budget: not decoded, its frame drawn.
  CWndImage* last = Window(kPictures - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Picture().m_cx, 0);
  const int x = 10 + 50 * (kPictures - 1), y = 10;
  EXPECT_EQ(At(x, y), kFrameBlack);
  EXPECT_EQ(At(x + kShown - 1, y + kShown - 1), kFrameBlack);
  EXPECT_EQ(At(x + kShown / 2, y + kShown / 2), kFrameWhite);
  // Said once the page is shown, and once a run.
  EXPECT_TRUE(BoxTexts().empty());
  RelayPageShown();
  EXPECT_EQ(BoxTexts(),
            std::vector<std::u16string>{
                u"This page holds more large pictures than are shown on one page; the rest show as frames."});
  page.SetPage(Page(102), {.force = true});
  RelayPageShown();
  EXPECT_EQ(BoxTexts().size(), 1u);
  // The budget is the page's: shown again, the page decodes the same four.
  EXPECT_EQ(Window(0)->Picture().m_cx, kShown);
  EXPECT_EQ(Window(kPictures - 1)->Picture().m_cx, 0);
}

class VastPage : public PicturePage {
 protected:
  bool WantsPictures() const override { return false; }
};

TEST_F(VastPage, APageLargerThanAPictureCanBeSaysItIsTooLarge) {
  Show(103);
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"This page is too large to show: 32767 x 32767 pixels."});
}

}  // namespace
