// The main frame: a top-level window without menu bar or maximize box that
// hosts the main view, fits its size to the page, performs the closing save
// and ends the message loop when it is destroyed.
#pragma once
#include <memory>

#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

class CKestraView;
class CPreviewWnd;
class CSplashDlg;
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

  // Puts the main view into a full-screen window over the whole screen
  // (the frame stays hidden); false when that window cannot be made.
  bool EnterFullScreen();
  // Puts the view back into the frame with its old placement.
  void LeaveFullScreen();
  CPreviewWnd* GetFullScreenWnd() const { return m_pFullScreenWnd.get(); }
  // The intro or outro picture shown now, if any.
  CSplashDlg* GetPictureDlg() const { return m_pPictureDlg.get(); }
  bool IsClosePending() const { return m_bClosePending; }

  // Rebuilds the bookmarks popup ("Add Bookmark", then the title's
  // bookmarks) and, the first time, appends About and the popup to the
  // system menu.
  void LoadBookmarks();
  // Enables the bookmark commands as a title is loaded or not (idle time).
  void UpdateCommands();
  ui::Menu* GetBookmarksMenu() { return &m_hBookmarksMenu; }
  int GetSysMenuItems() const { return m_nSysMenuItems; }
  // Bookmarks of the title (filled by the bookmarks feature).
  int m_nBookmarks = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnGetMinMaxInfo(MINMAXINFO* info) override;
  void OnClose() override;
  void OnDestroy() override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  LRESULT OnPageLoaded(WPARAM fromPage, LPARAM centre);
  // The picture "intro.bmp" / "outro.bmp" of the program folder shown for
  // 3 seconds; false when there is none or it cannot be shown.
  bool ShowPicture(const char* file);
  LRESULT OnDialogDone(LPARAM dialog);
  // The closing save, leaving full-screen mode and the destruction.
  void CompleteClose();
  // Window size for a client area of w by h.
  SIZE WindowSizeFor(int w, int h) const;
  SIZE EdgeAllowance() const;

  std::unique_ptr<CKestraView> m_pView;
  std::unique_ptr<CPreviewWnd> m_pFullScreenWnd;
  std::unique_ptr<CSplashDlg> m_pPictureDlg;
  bool m_bClosePending = false;
  RECT m_rcViewPlacement{};
  ui::Window* m_pViewParent = nullptr;
  ui::Menu m_hBookmarksMenu;
  int m_nSysMenuItems = 0;
  bool m_bClosing = false;
  unsigned m_nEmbeddedCount = 0;
};
