// Keyboard focus on a real display: Tab and Shift+Tab through the radio
// buttons of a question and the check boxes, radio buttons and entry field
// of a form, with the standard look and with the title's own pictures, bare
// and under openbox. After every key (the page read back from the display)
// each box is still drawn, those without the focus look as they did, the one
// with the focus shows a focus mark, and Space and Return act on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ViewerOnDisplay.h"
#include "model/Variable.h"
#include "platform/ui/Input.h"

namespace {

// The boxes of the page: question 610's radio buttons, then the form's
// check boxes and radio group.
constexpr int32_t kBoxes[] = {611, 612, 613, 701, 702, 704, 705};

std::string Box(const char* kind, int32_t id, const char* parent, int x, int y, const char* label,
                const std::string& extra = "") {
  return std::string("<") + kind + " id=\"" + std::to_string(id) + "\" parent=\"" + parent + "\"" + extra + "><name>" +
         label + "</name><label>" + label + "</label><possize><point><x>" + std::to_string(x) + "</x><y>" +
         std::to_string(y) + "</y></point><size><cx>120</cx><cy>22</cy></size></possize></" + kind + ">";
}

std::string FocusTitle(bool pictures) {
  std::string custom, resources;
  if (pictures) {
    resources =
        "<resourcedata>"
        "<resource id=\"1\" resourcetype=\"image\"><name>On</name><relativelink>on.bmp</relativelink></resource>"
        "<resource id=\"2\" resourcetype=\"image\"><name>Off</name><relativelink>off.bmp</relativelink></resource>"
        "</resourcedata>";
    for (const char* kind : {"radiobutton", "checkbox"})
      custom += std::string("<custformelement formelemtype=\"") + kind +
                "\"><onimage customid=\"1\"/><offimage customid=\"2\"/></custformelement>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<venduletitle vendulefileversion=\"12\"><titledata titletype=\"standard\"><currentid>900</currentid>"
         "</titledata>" +
         resources +
         "<variabledata>"
         "<variable id=\"71\" referenceobjectid=\"610\"><name>Capital</name><question_variable/></variable>"
         "<variable id=\"72\"><name>Tea</name><initialvalue></initialvalue></variable>"
         "<variable id=\"73\"><name>Milk</name><initialvalue></initialvalue></variable>"
         "<variable id=\"74\"><name>Size</name><initialvalue></initialvalue></variable>"
         "</variabledata><objectdata><title id=\"10\"><name>Focus</name>" +
         custom +
         "<width>420</width><height>300</height>"
         "<page id=\"100\" parent=\"10\"><name>Controls</name><bgcolor>FFFFFF</bgcolor>"
         "<objquestion id=\"610\" parent=\"100\" questiontype=\"multchoice\" idvar=\"71\"><name>Capital</name>"
         "<objchoice idbutton=\"611\"><choicetext>Berlin</choicetext></objchoice>"
         "<objchoice idbutton=\"612\" correctanswer=\"true\"><choicetext>Paris</choicetext></objchoice>"
         "<objchoice idbutton=\"613\"><choicetext>Rome</choicetext></objchoice>" +
         Box("radio", 611, "610", 20, 20, "Berlin") + Box("radio", 612, "610", 20, 50, "Paris") +
         Box("radio", 613, "610", 20, 80, "Rome") +
         "</objquestion>"
         "<form id=\"700\" parent=\"100\"><name>Order</name>" +
         Box("checkbox", 701, "700", 220, 20, "Tea", " formvar=\"72\"") +
         Box("checkbox", 702, "700", 220, 50, "Milk", " formvar=\"73\"") +
         "<radiogroup id=\"703\" parent=\"700\" formvar=\"74\"><name>Size</name>" +
         Box("radio", 704, "703", 220, 80, "Small") + Box("radio", 705, "703", 220, 110, "Large") +
         "</radiogroup>"
         "<entryfield id=\"706\" parent=\"700\"><name>Note</name>"
         "<possize><point><x>220</x><y>150</y></point><size><cx>150</cx><cy>24</cy></size></possize></entryfield>"
         "</form></page></title></objectdata></venduletitle>\n";
}

// A rectangle of a shot, row by row.
std::vector<uint32_t> Pixels(const viewertest::Shot& shot, const RECT& r) {
  std::vector<uint32_t> out;
  for (int y = std::max(0L, long(r.top)); y < r.bottom && y < shot.height; ++y)
    for (int x = std::max(0L, long(r.left)); x < r.right && x < shot.width; ++x) out.push_back(shot.At(x, y));
  return out;
}

// The pixels that are not the page's white.
size_t Ink(const std::vector<uint32_t>& pixels) {
  size_t n = 0;
  for (uint32_t p : pixels) n += p != 0xFFFFFFu;
  return n;
}

class FocusOnDisplay : public viewertest::ViewerOnDisplay {
 protected:
  void StartTitle(bool pictures) {
    if (pictures) {
      if (!gtktest::HaveTool("convert")) GTEST_SKIP() << "no ImageMagick";
      for (const auto& [name, colour] : {std::pair{"on", "#0000C0"}, std::pair{"off", "#C0C000"}})
        ASSERT_EQ(std::system(("convert -size 14x14 xc:'" + std::string(colour) +
                               "' -type TrueColor BMP3:" + folder_.GetPath() + "/" + name + ".bmp")
                                  .c_str()),
                  0);
    }
    Start("Focus", FocusTitle(pictures));
  }
  // The object whose window holds the focus; 0 for none.
  int32_t FocusedId() {
    for (ui::Window* w = ui::GetFocus(); w; w = w->GetParent())
      if (auto* object = dynamic_cast<CWndObject*>(w)) return object->GetObjectId();
    return 0;
  }
  // The rectangle of object `id`'s window in the page.
  RECT BoxInPage(int32_t id) {
    RECT r{}, page{};
    Window(id)->GetWindowRect(&r);
    Page()->GetWindowRect(&page);
    return RECT{r.left - page.left, r.top - page.top, r.right - page.left, r.bottom - page.top};
  }
  std::string Value(const char16_t* name) {
    CVariable* v = app_.g_TitleData.FindVariableByName(name);
    return v ? v->GetValue().ToUtf8() : "<none>";
  }

  // Presses `key`, then checks every box in what the display shows: drawn,
  // as it looked without the focus unless it has it, and then with more
  // ink (the mark). The object that has the focus.
  int32_t Press(const std::string& key) {
    Settle(800);  // at the learner's pace: the windows' pictures go to rest
    Xdo("windowfocus --sync " + xWindow_ + " key " + key);
    return Check("after " + key);
  }
  int32_t Check(const std::string& when) {
    Settle(300);
    const int32_t focused = FocusedId();
    const viewertest::Shot shot = PageShot();
    for (int32_t id : kBoxes) {
      SCOPED_TRACE(when + ", box " + std::to_string(id) + ", the focus on " + std::to_string(focused));
      const std::vector<uint32_t> now = Pixels(shot, BoxInPage(id));
      EXPECT_GE(Ink(now), 20u) << "the box is drawn";
      auto rest = rest_.find(id);
      if (id != focused) {
        if (rest == rest_.end()) rest_[id] = now;
        else EXPECT_TRUE(now == rest->second) << "looks as it does without the focus";
      } else if (rest != rest_.end()) {
        EXPECT_GT(Ink(now), Ink(rest->second)) << "shows a focus mark";
      }
    }
    return focused;
  }

  // Tab through every box and back with Shift+Tab; Space on Paris answers
  // the question, Return on Milk ticks it; a click on the page leaves no
  // box with the focus, and Tab and Shift+Tab from there move into them.
  void Walk() {
    Check("as shown");
    std::set<int32_t> forward, backward;
    for (int i = 0; i < 8; ++i) forward.insert(Press("Tab"));
    for (int i = 0; i < 8; ++i) backward.insert(Press("shift+Tab"));
    for (int32_t id : kBoxes) {
      EXPECT_TRUE(forward.count(id)) << id << " reached by Tab";
      EXPECT_TRUE(backward.count(id)) << id << " reached by Shift+Tab";
    }
    // The look without the focus changes with the check: forget it.
    for (int i = 0; i < 8 && FocusedId() != 612; ++i) Press("Tab");
    ASSERT_EQ(FocusedId(), 612);
    rest_.erase(612);
    Press("space");
    EXPECT_EQ(Value(u"Capital"), "Paris");
    for (int i = 0; i < 8 && FocusedId() != 702; ++i) Press("Tab");
    ASSERT_EQ(FocusedId(), 702);
    rest_.erase(702);
    Press("Return");
    EXPECT_EQ(Value(u"Milk"), "on");
    Press("Tab");
    EXPECT_EQ(Value(u"Milk"), "on");
    // A click on the page takes the focus from the boxes.
    Settle(800);
    Xdo("mousemove --window " + At(200, 260) + " click 1");
    EXPECT_EQ(Check("after a click on the page"), 0);
    // From the page, Tab goes to the first box and Shift+Tab to the last
    // field.
    EXPECT_EQ(Press("Tab"), kBoxes[0]) << "Tab from the page";
    Settle(800);
    Xdo("mousemove --window " + At(200, 260) + " click 1");
    EXPECT_EQ(Check("after another click on the page"), 0);
    EXPECT_EQ(Press("shift+Tab"), 706) << "Shift+Tab from the page";
  }

  std::map<int32_t, std::vector<uint32_t>> rest_;
};

TEST_P(FocusOnDisplay, StandardBoxes) {
  StartTitle(false);
  if (IsSkipped() || HasFatalFailure()) return;
  Walk();
}

TEST_P(FocusOnDisplay, BoxesWithTheTitlesPictures) {
  StartTitle(true);
  if (IsSkipped() || HasFatalFailure()) return;
  Walk();
}

INSTANTIATE_TEST_SUITE_P(Managers, FocusOnDisplay,
                         ::testing::Values(gtktest::Manager::kNone, gtktest::Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
