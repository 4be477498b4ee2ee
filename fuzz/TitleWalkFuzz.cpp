// libFuzzer harness for a title shown from start to end: the input is a
// title file (XML or the older binary form), opened by the viewer in the
// headless host as a learner's start would open it; then every page of the
// tree is shown in turn, with what is on it laid out and drawn (navigation,
// contents, menus, progress bars, questions), and the viewer is closed.
// Nothing may fault; a title that cannot be opened ends the start cleanly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "model/BaseObject.h"
#include "model/Plate.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Input.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

// Pages (and results pages) of the tree, in tree order, at most `limit`.
void CollectPages(CBaseObject* object, std::vector<int32_t>& ids, size_t limit, int depth = 0) {
  if (!object || ids.size() >= limit || depth > 64) return;
  if (object->m_nType == TAG_PAGE || object->m_nType == TAG_TRST) ids.push_back(object->GetId());
  for (CBaseObject* child : object->GetChildren()) CollectPages(child, ids, limit, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ClearScratchFolder();
  const std::string path = fuzz::WriteScratchFile("walk.qzt", data, size);
  host::HeadlessHost host;
  // A protected title asks for its password: the learner cancels.
  host.QueueStep([&host] { host.PressKey(VK_ESCAPE); });
  {
    CApp app;
    app.m_programPath = fuzz::ScratchFolder() + "/VenduleViewer";
    if (app.InitInstance({path})) {
      host.RunUntilIdle();
      CKestraView* view = g_pMainView;
      if (view && app.g_TitleData.m_pRoot) {
        std::vector<int32_t> ids;
        CollectPages(app.g_TitleData.m_pRoot, ids, 64);
        for (int32_t id : ids) {
          auto* page = dynamic_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(id));
          if (!page || !g_pMainView) break;
          g_pMainView->GoToPage(page, {.force = true, .pushHistory = true});
          host.Advance(50);
          host.RunUntilIdle();
        }
      }
      if (CMainFrame* frame = app.GetMainFrame()) frame->SendMessage(WM_CLOSE);
      host.RunUntilIdle();
    }
    app.ExitInstance();
  }
  return 0;
}
