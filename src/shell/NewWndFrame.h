// The frame of a page opened in a window of its own (an action's new window,
// a question's feedback page): a captioned, sizable top-level window without
// maximize box, filled by a view that is not the main view. It fits itself to
// its page like the main frame, but keeps a requested size and position, and
// can run a modal loop that keeps the main frame disabled until it closes.
#pragma once
#include <memory>

#include "actions/PageFrame.h"
#include "platform/ui/Window.h"

class CKestraView;

class CNewWndFrame : public ui::Window, public IPageFrame {
 public:
  CNewWndFrame();
  ~CNewWndFrame() override;

  // Creates the hidden frame with `name` as caption. Requested page-area
  // size and screen position: -1 takes the size from the page, and -1 in
  // either coordinate centres the frame in the work area.
  bool Create(const WString& name, int reqWidth, int reqHeight, int reqX, int reqY);
  // The view that fills the frame; a view it does not hold yet is taken
  // over and goes with the frame. Puts the frame into the non-topmost band
  // (outside full-screen mode).
  void SetView(CKestraView* view);
  CKestraView* GetView() const { return m_pView.get(); }
  const WString& GetWindowName() const { return m_strWindowName; }

  // Dispatches the program's messages with the main view's windows disabled
  // until the frame closes; false when WM_QUIT ended it (posted again for the
  // outer loop).
  bool RunModalLoop();
  bool IsInModalLoop() const { return m_nModalDepth > 0; }
  bool IsClosed() const { return m_bClosed; }
  // The frame fits itself to the page loaded (`centre` is the main frame's).
  void OnPageLoaded(bool fitWholePage, bool centre) override;

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void OnGetMinMaxInfo(MINMAXINFO* info) override;
  void OnClose() override;
  void OnDestroy() override;

 private:
  SIZE WindowSizeFor(int w, int h) const;

  std::unique_ptr<CKestraView> m_pView;
  WString m_strWindowName;
  int m_nReqWidth = -1;
  int m_nReqHeight = -1;
  int m_nReqX = -1;
  int m_nReqY = -1;
  bool m_bClosed = false;
  int m_nModalDepth = 0;
};
