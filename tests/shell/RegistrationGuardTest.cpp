// Every process-wide registration that code of a lower library uses: used
// while unset, it stops a debug build with a message naming its setter,
// where it used to skip its work without a word.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "actions/ActionExecutor.h"
#include "actions/RunActionRecord.h"
#include "media/Bmp.h"
#include "media/BmpScale.h"
#include "model/AppCommon.h"
#include "model/PageRuntimeServices.h"
#include "model/TitlePasswordPrompt.h"
#include "model/UserMessages.h"
#include "model/VariableServices.h"
#include "model/Plate.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/Input.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

// The view's run-action entry, reachable without a window.
struct OpenView : CKestraView {
  OpenView() : CKestraView(false) {}
  using CKestraView::ReceiveRunAction;
};

#ifndef NDEBUG
// Each case clears one registration and then uses it in a child process started by EXPECT_DEATH,
// so the cleared pointer reaches neither this process nor the next case. With NDEBUG defined the
// test is left out, as the stop it expects belongs to debug builds.
TEST(RegistrationGuardDeathTest, AnUnsetRegistrationThatIsUsedStopsNamingItsSetter) {
  // In this style the child runs the test program afresh rather than going on from a bare fork, so
  // it inherits no threads or locks caught half-way.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::string setter;
    std::function<void()> clearAndUse;
  };
  const Case cases[] = {
      {"SetPageRuntimeServices",
       [] {
         SetPageRuntimeServices(nullptr);
         GetPageRuntimeServices();
       }},
      {"SetVariableServices",
       [] {
         SetVariableServices(nullptr);
         GetVariableServices();
       }},
      {"SetTitlePasswordPrompt",
       [] {
         SetTitlePasswordPrompt(nullptr);
         WString password;
         AskTitlePassword(nullptr, 0, password);
       }},
      {"SetUserMessages",
       [] {
         SetUserMessages(nullptr);
         ShowUserMessage(WString(u"lost"));
       }},
      {"SetMainViewCloseHook",
       [] {
         SetMainViewCloseHook(nullptr);
         // A new application object is enough: closing its own title data has to reach the hook
         // just cleared.
         CAppCommon app;
         app.CloseTitle(&app.g_TitleData);
       }},
      {"SetPageWindowDestroyedListener",
       [] {
         SetPageWindowDestroyedListener(nullptr);
         PageWindowDestroyed(nullptr);
       }},
      {"SetTitleClosedListener",
       [] {
         CActionExecutor::SetTitleClosedListener(nullptr);
         CActionExecutor::TitleClosed();
       }},
      {"SetRunActionHandler",
       [] {
         // Made inside the case, the host exists only in the child; made before the view, it also
         // outlives it.
         host::HeadlessHost host;
         SetRunActionHandler(nullptr);
         OpenView view;
         view.ReceiveRunAction(nullptr, nullptr);
       }},
      {"SetZoomPercentSource",
       [] {
         SetZoomPercentSource(nullptr);
         CBmp picture;
         ScaleBitmap(&picture, 0, 0);
       }},
  };
  // The expected text is a pattern looked for in the child's stderr, such as "SetUserMessages was
  // not called"; a death with another message fails the case too.
  for (const Case& c : cases) EXPECT_DEATH(c.clearAndUse(), c.setter + " was not called") << c.setter;
}
#endif

// The program's start installs the title password dialog: a protected title
// opens with the password typed into it.
TEST(ProgramStart, AProtectedTitleOpensWithThePasswordTypedIntoItsDialog) {
  host::HeadlessHost host;
  TempFolder config{"VenduleGuardsConfig-"};
  setenv("XDG_CONFIG_HOME", config.GetPath().c_str(), 1);
  // Queued before InitInstance because the dialog's modal loop runs inside that call; keys sent
  // after it would come too late.
  host.QueueStep([&host] {
    host.TypeText(u"Open Sesame");
    host.PressKey(VK_RETURN);
  });
  CApp app;
  app.m_programPath = "/opt/vendule/VenduleViewer";
  ASSERT_TRUE(app.InitInstance({std::string(VENDULE_FIXTURES) + "/titles/protected.xml"}));
  ASSERT_NE(app.g_TitleData.m_pRoot, nullptr);
  EXPECT_EQ(app.g_TitleData.m_pRoot->m_strName, u"Protected Course");
  // A single loop shows that the password was asked for once and accepted at the first try.
  ASSERT_EQ(host.ModalLoops().size(), 1u);
  EXPECT_EQ(host.ModalLoops()[0].caption, u"Title Password Protected");
  app.GetMainFrame()->SendMessage(WM_CLOSE);
  app.ExitInstance();
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
