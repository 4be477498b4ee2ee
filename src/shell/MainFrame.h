// The main frame: a top-level window without menu bar or maximize box that
// hosts the main view, fits its size to the page, performs the closing save
// and ends the message loop when it is destroyed.
#pragma once
#include <memory>
#include <vector>

#include "actions/PageFrame.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "shell/SplashDlg.h"

class CKestraView;
class CPreviewWnd;
class CRes;
class CBookmark;
class CPlate;

// The screen's work area (the whole of a 1024 x 768 screen without a host).
RECT FrameWorkArea();
// What the view's sunken edge takes of a frame's client area around the
// page: none when the view has no such edge (full screen).
SIZE ViewEdgeAllowance(const ui::Window& view);
// A frame showing `view` grows no larger than its page with `edge` and the
// frame's borders, within the work area, plus room for the scroll bars the
// view shows.
void LimitTrackSizeToPage(const ui::Window& frame, CKestraView& view, SIZE edge, MINMAXINFO* info);

class CMainFrame : public ui::Window, public IPageFrame, private IDialogDoneListener {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Creates the hidden frame and its view.
  bool CreateFrame();
  CKestraView* GetView() const { return m_pView.get(); }
  // Caption: the title's name when one is loaded, else the program's name.
  void OnUpdateFrameTitle();

  // IPageFrame.
  void OnPageLoaded(bool fitWholePage, bool centre) override;
  void OnTitleOpened() override;
  bool WriteEmbeddedData(const uint8_t* bytes, CRes* res) override;
  bool GetMediaFolder(WString* folder) override;

  // Puts the main view into a full-screen window over the whole screen
  // (the frame stays hidden); false when that window cannot be made.
  bool EnterFullScreen();
  // Puts the view back into the frame with its old placement.
  void LeaveFullScreen();
  CPreviewWnd* GetFullScreenWnd() const { return m_pFullScreenWnd.get(); }
  // The intro or outro picture shown now, if any.
  CSplashDlg* GetPictureDlg() const { return m_pPictureDlg.get(); }
  bool IsClosePending() const { return m_bClosePending; }

  // Commands of the system menu.
  static constexpr UINT kAddBookmark = 2000;
  static constexpr UINT kEditBookmarks = 2001;
  // The bookmark at index i is kFirstBookmark + i; only up to kLastBookmark.
  static constexpr UINT kFirstBookmark = 2002;
  static constexpr UINT kLastBookmark = 2200;
  static constexpr UINT kAboutCommand = 57664;

  // Rebuilds the bookmark list and the bookmarks popup ("Add Bookmark",
  // "Edit Bookmarks...", a separator and the bookmarks) from the profile
  // and, the first time, appends About and the popup to the system menu.
  void LoadBookmarks();
  // Writes the bookmark list to the profile, removing entries behind it.
  void SaveBookmarks();
  // Bookmarks the page shown (a random test's first page, under the test's
  // name).
  void OnAddBookmark();
  // Runs the edit dialog on the list; saves and reloads on OK.
  void OnEditBookmarks();
  // Shows the pages of the bookmark of command `id`.
  void OnGoToBookmark(UINT id);
  // "Bookmarks-<file>(<title>)", or "Bookmarks-(<title>)" for a title
  // without a file of its own.
  WString BookmarksSection() const;
  const std::vector<std::unique_ptr<CBookmark>>& GetBookmarks() const { return m_arrBookmarks; }
  // Enables the bookmark commands as a title is loaded or not (idle time).
  void UpdateCommands();
  ui::Menu* GetBookmarksMenu() { return &m_hBookmarksMenu; }
  int GetSysMenuItems() const { return m_nSysMenuItems; }

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void OnGetMinMaxInfo(MINMAXINFO* info) override;
  void OnClose() override;
  void OnDestroy() override;
  void OnSysCommand(UINT id, UINT key) override;
  bool OnCommand(UINT id, UINT code, ui::Window* control) override;
  bool PreTranslateMessage(MSG* msg) override;

 private:
  // Runs a bookmark command; false for other ids.
  bool OnBookmarkCommand(UINT id);
  // The page a bookmark keeps for `page`: the first page of a test whose
  // pages are drawn at random (and the test's name), else the page itself.
  static CPlate* BookmarkPage(CPlate* page, WString* name);
  // The picture "intro.bmp" / "outro.bmp" of the program folder shown for
  // 3 seconds; false when there is none or it cannot be shown.
  bool ShowPicture(const char* file);
  // A picture this frame showed has finished: deletes it and completes a
  // pending close.
  void OnDialogDone(CSplashDlg* dialog) override;
  // The closing save, leaving full-screen mode and the destruction.
  void CompleteClose();
  // Window size for a client area of w by h.
  SIZE WindowSizeFor(int w, int h) const;

  std::unique_ptr<CKestraView> m_pView;
  std::unique_ptr<CPreviewWnd> m_pFullScreenWnd;
  std::unique_ptr<CSplashDlg> m_pPictureDlg;
  bool m_bClosePending = false;
  RECT m_rcViewPlacement{};
  ui::Window* m_pViewParent = nullptr;
  std::vector<std::unique_ptr<CBookmark>> m_arrBookmarks;
  ui::Menu m_hBookmarksMenu;
  int m_nSysMenuItems = 0;
  bool m_bClosing = false;
  unsigned m_nEmbeddedCount = 0;
};
