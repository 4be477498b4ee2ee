// The heap record that carries one action to the view's action executor,
// posted to the view (PostRunAction) with the page window it came from. The
// poster makes it; the view takes it over and frees it with both items; a
// record whose view went before it came is freed unrun.
#pragma once
#include <memory>
#include <vector>

#include "objects/ActionItem.h"
#include "platform/types/Types.h"
#include "platform/ui/Window.h"

class CBaseObject;

struct RunActionRecord {
  std::unique_ptr<CActionItem> thenItem;  // may be none
  std::unique_ptr<CActionItem> elseItem;  // may be none
  CBaseObject* source = nullptr;          // not owned
  std::vector<int32_t> groups;            // ids of the groups whose running made it
  // A question's feedback: a page it opens in a new window runs modally.
  bool feedback = false;
};

// A window that runs the records posted to it (the views; a test's
// stand-in).
class RunActionReceiver {
 public:
  virtual ~RunActionReceiver() = default;
  // `pageWindow`: the page window the record came from (null: none); it may
  // have gone since, so it is compared, never used, until found live.
  virtual void ReceiveRunAction(std::unique_ptr<RunActionRecord> record, const ui::Window* pageWindow) = 0;
};

// Posts `record` to `view` in the queue of posted messages. False, with the
// record freed, when the view is not live; freed unrun also when the view
// goes before it comes or is no receiver.
inline bool PostRunAction(ui::Window* view, std::unique_ptr<RunActionRecord> record, const ui::Window* pageWindow) {
  if (!view) return false;
  return view->PostTask([view, record = std::move(record), pageWindow]() mutable {
    if (auto* receiver = dynamic_cast<RunActionReceiver*>(view)) receiver->ReceiveRunAction(std::move(record), pageWindow);
  });
}

// A page window going away tells whoever runs its records (the shell
// registers the listener), so that records queued with it are dropped.
using PageWindowDestroyedListener = void (*)(const void* pageWindow);
void SetPageWindowDestroyedListener(PageWindowDestroyedListener listener);
void PageWindowDestroyed(const void* pageWindow);
