// The message a rich-text control shows when memory runs out: the kit's own
// words until the page runtime registers the program's.
#include <gtest/gtest.h>

#include "common/StringIds.h"
#include "platform/host/HeadlessHost.h"
#include "platform/richtext/TerControl.h"
#include "platform/richtext/TerKit.h"
#include "platform/sys/StringTable.h"
#include "runtime/PageRuntimeServicesImpl.h"

namespace {

// One hidden control serves both cases: each case sets the message through a call that names no
// control, makes the control drop its text for lack of memory, and compares the box the headless
// host recorded.
TEST(LackOfMemoryMessage, KitWordsUntilTheRuntimeRegistersTheProgramsOwn) {
  host::HeadlessHost host;
  TerCreateParams params;
  params.width = 200;
  params.height = 100;
  params.style = TER_STYLE_HIDDEN;
  ASSERT_TRUE(CreateTerWindow(&params));
  TerControl* control = TerControl::Find(params.control);
  ASSERT_NE(control, nullptr);

  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*set)();
    WString text, caption;
  };
  // The expected strings are loaded while this array is built, before either setter has run.
  const Case cases[] = {
      {"none set", [] { TerSetLackOfMemoryMessage(nullptr); }, WString(u"There is not enough memory to show this text."),
       WString()},
      {"runtime registered", [] { RegisterPageRuntimeServices(); }, LoadResString(IDS_TEXT_NO_MEMORY),
       LoadResString(IDS_APP_TITLE)},
  };
  for (const Case& c : cases) {
    // Starts each case with an empty record, so the count of one below covers this case's box
    // alone.
    host.ClearMessageBoxes();
    c.set();
    control->DropForLackOfMemory();
    const auto boxes = host.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text.ToUtf8(), c.text.ToUtf8()) << c.name;
    EXPECT_EQ(boxes[0].caption.ToUtf8(), c.caption.ToUtf8()) << c.name;
  }
  // The program's words are not the kit's.
  EXPECT_NE(cases[0].caption.ToUtf8(), cases[1].caption.ToUtf8());
  // The message and the services are not tied to this control, so both are reset for tests that
  // run later in the same process.
  TerSetLackOfMemoryMessage(nullptr);
  SetPageRuntimeServices(nullptr);
  EXPECT_TRUE(CloseTer(params.control));
}

}  // namespace
