// libFuzzer harness for the bookmarks read from the user's profile: the
// input is the whole profile file, read by the viewer running a small title
// in the headless host. Its bookmarks are loaded into the menu, each one is
// followed, and the list is saved and loaded again. Nothing may fault, and
// what was saved loads back as the same list.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzScratch.h"
#include "platform/host/HeadlessHost.h"
#include "shell/App.h"
#include "shell/Bookmark.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

constexpr char kTitle[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<venduletitle vendulefileversion="12">
  <titledata titletype="standard"><currentid>100</currentid></titledata>
  <objectdata>
    <title id="10">
      <name>Marks</name>
      <chapter id="11" parent="10">
        <name>One</name>
        <page id="12" parent="11"><name>First</name></page>
        <page id="13" parent="11"><name>Second</name></page>
      </chapter>
      <test id="20" parent="10" randomcount="1">
        <name>Quiz</name>
        <page id="21" parent="20"><name>Q1</name></page>
        <page id="22" parent="20"><name>Q2</name></page>
      </test>
      <page id="30" parent="10"><name>Last</name></page>
    </title>
  </objectdata>
</venduletitle>
)";

struct Viewer {
  host::HeadlessHost host;
  CApp app;
  std::string profile;
  Viewer() {
    const std::string folder = fuzz::ScratchFolder();
    const std::string title =
        fuzz::WriteScratchFile("bookmarks.qzt", reinterpret_cast<const uint8_t*>(kTitle), sizeof kTitle - 1);
    profile = folder + "/config/Ostrabyte/Vendule/profile.ini";
    std::filesystem::create_directories(folder + "/config/Ostrabyte/Vendule");
    app.m_programPath = folder + "/VenduleViewer";
    if (!app.InitInstance({title}) || !app.GetMainFrame()) abort();
    host.RunUntilIdle();
  }
};

bool SameList(const std::vector<std::unique_ptr<CBookmark>>& a,
              const std::vector<std::pair<WString, std::vector<CPlate*>>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i]->m_strName != b[i].first || a[i]->m_arrPages != b[i].second) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Viewer* viewer = new Viewer;
  CMainFrame* frame = viewer->app.GetMainFrame();
  const std::string temp = viewer->profile + ".new";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::rename(temp.c_str(), viewer->profile.c_str());

  frame->LoadBookmarks();
  const auto& list = frame->GetBookmarks();
  if (frame->GetBookmarksMenu()->GetMenuItemCount() != int(list.size() + (list.empty() ? 1 : 3))) __builtin_trap();
  const size_t routed = CMainFrame::kLastBookmark - CMainFrame::kFirstBookmark + 1;
  for (size_t i = 0; i < list.size() && i < routed; ++i) {
    frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kFirstBookmark + UINT(i), 0);
    viewer->host.RunUntilIdle();
  }
  std::vector<std::pair<WString, std::vector<CPlate*>>> before;
  for (const auto& b : frame->GetBookmarks()) before.emplace_back(b->m_strName, b->m_arrPages);
  frame->SaveBookmarks();
  frame->LoadBookmarks();
  if (!SameList(frame->GetBookmarks(), before)) __builtin_trap();
  viewer->host.ClearMessageBoxes();
  return 0;
}
