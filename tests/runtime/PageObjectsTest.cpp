// Pages of many objects: a page past the most objects a page may hold is
// refused with a message and the page shown stays; text blocks that show
// nothing keep no picture of their own and show what lies under them until
// they get text.
#include <gtest/gtest.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VENDULE_HEAP_FROM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VENDULE_HEAP_FROM_ASAN 1
#endif
#ifdef VENDULE_HEAP_FROM_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include <fstream>
#include <string>

#include "PageTitleTest.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndText.h"

namespace {

std::string Place(int x, int y, int cx, int cy) {
  return "<possize><point><x>" + std::to_string(x) + "</x><y>" + std::to_string(y) + "</y></point><size><cx>" +
         std::to_string(cx) + "</cx><cy>" + std::to_string(cy) + "</cy></size></possize>";
}

// Page 20 holds one text block; page 30 `blank` text blocks of no text and
// no place (piled on the page's centre) over a red picture, the top one with
// a click action; page 40 `many` blank blocks in a group.
std::string Title(int blank, int many) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">"
      "<titledata titletype=\"standard\"><currentid>" +
      std::to_string(200000) +
      "</currentid></titledata>"
      "<resourcedata><resource id=\"1\" resourcetype=\"image\"><name>Red</name>"
      "<relativelink>pictures/red.bmp</relativelink></resource></resourcedata>"
      "<objectdata><title id=\"10\"><name>Many</name>"
      "<page id=\"20\" parent=\"10\"><name>One</name><width>300</width><height>200</height>"
      "<text id=\"21\" parent=\"20\"><name>Words</name>" +
      Place(10, 10, 100, 30) +
      "<rtf>{\\rtf1\\ansi Here}</rtf></text></page>"
      "<page id=\"30\" parent=\"10\"><name>Blank</name><width>300</width><height>200</height>"
      "<image id=\"31\" parent=\"30\" resource=\"1\"><name>Under</name>" +
      Place(0, 0, 300, 200) + "</image>";
  for (int k = 0; k < blank; ++k) {
    x += "<text id=\"" + std::to_string(100 + k) + "\" parent=\"30\"><name>B</name>";
    if (k == blank - 1)
      x += "<action id=\"150000\" parent=\"" + std::to_string(100 + k) +
           "\" on=\"mouseclick\"><actionitem actiontaken=\"goto\" target=\"prevpage\"/></action>";
    x += "</text>";
  }
  x += "</page><page id=\"40\" parent=\"10\"><name>Full</name><width>300</width><height>200</height>"
       "<objgroup id=\"41\" parent=\"40\"><name>Group</name>";
  for (int k = 0; k < many; ++k)
    x += "<text id=\"" + std::to_string(100 + blank + k) + "\" parent=\"41\"><name>T</name>" + Place(k % 290, 5, 8, 8) +
         "</text>";
  x += "</objgroup></page></title></objectdata></venduletitle>";
  return x;
}

class PageObjects : public PageTitleTest {
 protected:
  void Load(int blank, int many) {
    const std::string file = folder.GetPath() + "/many.xml";
    std::ofstream(file) << Title(blank, many);
    LoadTitleAt(std::string(VENDULE_FIXTURES) + "/runtime/", file);
  }
  void Go(int32_t id) {
    page.SetPage(Page(id), PageChange{});
    host.RunUntilIdle();
  }
  TempFolder folder{"VenduleManyObjects-"};
};

namespace {
// Bytes the heap holds now: the sanitizer's allocator counts them where it
// replaces malloc, glibc's counters elsewhere.
size_t HeapInUse() {
#ifdef VENDULE_HEAP_FROM_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}
}  // namespace

TEST_F(PageObjects, APageOfMoreObjectsThanAPageMayHoldIsRefusedAndThePageShownStays) {
  Load(1, int(kMostObjectsPerPage) + 1);
  Show(20);
  ASSERT_NE(page.FindWindowByObjectId(21), nullptr);
  host.ClearMessageBoxes();
  Go(40);
  EXPECT_EQ(page.GetPage(), Page(20));
  EXPECT_NE(page.FindWindowByObjectId(21), nullptr) << "the page shown keeps its windows";
  ASSERT_EQ(host.MessageBoxes().size(), 1u);
  EXPECT_NE(host.MessageBoxes()[0].text.ToUtf8().find("more than 50,000 objects"), std::string::npos);
  // Any other page still shows.
  Go(30);
  EXPECT_EQ(page.GetPage(), Page(30));
}

TEST_F(PageObjects, BlankBlocksKeepNoPictureAndShowWhatLiesUnderThem) {
  constexpr int kBlank = 400;
  Load(kBlank, 1);
  Show(20);
  const size_t before = HeapInUse();
  Go(30);
  ASSERT_EQ(page.GetPage(), Page(30));
  const size_t after = HeapInUse();
  // A picture of its own would be 200 x 80 pixels, 64 KB.
  EXPECT_LT((after - before) / kBlank, size_t(16 * 1024));
  // The picture under the pile shows through it, also once painted again.
  EXPECT_EQ(At(150, 100), RGB(255, 0, 0));
  page.Invalidate(true);
  page.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(At(150, 100), RGB(255, 0, 0));

  // The top block answers a click.
  auto* top = dynamic_cast<CWndText*>(page.FindWindowByObjectId(100 + kBlank - 1));
  ASSERT_NE(top, nullptr);
  view.records.clear();
  RECT r{};
  top->GetWindowRect(&r);
  const POINT mid{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  host.MouseMove(mid);
  host.MouseDown(mid);
  host.MouseUp(mid);
  host.RunUntilIdle();
  EXPECT_EQ(view.records.size(), 1u);

  // Given words, it shows them over the picture.
  auto countRed = [&] {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (At(x - 50, y - 50) == RGB(255, 0, 0)) ++n;
    return n;
  };
  const int redBefore = countRed();
  EXPECT_EQ(redBefore, r.Width() * r.Height());
  top->SetValueText(WString(u"Words over the picture"));
  host.RunUntilIdle();
  EXPECT_LT(countRed(), redBefore - 20) << "the words' ink";
  ASSERT_NE(ui::Window::FromHandle(top->GetControl()), nullptr);
  EXPECT_TRUE(ui::Window::FromHandle(top->GetControl())->IsWindowVisible());
}

}  // namespace
