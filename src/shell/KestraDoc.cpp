/*
 * Switches the application from one title to another and brings the view and frame along. Opening
 * saves and closes the old title, sets path and folders, loads the new one, resets its objects,
 * and only then restores saved state and shows a page. OnNewDocument does the same refresh for
 * whatever title data is present and also finishes a failed open.
 */
#include "shell/KestraDoc.h"

#include "actions/ActionExecutor.h"
#include "actions/PageFrame.h"
#include "actions/RunState.h"
#include "model/Plate.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

// Returns the path up to its last slash of either kind, without the slash: "a/b/c.x" gives "a/b".
// A bare file name gives an empty string.
WString FolderOf(const WString& path) {
  for (int i = path.GetLength() - 1; i >= 0; --i)
    if (path.GetAt(i) == u'/' || path.GetAt(i) == u'\\') return path.Left(i);
  return WString();
}

}  // namespace

bool CKestraDoc::OnNewDocument() {
  CApp* app = CApp::Get();
  if (!app) return false;
  CTitleData& title = app->g_TitleData;
  if (title.m_pRoot) {
    title.m_pageList.clear();
    title.GetPageList(nullptr, nullptr, 1, false);
    ResetObjectState(title.m_pRoot, &title);
  }
  CMainFrame* frame = app->GetMainFrame();
  if (frame && app->HasMainWindow()) {
    app->RestoreSavedState();
    if (g_pMainView) g_pMainView->ShowFirstPage();
    if (IPageFrame* loaded = PageFrameOf(frame)) loaded->OnPageLoaded(true, false);
  }
  return true;
}

bool CKestraDoc::OnOpenDocument(const WString& path) {
  CApp* app = CApp::Get();
  if (!app) return true;
  CTitleData& title = app->g_TitleData;
  // The closing save must come first, while the old title and its path are still in place; after
  // CloseTitle and the new m_strPathName it would have the wrong ones to work with.
  app->ClosingSave();
  app->CloseTitle(&title);
  CActionExecutor::TitleClosed();
  // The state of the title being opened is looked up under its own path.
  m_strPathName = path;
  app->m_bStateSectionKnown = false;
  const WString folder = FolderOf(path);
  title.m_strBaseFolder = folder;
  title.m_strTitleFolder = folder;
  SetModifiedFlag(false);
  CMainFrame* frame = app->GetMainFrame();
  const bool running = frame && app->HasMainWindow();
  if (!title.Load(path)) {
    // Drops whatever the failed load left behind. The return value is true here as well, so a
    // caller can tell the failure only from the empty path name.
    app->CloseTitle(&title);
    m_strPathName.Empty();
    OnNewDocument();
    // The caption no longer names the title that was closed.
    if (running) frame->OnUpdateFrameTitle();
    return true;
  }
  if (title.m_pRoot) {
    title.m_pageList.clear();
    title.GetPageList(nullptr, nullptr, 1, false);
    ResetObjectState(title.m_pRoot, &title);
    // At start-up the application restores once the windows exist.
    if (running) {
      app->RestoreSavedState();
      if (g_pMainView) g_pMainView->ShowFirstPage();
      if (IPageFrame* opened = PageFrameOf(frame)) opened->OnTitleOpened();
      if (IPageFrame* loaded = PageFrameOf(frame)) loaded->OnPageLoaded(true, false);
    }
  } else if (running) {
    if (IPageFrame* loaded = PageFrameOf(frame)) loaded->OnPageLoaded(true, false);
  }
  return true;
}
