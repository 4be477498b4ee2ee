// Test base for page windows: a title loaded by the real loader, a recording
// view of 400 x 300 at the screen's corner (a 300 x 200 page sits at (50, 50)
// in it) and a page window, all in the headless host.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "RecordingView.h"
#include "actions/TitleObjectMakers.h"
#include "model/AppCommon.h"
#include "model/HostUserMessages.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/QuestionObject.h"
#include "platform/host/HeadlessHost.h"
#include "runtime/PageRuntimeServicesImpl.h"
#include "runtime/WndPage.h"

class PageTitleTest : public ::testing::Test {
 protected:
  // Loads `file` (relative to the fixtures) with `folder` as the title's folder.
  void LoadTitle(const std::string& folder, const std::string& file) {
    LoadTitleAt(std::string(VENDULE_FIXTURES) + "/" + folder, std::string(VENDULE_FIXTURES) + "/" + file);
  }
  // The same with absolute paths.
  void LoadTitleAt(const std::string& folder, const std::string& file) {
    static const bool registered = (RegisterTitleObjectMakers(), true);
    (void)registered;
    SetUserMessages(&messages);
    RegisterPageRuntimeServices();
    title.m_strTitleFolder = WString::FromUtf8(folder);
    ASSERT_TRUE(title.Load(WString::FromUtf8(file)));
    ASSERT_TRUE(
        view.CreateEx(0, u"", u"view", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 400, 300}, nullptr, 0));
  }
  void TearDown() override {
    // Records still posted to the view (actions of a page left) are taken.
    host.RunUntilIdle();
    page.DestroyWindow();
    view.DestroyWindow();
    SetPageRuntimeServices(nullptr);
    SetUserMessages(nullptr);
  }

  CBaseObject* Object(int32_t id) { return title.m_pRoot->FindById(id); }
  CPlate* Page(int32_t id) { return dynamic_cast<CPlate*>(Object(id)); }
  void Show(int32_t id) {
    ASSERT_TRUE(page.CreatePageWindow(&view, Page(id)));
    host.RunUntilIdle();
  }
  // Colour at a point of the page (page coordinates).
  COLORREF At(int x, int y) {
    auto shot = host.Screenshot(view.GetSafeHwnd());
    return ColorFromPixel(shot->PixelAt(50 + x, 50 + y));
  }

  host::HeadlessHost host;
  CHostUserMessages messages;
  CAppCommon app;
  CTitleData title;
  RecordingView view;
  CWndPage page;
};
