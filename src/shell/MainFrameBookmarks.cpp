// The main frame's bookmarks: kept per title in the profile and shown as
// the "Bookmarks" popup of the system menu.
#include <algorithm>

#include "actions/Test.h"
#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "platform/sys/Profile.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Menu.h"
#include "runtime/WndPage.h"
#include "runtime/WndTitle.h"
#include "shell/App.h"
#include "shell/Bookmark.h"
#include "shell/EditBookmarksDlg.h"
#include "shell/KestraDoc.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

// Only a title in the older binary format can carry this flag.
constexpr uint32_t kTitleFlagNoBookmarks = 0x10;
// As many bookmarks as the menu routes are read as the count says, missing
// entries or not; a larger count is believed only as far as the section
// holds entries, so a damaged count cannot make millions.
constexpr size_t kRoutedBookmarks = CMainFrame::kLastBookmark - CMainFrame::kFirstBookmark + 1;

WString NameKey(int i) { return WString::Format(u"%s%d-Name", WString(u"Bookmark"), i); }
WString PageKey(int i) { return WString::Format(u"%s%d-Page", WString(u"Bookmark"), i); }

}  // namespace

// Builds the profile section from the file name and the root's name, so a document at
// C:\kurs\demo.dat with root Intro uses "Bookmarks-demo.dat(Intro)". An empty result means no
// title is loaded; LoadBookmarks then reads no entries and SaveBookmarks writes nothing.
WString CMainFrame::BookmarksSection() const {
  CApp* app = CApp::Get();
  if (!app || !app->g_TitleData.m_pRoot) return WString();
  const WString& title = app->g_TitleData.m_pRoot->m_strName;
  const WString path = app->GetDocument() ? app->GetDocument()->GetPathName() : WString();
  if (path.IsEmpty()) return WString::Format(u"%s-(%s)", WString(u"Bookmarks"), title);
  // The later of the two separators wins, so a path that mixes both still leaves just the file
  // name.
  const int cut = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  return WString::Format(u"%s-%s(%s)", WString(u"Bookmarks"), path.Mid(cut + 1), title);
}

// Rebuilds the list and the popup together from the profile. The item for index i gets the id
// kFirstBookmark + i, which OnGoToBookmark turns back into an index, so list and menu must keep
// the same order.
void CMainFrame::LoadBookmarks() {
  const WString section = BookmarksSection();
  m_hBookmarksMenu.RemoveAll();
  m_arrBookmarks.clear();
  m_hBookmarksMenu.AppendMenu(ui::MF_STRING, kAddBookmark, CAppCommon::TitleText(IDS_ADD_BOOKMARK));
  CApp* app = CApp::Get();
  CBaseObject* root = app ? app->g_TitleData.m_pRoot : nullptr;
  Profile& profile = AppProfile();
  const int total = section.IsEmpty() ? 0 : profile.GetInt(section.view(), u"TotalNum", 0);
  // A negative total becomes zero before the cast to size_t, which would otherwise turn it into a
  // huge count.
  const int count =
      int(std::min<size_t>(size_t(std::max(total, 0)), std::max(kRoutedBookmarks, profile.EntryCount(section.view()))));
  for (int i = 0; i < count; ++i) {
    auto bookmark = std::make_unique<CBookmark>();
    bookmark->m_strName = profile.GetString(section.view(), NameKey(i).view(), u"Bookmark");
    std::u16string_view rest;
    const WString pages = profile.GetString(section.view(), PageKey(i).view(), u"");
    rest = pages.view();
    while (!rest.empty()) {
      const int32_t id = ParseInt32(rest);
      // An id that finds no page in the loaded title is skipped; the bookmark stays in the list
      // with the pages that were found, possibly none.
      if (auto* page = dynamic_cast<CPlate*>(root ? root->FindById(id) : nullptr)) bookmark->m_arrPages.push_back(page);
      // With "12:15" the first pass reads 12 and cuts the text to "15"; the second reads 15, finds
      // no colon and ends.
      const size_t colon = rest.find(u':');
      if (colon == std::u16string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    // The edit command and the separator appear once, ahead of the first bookmark, and not at all
    // when there is none.
    if (i == 0) {
      m_hBookmarksMenu.AppendMenu(ui::MF_STRING, kEditBookmarks, CAppCommon::TitleText(IDS_EDIT_BOOKMARKS));
      m_hBookmarksMenu.AppendMenu(ui::MF_SEPARATOR, 0, WString());
    }
    m_hBookmarksMenu.AppendMenu(ui::MF_STRING, kFirstBookmark + UINT(i), bookmark->m_strName);
    m_arrBookmarks.push_back(std::move(bookmark));
  }

  ui::Menu* system = ui::GetSystemMenu(this);
  if (!system) return;
  const bool noBookmarks = app && (app->g_TitleData.m_nTitleFlags & kTitleFlagNoBookmarks);
  if (noBookmarks) {
    // Whatever was appended behind the first m_nSysMenuItems entries goes, last one first. Removal
    // is by position because the separator and the popup were both added with id 0.
    while (system->GetMenuItemCount() > m_nSysMenuItems)
      system->RemoveMenu(UINT(system->GetMenuItemCount() - 1), ui::MF_BYPOSITION);
    if (system->GetMenuItemCount() == m_nSysMenuItems)
      system->AppendMenu(ui::MF_STRING, kAboutCommand, LoadResString(IDS_ABOUT_MENU));
  } else if (system->GetMenuItemCount() == m_nSysMenuItems) {
    // The count equals m_nSysMenuItems only while nothing has been appended, so repeated loads
    // don't add these items twice. Later loads refill the same m_hBookmarksMenu object.
    system->AppendMenu(ui::MF_STRING, kAboutCommand, LoadResString(IDS_ABOUT_MENU));
    system->AppendMenu(ui::MF_SEPARATOR, 0, WString());
    system->AppendMenu(ui::MF_POPUP, 0, CAppCommon::TitleText(IDS_BOOKMARKS_MENU), &m_hBookmarksMenu);
  }
}

// Writes the whole list under indexes from zero, then deletes leftovers of a longer earlier list.
// Going from five bookmarks to three rewrites 0 to 2, deletes 3 and 4, and stops at 5 if that
// entry names no page.
void CMainFrame::SaveBookmarks() {
  const WString section = BookmarksSection();
  if (section.IsEmpty()) return;
  Profile& profile = AppProfile();
  // The file is written once, when every entry is set.
  Profile::Batch batch(profile);
  const int count = int(m_arrBookmarks.size());
  profile.WriteInt(section.view(), u"TotalNum", count);
  for (int i = 0; i < count; ++i) {
    const CBookmark& bookmark = *m_arrBookmarks[size_t(i)];
    WString ids;
    for (size_t p = 0; p < bookmark.m_arrPages.size(); ++p) {
      // The colon goes between ids, never at the end, which is the form LoadBookmarks splits.
      if (p) ids += u":";
      ids += WString::Format(u"%d", bookmark.m_arrPages[p]->m_nId);
    }
    profile.WriteString(section.view(), NameKey(i).view(), bookmark.m_strName.view());
    profile.WriteString(section.view(), PageKey(i).view(), ids.view());
  }
  // Entries behind the list, up to the first that names no page.
  for (int i = count; i < INT32_MAX; ++i) {
    const WString pages = profile.GetString(section.view(), PageKey(i).view(), u"");
    if (ParseInt32(pages.view()) < 1) break;
    profile.DeleteEntry(section.view(), PageKey(i).view());
    profile.DeleteEntry(section.view(), NameKey(i).view());
  }
}

// Picks the page a bookmark should store for the given one. The name is replaced only in the
// random-test case, so a caller sets its default first; it may be null when no name is wanted.
CPlate* CMainFrame::BookmarkPage(CPlate* page, WString* name) {
  if (!page) return nullptr;
  auto* test = dynamic_cast<CTest*>(CPlate::GetEnclosingTest(page));
  // A bookmark into a test of randomly drawn pages restarts the test.
  if (test && test->m_nRandomCount > 0) {
    if (name) *name = test->m_strName;
    return test->FindFirstPage();
  }
  return page;
}

void CMainFrame::OnAddBookmark() {
  if (!m_pView) return;
  CPlate* current = m_pView->GetCurrentPage();
  if (!current) return;
  WString name = current->m_strName;
  CPlate* page = BookmarkPage(current, &name);
  if (!page) return;
  auto bookmark = std::make_unique<CBookmark>();
  bookmark->m_strName = name;
  // In a title with frames the page of every frame comes first, in pane
  // order, then the page of the active one again.
  if (const CWndTitle* frames = m_pView->GetFrameSet()) {
    for (const auto& pane : frames->Panes())
      if (CPlate* shown = pane->window ? BookmarkPage(pane->window->GetPage(), nullptr) : nullptr)
        bookmark->m_arrPages.push_back(shown);
  }
  // The active page goes last because OnGoToBookmark forces only the last page. With panes showing
  // A and B, and B active, the list is A, B, B.
  bookmark->m_arrPages.push_back(page);
  m_arrBookmarks.push_back(std::move(bookmark));
  // Saving must come before loading, since LoadBookmarks clears the list and reads it back from
  // the profile.
  SaveBookmarks();
  LoadBookmarks();
}

void CMainFrame::OnGoToBookmark(UINT id) {
  const size_t index = size_t(id - kFirstBookmark);
  // An id below kFirstBookmark would wrap to a large index in the subtraction; the first test
  // rejects it before the index is used.
  if (id < kFirstBookmark || index >= m_arrBookmarks.size() || !m_pView) return;
  // The pages are copied: going to a page may reload the bookmarks.
  const std::vector<CPlate*> pages = m_arrBookmarks[index]->m_arrPages;
  for (size_t i = 0; i < pages.size(); ++i)
    m_pView->GoToPage(pages[i], {.force = i + 1 == pages.size(), .pushHistory = true});
}

void CMainFrame::OnEditBookmarks() {
  CEditBookmarksDlg dialog(&m_arrBookmarks, this);
  // Without IDOK neither the profile nor the menu is touched.
  if (dialog.DoModal() != IDOK) return;
  SaveBookmarks();
  LoadBookmarks();
}

// Returns true for an id in the bookmark range even if no bookmark has that index; the command
// then counts as handled and does nothing.
bool CMainFrame::OnBookmarkCommand(UINT id) {
  if (id == kAddBookmark) {
    OnAddBookmark();
    return true;
  }
  if (id == kEditBookmarks) {
    OnEditBookmarks();
    return true;
  }
  if (id >= kFirstBookmark && id <= kLastBookmark) {
    OnGoToBookmark(id);
    return true;
  }
  return false;
}

void CMainFrame::UpdateCommands() {
  CApp* app = CApp::Get();
  const bool loaded = app && app->g_TitleData.m_pRoot;
  const UINT on = loaded ? ui::MF_ENABLED : ui::MF_GRAYED;
  m_hBookmarksMenu.EnableMenuItem(kAddBookmark, on);
  m_hBookmarksMenu.EnableMenuItem(kEditBookmarks, loaded && !m_arrBookmarks.empty() ? ui::MF_ENABLED : ui::MF_GRAYED);
  // Stops at kLastBookmark because OnBookmarkCommand handles no bookmark id above it.
  for (size_t i = 0; i < m_arrBookmarks.size() && kFirstBookmark + i <= kLastBookmark; ++i)
    m_hBookmarksMenu.EnableMenuItem(kFirstBookmark + UINT(i), on);
}
