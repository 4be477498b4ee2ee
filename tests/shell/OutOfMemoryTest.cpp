// Memory that runs out while a title, a page, a picture or a text is made:
// the learner is told, what was made goes, and the viewer stays usable (it
// opens another title by Ctrl+O). The memory the UI thread takes through
// operator new is limited here while armed: past the limit new throws
// std::bad_alloc, as it does when the system has no memory left. (A process
// limit, prlimit, cannot be used under the sanitizers, which reserve more
// address space than any such limit allows.)
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "model/Plate.h"
#include "objects/CWObject.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

// The limit of the thread that armed it: bytes it may still take.
thread_local bool t_limited = false;
thread_local int64_t t_left = 0;

void* Take(std::size_t n) {
  if (t_limited && int64_t(n) > t_left) throw std::bad_alloc();
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  if (t_limited) t_left -= int64_t(malloc_usable_size(p));
  return p;
}

void Give(void* p) noexcept {
  if (p && t_limited) t_left += int64_t(malloc_usable_size(p));
  std::free(p);
}

// While it lives, this thread may take `bytes` more than it gives back.
struct MemoryLimit {
  explicit MemoryLimit(int64_t bytes) {
    t_left = bytes;
    t_limited = true;
  }
  ~MemoryLimit() { t_limited = false; }
};

}  // namespace

void* operator new(std::size_t n) { return Take(n); }
void* operator new[](std::size_t n) { return Take(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Take(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }

namespace {

const std::string kTitleNoMemory = "There is not enough memory to open this title.";
const std::string kPageNoMemory = "There is not enough memory to show this page.";
const std::string kTextNoMemory = "There is not enough memory to show this text.";

std::string TextObject(int id, int parent, int y, const std::string& rtf) {
  return "<text id=\"" + std::to_string(id) + "\" parent=\"" + std::to_string(parent) + "\"><name>T" +
         std::to_string(id) + "</name><rtf>" + rtf + "</rtf><possize><point><x>10</x><y>" + std::to_string(y) +
         "</y></point><size><cx>200</cx><cy>30</cy></size></possize></text>";
}

// A title of one page named "First" with a text, then a page "Crowded" of
// `crowd` texts.
std::string TitleXml(const std::string& name, int crowd) {
  std::string xml =
      "<venduletitle vendulefileversion=\"12\"><titledata><currentid>" + std::to_string(crowd + 100) +
      "</currentid></titledata><objectdata><title id=\"1\"><name>" + name +
      "</name><width>300</width><height>200</height><page id=\"2\" parent=\"1\"><name>First</name>" +
      TextObject(3, 2, 10, "{\\rtf1\\ansi Hello}") + "</page><page id=\"4\" parent=\"1\"><name>Crowded</name>";
  for (int i = 0; i < crowd; ++i) xml += TextObject(10 + i, 4, i % 150, "{\\rtf1\\ansi Item " + std::to_string(i) + "}");
  return xml + "</page></title></objectdata></venduletitle>";
}

class OutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.IsValid());
    setenv("XDG_CONFIG_HOME", config_.GetPath().c_str(), 1);
    app_.m_programPath = "/opt/vendule/VenduleViewer";
  }
  void TearDown() override {
    if (started_) {
      app_.GetMainFrame()->SendMessage(WM_CLOSE);
      app_.ExitInstance();
    }
    unsetenv("XDG_CONFIG_HOME");
  }
  std::string Write(const std::string& file, const std::string& xml) {
    std::string path = titles_.GetPath() + "/" + file;
    std::ofstream(path) << xml;
    return path;
  }
  void Start(const std::string& path) {
    ASSERT_TRUE(app_.InitInstance({path}));
    host_.RunUntilIdle();
    ASSERT_NE(g_pMainView, nullptr);
    started_ = true;
  }
  // Ctrl+O, answered with `path`.
  void OpenByCtrlO(const std::string& path) {
    host_.QueueOpenFile(WString::FromUtf8(path));
    host_.KeyDown(VK_CONTROL);
    host_.PressKey('O');
    host_.KeyUp(VK_CONTROL);
    host_.RunUntilIdle();
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& box : host_.MessageBoxes()) texts.push_back(box.text.ToUtf8());
    host_.ClearMessageBoxes();
    return texts;
  }
  std::string PageName() {
    CPlate* page = g_pMainView->GetCurrentPage();
    return page ? page->m_strName.ToUtf8() : "";
  }

  host::HeadlessHost host_;
  TempFolder config_{"VenduleConfig-"};
  TempFolder titles_{"VenduleTitles-"};
  CApp app_;
  bool started_ = false;
};

TEST_F(OutOfMemory, ATitleThatDoesNotFitIsReportedAndAnotherOpensByCtrlO) {
  Start(Write("small.qzt", TitleXml("Small", 0)));
  ASSERT_EQ(PageName(), "First");
  const std::string big = Write("big.qzt", TitleXml("Big", 2000));
  {
    MemoryLimit limit(256 << 10);
    OpenByCtrlO(big);
  }
  EXPECT_EQ(Messages(), std::vector<std::string>{kTitleNoMemory});
  EXPECT_EQ(app_.g_TitleData.m_pRoot, nullptr);
  OpenByCtrlO(Write("other.qzt", TitleXml("Other", 2)));
  EXPECT_TRUE(Messages().empty());
  ASSERT_NE(app_.g_TitleData.m_pRoot, nullptr);
  EXPECT_EQ(app_.g_TitleData.m_pRoot->m_strName, u"Other");
  EXPECT_EQ(PageName(), "First");
}

TEST_F(OutOfMemory, APageThatDoesNotFitIsReportedAndLeftAndTheViewerGoesOn) {
  Start(Write("crowded.qzt", TitleXml("Crowded", 600)));
  ASSERT_EQ(PageName(), "First");
  CPlate* crowded = static_cast<CPlate*>(app_.g_TitleData.m_pRoot->FindById(4));
  ASSERT_NE(crowded, nullptr);
  {
    MemoryLimit limit(256 << 10);
    g_pMainView->GoToPage(crowded, {.force = true, .pushHistory = true});
    host_.RunUntilIdle();
  }
  // A text that found no memory first may have said so too.
  std::vector<std::string> told = Messages();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), kPageNoMemory);
  told.pop_back();
  for (const std::string& text : told) EXPECT_EQ(text, kTextNoMemory);
  CWndPage* window = g_pMainView->GetActivePageWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetPage(), nullptr);
  EXPECT_FALSE(window->IsWindowVisible());
  // With memory again, the same page shows whole.
  g_pMainView->GoToPage(crowded, {.force = true, .pushHistory = true});
  host_.RunUntilIdle();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(PageName(), "Crowded");
  OpenByCtrlO(Write("other.qzt", TitleXml("Other", 2)));
  EXPECT_EQ(PageName(), "First");
}

// A text too large for the memory left shows empty; the page and its other
// objects show.
TEST_F(OutOfMemory, ATextThatDoesNotFitShowsEmptyOnItsPage) {
  std::string words = "{\\rtf1\\ansi ";
  for (int i = 0; i < 200000; ++i) words += "word" + std::to_string(i % 10) + " ";
  words += "}";
  std::string xml = TitleXml("Texts", 0);
  const std::string end = "</page></title>";
  xml.insert(xml.rfind(end), TextObject(10, 4, 10, words) + TextObject(11, 4, 60, "{\\rtf1\\ansi Small}"));
  Start(Write("texts.qzt", xml));
  ASSERT_EQ(PageName(), "First");
  CPlate* page = static_cast<CPlate*>(app_.g_TitleData.m_pRoot->FindById(4));
  ASSERT_NE(page, nullptr);
  {
    MemoryLimit limit(4 << 20);
    g_pMainView->GoToPage(page, {.force = true, .pushHistory = true});
    host_.RunUntilIdle();
  }
  EXPECT_EQ(Messages(), std::vector<std::string>{kTextNoMemory});
  EXPECT_EQ(PageName(), "Crowded");
  CWndPage* window = g_pMainView->GetActivePageWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsWindowVisible());
  int texts = 0;
  for (CWndObject* w : window->GetObjectWindows())
    if (w->GetObject() && (w->GetObject()->GetId() == 10 || w->GetObject()->GetId() == 11)) ++texts;
  EXPECT_EQ(texts, 2);
}

}  // namespace
