// The main frame: a top-level window without menu bar or maximize box that
// hosts the main view, fits its size to the page, performs the closing save
// and ends the message loop when it is destroyed.
#pragma once
#include <memory>

#include "platform/ui/Window.h"

class CKestraView;
class CRes;

class CMainFrame : public ui::Window {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Creates the hidden frame and its view.
  bool CreateFrame();
  CKestraView* GetView() const { return m_pView.get(); }
  // Caption: the title's name when one is loaded, else the program's name.
  void OnUpdateFrameTitle();

  // Writes a packaged resource's bytes (`bytes`, its uncompressed length)
  // to a new file of the private folder and points the resource at it; 1
  // when written, else 0 with the resource unchanged.
  LRESULT OnEmbeddedData(const uint8_t* bytes, CRes* res);

  // The bookmarks popup menu is filled by the bookmarks feature; until then
  // opening a title only resets the count.
  int m_nBookmarks = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnGetMinMaxInfo(MINMAXINFO* info) override;
  void OnClose() override;
  void OnDestroy() override;

 private:
  LRESULT OnPageLoaded(WPARAM fromPage, LPARAM centre);
  // Window size for a client area of w by h.
  SIZE WindowSizeFor(int w, int h) const;
  SIZE EdgeAllowance() const;

  std::unique_ptr<CKestraView> m_pView;
  bool m_bClosing = false;
  unsigned m_nEmbeddedCount = 0;
};
