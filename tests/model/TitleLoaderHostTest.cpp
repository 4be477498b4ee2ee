// A load as the application runs it: the loader's messages and the title
// password dialog go through the host (here the headless one, which records
// the boxes and types the learner's answers).
#include <gtest/gtest.h>

#include "model/AppCommon.h"
#include "model/DialogPasswordPrompt.h"
#include "model/HostUserMessages.h"
#include "model/LoaderHarness.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Input.h"
#include "platform/ui/Messages.h"

namespace {

class HostedLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserMessages(&messages);
    SetTitlePasswordPrompt(&prompt);
    SetPageRuntimeServices(&runtime);
    SetMainViewCloseHook([] {});
  }
  void TearDown() override {
    SetUserMessages(nullptr);
    SetTitlePasswordPrompt(nullptr);
    SetPageRuntimeServices(nullptr);
    SetMainViewCloseHook(nullptr);
  }
  void Type(const char16_t* text) {
    host.QueueStep([this, text] {
      host.TypeText(text);
      host.PressKey(VK_RETURN);
    });
  }

  host::HeadlessHost host;
  CHostUserMessages messages;
  CDialogPasswordPrompt prompt;
  LoaderHarness runtime;  // the page runtime's answers; its own messages and prompt are replaced above
  CAppCommon app;
};

TEST_F(HostedLoad, PasswordDialogOpensTheProtectedTitle) {
  app.m_strAppTitle = u"Vendule";
  Type(u"Open Sesame");
  ASSERT_TRUE(app.g_TitleData.Load(WString::FromUtf8(TitleFixture("protected.xml"))));
  EXPECT_EQ(app.g_TitleData.m_pRoot->m_strName, u"Protected Course");
  ASSERT_EQ(host.ModalLoops().size(), 1u);
  EXPECT_EQ(host.ModalLoops()[0].caption, u"Title Password Protected");
  EXPECT_TRUE(host.MessageBoxes().empty());
  EXPECT_EQ(host.PendingSteps(), 0u);
}

TEST_F(HostedLoad, CancelledDialogFailsQuietlyAndErrorsShowInBoxes) {
  host.QueueStep([this] { host.PressKey(VK_ESCAPE); });
  EXPECT_FALSE(app.g_TitleData.Load(WString::FromUtf8(TitleFixture("protected.xml"))));
  EXPECT_TRUE(host.MessageBoxes().empty());
  app.CloseTitle(&app.g_TitleData);

  EXPECT_FALSE(app.g_TitleData.Load(WString::FromUtf8(TitleFixture("bad-titletype.xml"))));
  const auto boxes = host.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Error in XML Format! Invalid Data in tag: titletype");
  EXPECT_EQ(boxes[0].caption, u"Vendule");
  EXPECT_EQ(boxes[0].flags, UINT(MB_OK));
}

}  // namespace
