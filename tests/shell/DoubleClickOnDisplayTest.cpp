// A double-click on a real display (GTK host, xdotool), bare and under
// openbox, is one click and one double-click on every object that runs an
// action on a click: a button with a picture, one without (a hot spot), a
// transparent one, a status indicator, an image, an animated image, an entry
// of a menu bar, the words of a text and a link in a text (a text's window
// takes no double-clicks: the second press is no click). Where the click leads to the next page, the second
// press lands on that page's button in the same place and must not click
// it; in a test, a double-click on Next goes one question on. Tests
// instantiated as "Managers" start a window manager: they run alone.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ViewerOnDisplay.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/MessageLoop.h"
#include "runtime/WndMenu.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "support/GtkTestHost.h"

namespace {

using gtktest::Manager;

// What every kind's object is, in the title (OBJECT stands for the actions,
// ID for the object's id).
struct Kind {
  const char* name;
  const char* object;
  bool doubleTrigger = true;  // its double-click trigger fires
};

// Each at 100,100, 160 x 40; the menu's entry is at its left.
const Kind kKinds[] = {
    {"PictureButton", R"(<button id="ID" parent="PAGE" resource="1"><name>B</name>POS OBJECT</button>)"},
    {"HotSpot", R"(<button id="ID" parent="PAGE"><name>B</name>POS OBJECT</button>)"},
    {"TransparentButton", R"(<button id="ID" parent="PAGE" transparent="true"><name>B</name>POS OBJECT</button>)"},
    {"Image", R"(<image id="ID" parent="PAGE" resource="1"><name>I</name>POS OBJECT</image>)"},
    {"MenuEntry", R"(<menu id="ID" parent="PAGE" orientation="horizontal" alignment="left"><name>M</name>POS @DBL@)"
                  R"(<menuitem><name>GoGoGo</name>ITEM</menuitem></menu>)"},
    {"TextLink",
     R"(<text id="ID" parent="PAGE"><name>T</name><rtf>{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs40 )"
     R"({\field{\*\fldinst HYPERLINK "##Action 7"}{\fldrslt GoGoGo}}}</rtf>POS @LINK@ @DBL@</text>)",
     false},
    {"TextBlock",
     R"(<text id="ID" parent="PAGE"><name>T</name><rtf>{\rtf1\ansi\fs40 Words words}</rtf>POS OBJECT</text>)", false},
    {"AnimatedImage", R"(<animimage id="ID" parent="PAGE" resource="2"><name>A</name>POS OBJECT</animimage>)"},
    {"StatusIndicator",
     R"(<statusindicator id="ID" parent="PAGE" resource="1" trackedobj="PAGE"><name>S</name>POS OBJECT</statusindicator>)"},
};

constexpr const char* kPos =
    "<possize><point><x>100</x><y>100</y></point><size><cx>160</cx><cy>40</cy></size></possize>";

// The action items of a click: to the next page, or one more click counted.
std::string Item(bool next) {
  return next ? R"(<actionitem actiontaken="goto" target="nextpage"/>)"
              : R"(<actionitem actiontaken="modifyvariable" targetvariable="60" modvariable="add">)"
                R"(<targetstring>1</targetstring></actionitem>)";
}

constexpr const char* kDouble =
    R"(<action id="@DBLID@" parent="ID" on="mousedoubleclick"><actionitem actiontaken="modifyvariable" targetvariable="61" )"
    R"(modvariable="add"><targetstring>1</targetstring></actionitem></action>)";

std::string Replace(std::string s, const std::string& mark, const std::string& with) {
  for (size_t at = 0; (at = s.find(mark, at)) != std::string::npos; at += with.size()) s.replace(at, mark.size(), with);
  return s;
}

// The object of `kind` on page `page` with id `id`, its click leading on or
// counted.
std::string ObjectXml(const Kind& kind, int page, int id, bool next) {
  std::string s = Replace(kind.object, "POS", kPos);
  s = Replace(s, "OBJECT",
              "<action id=\"@CLKID@\" parent=\"ID\" on=\"mouseclick\">" + Item(next) + "</action>" + kDouble);
  s = Replace(s, "@DBL@", kDouble);
  s = Replace(s, "ITEM", Item(next));
  s = Replace(s, "@LINK@", Replace(Item(next), "<actionitem ", "<actionitem id=\"7\" "));
  s = Replace(s, "@CLKID@", std::to_string(id + 500));
  s = Replace(s, "@DBLID@", std::to_string(id + 600));
  s = Replace(s, "\"ID\"", "\"" + std::to_string(id) + "\"");
  return Replace(s, "PAGE", std::to_string(page));
}

// Pages "Stay" (the object counts its clicks), "From" (it leads on), "To"
// and "Past": To has a hot spot in the same place that leads on to Past and
// counts double-clicks. Then a test of three questions, each page's Next in
// one place.
std::string TitleXml(const Kind& kind) {
  std::string pages;
  auto page = [&](int id, const char* name, const std::string& body) {
    pages += "<page id=\"" + std::to_string(id) + "\" parent=\"11\"><name>" + name +
             "</name><width>400</width><height>300</height><bgcolor>#C0D0E0</bgcolor>" + body + "</page>\n";
  };
  page(12, "Stay", ObjectXml(kind, 12, 30, false));
  page(13, "From", ObjectXml(kind, 13, 31, true));
  page(14, "To", ObjectXml(Kind{"", kKinds[1].object}, 14, 32, true));
  page(15, "Past", "");
  std::string test;
  for (int q = 0; q < 3; ++q) {
    const std::string page = std::to_string(120 + q);
    test += "<page id=\"" + page + "\" parent=\"110\"><name>Q" + std::to_string(q + 1) +
            "</name><width>400</width><height>300</height>"
            "<objquestion id=\"" +
            std::to_string(130 + q) + "\" parent=\"" + page +
            "\" questiontype=\"truefalse\"><name>Q</name>"
            "<objchoice correctanswer=\"true\"><choicetext>True</choicetext></objchoice>"
            "<objchoice><choicetext>False</choicetext></objchoice></objquestion>"
            "<button id=\"" +
            std::to_string(140 + q) + "\" parent=\"" + page + "\"><name>Next</name>" + kPos +
            R"(<actionitem actiontaken="goto" target="nextpage"/></button></page>)" + "\n";
  }
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<venduletitle vendulefileversion="12">
  <titledata titletype="standard"><currentid>900</currentid></titledata>
  <variabledata>
    <variable id="60"><name>Clicks</name><initialvalue>0</initialvalue></variable>
    <variable id="61"><name>Doubles</name><initialvalue>0</initialvalue></variable>
  </variabledata>
  <resourcedata>
    <resource id="1" resourcetype="image"><name>Green</name><relativelink>green.bmp</relativelink></resource>
    <resource id="2" resourcetype="animation"><name>Blink</name><relativelink>blink.gif</relativelink></resource>
  </resourcedata>
  <objectdata>
    <title id="10">
      <name>Double Clicks</name>
      <chapter id="11" parent="10">
        <name>Chapter</name>
)") + pages +
         R"(        <test id="110" parent="11" autograde="true" resultaction="none"><name>Quiz</name>
)" + test +
         R"(        </test>
      </chapter>
    </title>
  </objectdata>
</venduletitle>
)";
}

class DoubleClickOnDisplay : public ::testing::TestWithParam<std::tuple<Manager, Kind>> {};

TEST_P(DoubleClickOnDisplay, IsOneClickAndOneDoubleClick) {
  const auto& [manager, kind] = GetParam();
  if (!gtktest::HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  if (!gtktest::HaveTool("convert")) GTEST_SKIP() << "no ImageMagick";
  gtktest::WindowManager wm(manager);
  if (!wm.Ready()) GTEST_SKIP() << "the display cannot run as asked";
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost(true);
  if (!host) GTEST_SKIP() << "no display";
  TempFolder folder("VenduleDoubleClick-");
  const std::string& d = folder.GetPath();
  setenv("XDG_CONFIG_HOME", (d + "/config").c_str(), 1);
  ASSERT_EQ(std::system(("convert -size 160x40 xc:#20A040 -type TrueColor BMP3:" + d + "/green.bmp").c_str()), 0);
  ASSERT_EQ(
      std::system(("convert -size 160x40 xc:#20A040 xc:#2040A0 -set delay 20 -loop 0 " + d + "/blink.gif").c_str()), 0);
  std::ofstream(d + "/double.qzt") << TitleXml(kind);
  {
    CApp app;
    app.m_programPath = d + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({d + "/double.qzt"}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] { return host->DrawCount(frame->GetSafeHwnd()) > 0; }));
    gtktest::PumpUntil(
        *host, [] { return false; }, 1);
    CVariable* clicks = app.g_TitleData.FindVariableByName(u"Clicks");
    CVariable* doubles = app.g_TitleData.FindVariableByName(u"Doubles");
    ASSERT_TRUE(clicks && doubles);
    auto count = [](CVariable* v) { return v->GetValue().ToUtf8(); };
    auto pageId = [] { return g_pMainView->GetCurrentPage()->GetId(); };
    const POINT shown = gtktest::DisplayOrigin(*host, frame->GetSafeHwnd());
    // A point of the page on the display, as xdotool names it in the window.
    auto at = [&](POINT page) {
      RECT r{};
      g_pMainView->GetActivePageWindow()->GetWindowRect(&r);
      return std::to_string(r.left + page.x - shown.x) + " " + std::to_string(r.top + page.y - shown.y);
    };
    auto screen = [&](POINT page) {
      RECT r{};
      g_pMainView->GetActivePageWindow()->GetWindowRect(&r);
      return POINT{r.left + page.x, r.top + page.y};
    };
    // Runs xdotool's `input` in the viewer's window, then moves the mouse to
    // a bare corner of the page and waits until the viewer has seen that
    // move, so that everything before it was handled.
    const POINT corner{390, 290};
    std::string lastMiss;
    const std::string name = frame->GetWindowText().ToUtf8();
    auto run = [&](const std::string& input) {
      std::atomic<bool> sent{false};
      const POINT end = screen(corner);
      std::thread t([&, input] {
        (void)std::system(("id=$(timeout 20 xdotool search --sync --onlyvisible --name '^" + name +
                           "$' | head -n1) && xdotool " + input + " sleep 0.2 mousemove --window \"$id\" " + at(corner))
                              .c_str());
        sent = true;
      });
      const bool handled = gtktest::PumpUntil(
          *host,
          [&] {
            const POINT p = ui::GetMessagePos();
            return sent && p.x == end.x && p.y == end.y;
          },
          20);
      t.join();
      if (!handled) {
        const POINT p = ui::GetMessagePos();
        lastMiss = std::string(sent ? "xdotool ended" : "xdotool did not end") + "; the last message was at " +
                   std::to_string(p.x) + "," + std::to_string(p.y) + ", the corner is " + std::to_string(end.x) + "," +
                   std::to_string(end.y);
      }
      return handled;
    };
    auto doubleClick = [&] {
      EXPECT_TRUE(run("mousemove --window \"$id\" " + at(POINT{115, 115}) + " click --repeat 2 --delay 80 1"))
          << "the input never came: " << lastMiss;
    };

    // On a page of its own: one click, one double-click.
    doubleClick();
    EXPECT_EQ(pageId(), 12);
    EXPECT_EQ(count(clicks), "1");
    EXPECT_EQ(count(doubles), kind.doubleTrigger ? "1" : "0");
    // Leading to the next page: the second press is no click on the button
    // there, only a double-click.
    g_pMainView->GoToPage(static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(13)), {.pushHistory = true});
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] { return pageId() == 13; }));
    doubles->SetValue(u"0");
    doubleClick();
    EXPECT_EQ(pageId(), 14);
    EXPECT_EQ(count(doubles), "1");
    // A test: Next double-clicked goes one question on.
    g_pMainView->GoToPage(static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(120)), {.pushHistory = true});
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] { return pageId() == 120; }));
    EXPECT_TRUE(run("mousemove --window \"$id\" " + at(POINT{115, 115}) + " click --repeat 2 --delay 80 1"));
    EXPECT_EQ(pageId(), 121);
    // And a single click still does.
    EXPECT_TRUE(run("mousemove --window \"$id\" " + at(POINT{115, 115}) + " click 1"));
    EXPECT_EQ(pageId(), 122);
    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
    host->ProcessEvents();
  }
  unsetenv("XDG_CONFIG_HOME");
}

INSTANTIATE_TEST_SUITE_P(Managers, DoubleClickOnDisplay,
                         ::testing::Combine(::testing::Values(Manager::kNone, Manager::kOpenbox),
                                            ::testing::ValuesIn(kKinds)),
                         [](const auto& info) {
                           return std::string(gtktest::ManagerName(std::get<0>(info.param))) + "_" +
                                  std::get<1>(info.param).name;
                         });

// Pop-up menus: the title's own (an entry of a menu bar's pop-up) and the
// window's menu (GTK's, opened by F10). A double-click on an entry runs it
// once, and the second press, landing on the page once the menu has closed,
// is no click on the hot spots above and below the menu bar.
std::string PopUpTitle() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<venduletitle vendulefileversion="12">
  <titledata titletype="standard"><currentid>900</currentid></titledata>
  <variabledata>
    <variable id="60"><name>Clicks</name><initialvalue>0</initialvalue></variable>
    <variable id="62"><name>Below</name><initialvalue>0</initialvalue></variable>
  </variabledata>
  <objectdata>
    <title id="10"><name>Pop Ups</name>
      <page id="12" parent="10"><name>Menus</name><width>400</width><height>300</height><bgcolor>#C0D0E0</bgcolor>
        <button id="39" parent="12"><name>Above</name>
          <possize><point><x>0</x><y>0</y></point><size><cx>400</cx><cy>95</cy></size></possize>
          <actionitem actiontaken="modifyvariable" targetvariable="62" modvariable="add"><targetstring>1</targetstring></actionitem>
        </button>
        <button id="40" parent="12"><name>Below</name>
          <possize><point><x>0</x><y>140</y></point><size><cx>400</cx><cy>160</cy></size></possize>
          <actionitem actiontaken="modifyvariable" targetvariable="62" modvariable="add"><targetstring>1</targetstring></actionitem>
        </button>
        <menu id="41" parent="12" orientation="horizontal" alignment="left"><name>M</name>
          <possize><point><x>100</x><y>100</y></point><size><cx>160</cx><cy>40</cy></size></possize>
          <menuitem><name>Go</name>
            <menuitem><name>Once more</name><actionitem actiontaken="modifyvariable" targetvariable="60" modvariable="add"><targetstring>1</targetstring></actionitem></menuitem>
            <menuitem><name>Other</name></menuitem>
          </menuitem>
        </menu>
      </page>
    </title>
  </objectdata>
</venduletitle>
)";
}

class PopUpMenuOnDisplay : public viewertest::ViewerOnDisplay {
 protected:
  std::string Value(const char16_t* name) {
    CVariable* v = app_.g_TitleData.FindVariableByName(name);
    return v ? v->GetValue().ToUtf8() : "<none>";
  }
  // Whether a point of the screen lies on a hot spot.
  bool OnHotSpot(POINT screen) {
    for (int32_t id : {39, 40}) {
      RECT r{};
      Window(id)->GetWindowRect(&r);
      if (screen.x >= r.left && screen.y >= r.top && screen.x < r.right && screen.y < r.bottom) return true;
    }
    return false;
  }
};

TEST_P(PopUpMenuOnDisplay, TheTitlesPopUpEntryRunsOnce) {
  Start("Pop Ups", PopUpTitle());
  if (IsSkipped() || HasFatalFailure()) return;
  auto* menu = dynamic_cast<CWndMenu*>(Window(41));
  ASSERT_NE(menu, nullptr);
  Xdo("mousemove --window " + At(110, 105) + " sleep 0.1 mousemove --window " + At(112, 108));
  for (int i = 0; i < 30 && !menu->GetOpenPopup(); ++i) Settle(100);
  CPopMenu* popup = menu->GetOpenPopup();
  ASSERT_NE(popup, nullptr) << "the entry's pop-up opens under the mouse";
  const RECT entry = popup->GetItemRects().at(0);
  POINT at{(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2};
  popup->ClientToScreen(&at);
  ASSERT_TRUE(OnHotSpot(at));
  RECT page{};
  Page()->GetWindowRect(&page);
  const int x = at.x - page.left, y = at.y - page.top;
  Xdo("mousemove --window " + At(x, y - 2) + " sleep 0.1 mousemove --window " + At(x, y) +
      " sleep 0.3 click --repeat 2 --delay 80 1 sleep 0.3");
  Settle(500);
  EXPECT_EQ(Value(u"Clicks"), "1") << "the entry ran once";
  EXPECT_EQ(Value(u"Below"), "0") << "the second press clicked the page below";
  EXPECT_EQ(menu->GetOpenPopup(), nullptr);
}

// The window menu's "Move" entry, found where GTK shows it.
struct MenuEntry {
  std::atomic<bool> found{false};
  POINT at{};
};

gboolean FindMoveEntry(gpointer data) {
  auto* entry = static_cast<MenuEntry*>(data);
  GList* tops = gtk_window_list_toplevels();
  for (GList* t = tops; t && !entry->found; t = t->next) {
    GtkWidget* top = GTK_WIDGET(t->data);
    GtkWidget* menu = gtk_bin_get_child(GTK_BIN(top));
    if (!gtk_widget_get_mapped(top) || !menu || !GTK_IS_MENU(menu)) continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* i = items; i; i = i->next) {
      GtkWidget* item = GTK_WIDGET(i->data);
      const char* label = GTK_IS_MENU_ITEM(item) ? gtk_menu_item_get_label(GTK_MENU_ITEM(item)) : nullptr;
      if (!label || std::string(label) != "_Move") continue;
      GtkAllocation a;
      gtk_widget_get_allocation(item, &a);
      int ox = 0, oy = 0, x = 0, y = 0;
      gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
      if (!gtk_widget_translate_coordinates(item, top, a.width / 2, a.height / 2, &x, &y)) continue;
      entry->at = POINT{ox + x, oy + y};
      entry->found = true;
    }
    g_list_free(items);
  }
  g_list_free(tops);
  return entry->found ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST_P(PopUpMenuOnDisplay, TheWindowMenusEntryIsNoClickBelow) {
  Start("Pop Ups", PopUpTitle());
  if (IsSkipped() || HasFatalFailure()) return;
  Settle(500);
  MenuEntry entry;
  const guint source = g_timeout_add(20, FindMoveEntry, &entry);
  std::atomic<bool> done{false};
  std::thread input([&] {
    (void)std::system(("timeout 10 xdotool windowfocus --sync " + xWindow_ + " key F10").c_str());
    for (int i = 0; i < 100 && !entry.found; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (entry.found)
      (void)std::system(("timeout 10 xdotool mousemove " + std::to_string(entry.at.x) + " " +
                         std::to_string(entry.at.y) + " sleep 0.3 click --repeat 2 --delay 80 1 sleep 0.3")
                            .c_str());
    done = true;
  });
  gtktest::PumpUntil(
      *host_, [&] { return done.load(); }, 30);
  input.join();
  if (!entry.found) g_source_remove(source);
  Settle(500);
  ASSERT_TRUE(entry.found) << "the window menu showed its Move entry";
  ASSERT_TRUE(OnHotSpot(entry.at)) << "the entry lies over a hot spot";
  EXPECT_EQ(Value(u"Below"), "0") << "the second press clicked the page below";
}

INSTANTIATE_TEST_SUITE_P(Managers, PopUpMenuOnDisplay,
                         ::testing::Values(gtktest::Manager::kNone, gtktest::Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
