// The heap record that carries one action to the view's action executor with
// WM_RUNACTION (wParam the record, lParam the page window). The poster makes
// it; the receiver takes it over (TakeRunActionRecord) and frees it with
// both items.
#pragma once
#include <memory>
#include <vector>

#include "objects/ActionItem.h"
#include "platform/types/Types.h"

class CBaseObject;

struct RunActionRecord {
  std::unique_ptr<CActionItem> thenItem;  // may be none
  std::unique_ptr<CActionItem> elseItem;  // may be none
  CBaseObject* source = nullptr;          // not owned
  std::vector<int32_t> groups;            // ids of the groups whose running made it
  // A question's feedback: a page it opens in a new window runs modally.
  bool feedback = false;
};

inline WPARAM RunActionRecordParam(RunActionRecord* record) { return WPARAM(reinterpret_cast<uintptr_t>(record)); }
inline std::unique_ptr<RunActionRecord> TakeRunActionRecord(WPARAM wParam) {
  return std::unique_ptr<RunActionRecord>(reinterpret_cast<RunActionRecord*>(uintptr_t(wParam)));
}

// A page window going away tells whoever runs its records (the shell
// registers the listener), so that records queued with it are dropped.
using PageWindowDestroyedListener = void (*)(const void* pageWindow);
void SetPageWindowDestroyedListener(PageWindowDestroyedListener listener);
void PageWindowDestroyed(const void* pageWindow);
