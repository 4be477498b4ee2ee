// Navigation and window actions: goto, displaymsg, mailto, launch,
// launchattach and exit.
#include <algorithm>
#include <cstring>

#include "actions/ActionExecutor.h"
#include "actions/PageFrame.h"
#include "actions/RunState.h"
#include "actions/Test.h"
#include "actions/TestResults.h"
#include "common/Browser.h"
#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "model/BaseObject.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ActionItem.h"
#include "objects/CWObject.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace {

constexpr UINT kBeepExclamation = 0x30;

// The folder of the open title file, with a trailing backslash.
WString TitleFolder(CTitleData* title) {
  // Either separator may come last, so the greater index wins and the separator itself is kept: in
  // "C:\courses\a.dat" the last one is at index 10 and Left(11) gives "C:\courses\".
  WString folder;
  if (title) {
    const WString& file = title->m_strFilePath;
    int slash = std::max(file.ReverseFind(u'\\'), file.ReverseFind(u'/'));
    folder = file.Left(slash + 1);
  }
  // An empty folder counts as already ending in a backslash, so it stays empty. Adding one would
  // turn a relative name into a path from the root of the drive.
  const char16_t last = folder.IsEmpty() ? u'\\' : folder.GetAt(folder.GetLength() - 1);
  if (last != u'\\' && last != u'/') folder += u"\\";
  return folder;
}

// The first two characters decide, so "\x", "/x" and "C:x" all count as rooted and are used as
// they stand, while "media\x" gets a folder put in front by the callers.
bool IsRootedName(const WString& name) {
  return name.GetAt(0) == u'\\' || name.GetAt(1) == u':' || name.GetAt(0) == u'/';
}

bool IsWebOrMailAddress(const WString& name) {
  // A name must be longer than its scheme to match, whatever its case. A bare "mailto:" is not an
  // address here and goes on to be handled as a file name.
  for (std::u16string_view scheme : {u"http://", u"https://", u"mailto:"})
    if (name.GetLength() > int(scheme.size()) && name.Left(int(scheme.size())).EqualsNoCase(WString(scheme)))
      return true;
  return false;
}

// The folder the files of a title packaged in the program were extracted
// to, as the main frame answers it; empty for a title file.
WString MediaFolder(IActionView* view) {
  IActionView* main = view->GetMainView();
  // The page frame is looked for on the top-level window, starting from the main view when there
  // is one, so an action run in a popup gets the same answer as one run in the main window.
  ui::Window* window = ui::Window::FromHandle((main ? main : view)->GetOwnerWindow());
  WString folder;
  if (IPageFrame* frame = window ? PageFrameOf(window->GetTopLevel()) : nullptr; frame && frame->GetMediaFolder(&folder))
    return folder;
  // A fresh string is returned, so nothing the frame may have written into `folder` before
  // answering no can pass for a media folder.
  return WString();
}

// The launcher for one open, owned by the view's window.
CBrowser* NewBrowser(HWND owner) {
  auto* browser = new CBrowser(owner);
  browser->Create();
  return browser;
}

// Climbs the parents to the root and asks that for its first page. A null page, or a chain that
// does not end in a title, gives null; the tag test is also what makes the cast valid.
CPlate* FirstPageOfTitle(CPlate* page) {
  CBaseObject* top = page;
  while (top && top->GetParent()) top = top->GetParent();
  if (!top || top->GetType() != TAG_TITL) return nullptr;
  return static_cast<CPlate*>(top)->FindFirstPage();
}

// Page changes made by actions since the message loop last let the learner
// act, and the loop's quiet turn they count from.
uint64_t g_quietTurnSeen = 0;
int g_pageChangesInARow = 0;

}  // namespace

// Stops titles whose pages send the learner on in an endless ring. Asking counts as a change, so
// call it once, directly before changing the page. The count starts again as soon as the message
// loop reports another quiet turn.
bool CActionExecutor::MayChangePage() {
  const uint64_t quiet = ui::QuietTurns();
  if (quiet != g_quietTurnSeen) {
    g_quietTurnSeen = quiet;
    g_pageChangesInARow = 0;
  }
  if (++g_pageChangesInARow <= kMaxPageChangesInARow) return true;
  // Equality, not "greater than", shows the message once per run of changes: call
  // kMaxPageChangesInARow + 1 tells the learner, and later ones are refused silently.
  if (g_pageChangesInARow == kMaxPageChangesInARow + 1)
    ShowActionError(m_view->GetOwnerWindow(), LoadResString(IDS_TOO_MANY_PAGE_CHANGES));
  return false;
}

// Works in two stages: the target kind is resolved to a destination page, then the item's flags
// decide whether that page opens in a popup, is left to the main view or replaces the page in this
// one.
void CActionExecutor::RunGoto(Run& run) {
  CActionItem& item = *run.item;
  const int target = item.m_nTarget;
  if (target == TARGET_URL) return RunGotoUrl(run);
  if (target == TARGET_TITLE) return RunGotoTitle(run);
  if (target == TARGET_NEXTREFPAGE) return RunGotoReferencePage(run);

  CPlate* current = run.page->GetPage();
  CPlate* destination = nullptr;
  if (target == TARGET_BACK) {
    // Popping takes the entry off the history, so this runs once per back action and its result
    // has to be used below.
    destination = run.page->PopHistory();
  } else if ((target >= TARGET_NEXTPAGE && target <= TARGET_CHAPSECTPAGE) || target == TARGET_FIRSTPAGE ||
             target == TARGET_CUSTOMMSG || target == TARGET_CURRPAGE) {
    CPlate* reference = current;
    // Next, previous and the like are counted from the first page of the test when they start on a
    // results page shown in place. A results page set to open in a popup serves as its own
    // reference.
    if (current && current->GetType() == TAG_TRST &&
        !(static_cast<CTestResults*>(current)->m_nResultsFlags & RESULTSFLAG_OPENINPOPUP)) {
      CPlate* test = CPlate::GetEnclosingTest(current);
      reference = test ? test->FindFirstPage() : nullptr;
    }
    if (reference && m_title) destination = m_title->FindNavigationTarget(item.Navigation(), reference);
  } else {
    return;
  }

  if (!destination) {
    // A next-page action that finds no page while inside a test goes to the first page of the
    // title. Outside a test it does nothing, and a back action with no history just beeps.
    if (target == TARGET_NEXTPAGE && current && CPlate::GetEnclosingTest(current)) {
      if (CPlate* first = FirstPageOfTitle(current); first && MayChangePage())
        m_view->GoToPage(first, {.skipChecks = item.m_nRunFlags == RUNFLAG_RUNTIME, .pushHistory = true});
    } else if (target == TARGET_BACK) {
      host::MessageBeep(kBeepExclamation);
    }
    return;
  }

  if (item.m_bNewWindow && target != TARGET_BACK) {
    m_view->ShowInPopup(item, destination, run.record && run.record->feedback);
    return;
  }
  // In a popup view, an item flagged for the main view is posted there whole and the destination
  // found here is dropped. With no main view nothing happens.
  if (!m_view->IsMainView() && (item.m_nRunFlags & RUNFLAG_TOMAINVIEW)) {
    IActionView* main = m_view->GetMainView();
    if (main) PostItem(item, run, main, main->GetActivePageWindow());
    return;
  }
  // Asked this late so that popups and items handed to the main view do not use up the allowed
  // page changes.
  if (!MayChangePage()) return;
  CBaseObject* sub = item.m_pSubTarget;
  bool subObject = IsRealObject(sub);
  // A sub-target names an object on the destination page, so the view is sent to that object
  // rather than just to the page.
  if ((target == TARGET_CHAPSECTPAGE || target == TARGET_CURRPAGE) && subObject) {
    m_view->GoToObjectPage(destination, 1, sub, 1);
    return;
  }
  // Going to the current page needs `force`, as the view is on it already. Checks are skipped when
  // RUNFLAG_RUNTIME is the sole run flag: this is an equality test, not a bit test.
  m_view->GoToPage(
      destination,
      {.force = target == TARGET_CURRPAGE, .skipChecks = item.m_nRunFlags == RUNFLAG_RUNTIME, .pushHistory = true});
}

void CActionExecutor::RunGotoUrl(Run& run) {
  CActionItem& item = *run.item;
  HWND owner = m_view->GetOwnerWindow();
  // The text is tested before its variables are resolved, so an address made of a variable
  // reference passes here even if the variable is empty.
  if (item.m_strTargetString.IsEmpty()) {
    ShowActionError(owner, LoadResString(IDS_NO_WEB_ADDRESS));
    return;
  }
  CBrowser* browser = NewBrowser(owner);
  const WString address = ResolveVariableText(m_title, item.m_strTargetString);
  // "guide.pdf" has neither sign and is looked up as a file, while "docs/guide.pdf" goes straight
  // to OpenUrl. A bare name with no such file also falls through to OpenUrl.
  if (address.Find(u':') < 0 && address.Find(u'/') < 0) {
    // A bare name: a file beside the title (or among a packaged title's
    // files) when there is one.
    const WString media = MediaFolder(m_view);
    const WString path = (media.IsEmpty() ? TitleFolder(m_title) : media) + address;
    if (PathExists(path.str())) {
      browser->OpenDocument(path, DocumentFolders(), address);
      return;
    }
  }
  browser->OpenUrl(address, true);
}

void CActionExecutor::RunGotoTitle(Run& run) {
  const WString& name = run.item->m_strTargetString;
  HWND owner = m_view->GetOwnerWindow();
  // IsRootedName below reads the first two characters, so a shorter name has to be turned away
  // first.
  if (name.GetLength() < 2) {
    ShowActionError(owner, LoadResString(IDS_NO_TITLE_LOCATION));
    return;
  }
  WString path = IsRootedName(name) ? name : TitleFolder(m_title) + name;
  // The file test comes first, so OpenTitle is not tried on a missing or empty file. Both failures
  // give the same message.
  if (IsFileMissingOrEmpty(path) || !m_view->OpenTitle(path)) ShowActionError(owner, LoadResString(IDS_DATA_INVALID));
}

// Searches forward through the title's page list, from the current page itself, for the first page
// that holds a reference list, and goes to that object.
void CActionExecutor::RunGotoReferencePage(Run& run) {
  if (!m_title) return;
  CPlate* current = run.page->GetPage();
  const auto& pages = m_title->m_pageList;
  size_t start = m_title->PageListPosition(current);
  // An unlisted page sets the start to the end of the list, so the loop does not run and the
  // action does nothing.
  if (start == CTitleData::kNotListed) start = pages.size();
  for (size_t i = start; i < pages.size(); ++i) {
    CBaseObject* entry = pages[i];
    if (!entry) continue;
    // A frame entry ends the search even if later pages hold a reference list.
    if (entry->GetType() == TAG_FRAM) return;
    if (entry->GetType() != TAG_PAGE) continue;
    auto* page = static_cast<CPlate*>(entry);
    std::vector<CBaseObject*> objects;
    CPlate::CollectPageObjects(page, objects, 0);
    // Excluded objects go before the search, so a reference list that the page leaves out does not
    // make it the destination.
    CPlate::RemoveExcludedObjects(page, objects);
    for (CBaseObject* object : objects) {
      if (object->GetType() == TAG_CWOB && static_cast<CCWObject*>(object)->m_nContentKind == CONTENT_REFERENCELIST) {
        if (MayChangePage()) m_view->GoToObjectPage(page, 1, object, 0);
        return;
      }
    }
  }
}

void CActionExecutor::RunDisplayMessage(Run& run) {
  const WString& text = run.item->m_strTargetString;
  WString shown;
  // Text that refers to a variable as a whole shows its value as it is, with no further expansion.
  // Other text has the variables and random parts inside it expanded.
  if (CVariable* variable = FindVariableRef(m_title, text)) shown = variable->GetValue();
  else shown = m_title ? m_title->ExpandVarAndRand(text) : text;
  ShowActionInfo(m_view->GetOwnerWindow(), shown);
}

void CActionExecutor::RunMailTo(Run& run) {
  NewBrowser(m_view->GetOwnerWindow())->OpenMailTo(ResolveVariableText(m_title, run.item->m_strTargetString));
}

void CActionExecutor::RunLaunch(Run& run, bool attachment) {
  CActionItem& item = *run.item;
  HWND owner = m_view->GetOwnerWindow();
  WString name;
  if (attachment) {
    name = item.m_strTargetString;
    CRes* resource = item.m_pTargetResource;
    // The pointer value -1 is a marker and not a resource, so it must be ruled out before any
    // member is read; the item's own text is then the name.
    if (resource && resource != reinterpret_cast<CRes*>(-1)) {
      name = resource->m_strFullPath;
      // The full path is preferred while the file is there; otherwise the relative link is
      // resolved against the folder chosen below.
      if (!PathExists(name.str())) name = resource->m_strRelativeLink;
    }
  } else {
    name = ResolveVariableText(m_title, item.m_strTargetString);
  }
  if (name.IsEmpty()) {
    ShowActionError(owner, LoadResString(IDS_NO_FILE_NAME));
    return;
  }
  CBrowser* browser = NewBrowser(owner);
  if (IsWebOrMailAddress(name)) {
    browser->OpenUrl(name);
    return;
  }
  WString base = TitleFolder(m_title);
  if (attachment) {
    const WString media = MediaFolder(m_view);
    // Attachments of a packaged title lie in its media folder, which replaces the title's folder
    // as base. A plain launch keeps the title's folder.
    if (!media.IsEmpty()) base = media;
  }
  // Whoever named it, only a document inside the title's folders opens.
  browser->OpenDocument(IsRootedName(name) ? name : base + name, DocumentFolders(), name);
}

// Lists the folders a document may be opened from: the title's own and, for a packaged title, the
// media folder. Callers pass it with each OpenDocument call.
std::vector<WString> CActionExecutor::DocumentFolders() {
  std::vector<WString> folders{TitleFolder(m_title)};
  const WString media = MediaFolder(m_view);
  if (!media.IsEmpty()) folders.push_back(media);
  return folders;
}

void CActionExecutor::RunExit(Run& run) {
  CActionItem& item = *run.item;
  // Clearing the page first lets its exit actions run. If that change is still under way, closing
  // is left for later; an item carrying ITEMFLAG_EXITWORKDONE skips this step and closes the
  // frame.
  if (run.page->HasExitActions() && !(item.m_nItemFlags & ITEMFLAG_EXITWORKDONE)) {
    run.page->SetPage(nullptr, PageChange{});
    if (run.page->IsChangingPage()) return;
  }
  CAppCommon* app = CAppCommon::Instance();
  // The unit is scored just before the frame closes, and just for an AICC title in run mode
  // outside full-screen mode.
  if (app && !app->g_bFullScreenMode && app->m_bRunMode && m_title && m_title->m_nTitleType == TITLETYPE_AICC)
    ScoreUnitWithoutTest();
  m_view->CloseFrame();
}
