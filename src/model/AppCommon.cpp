/*
 * Keeps the viewer's one settings object from start-up to exit. The first CAppCommon constructed
 * registers itself as the instance; Init then fills the names, folders, cursors, window classes
 * and title messages, and Cleanup closes the title again. Closing the own title first calls a hook
 * that the shell installs, so this code needs no knowledge of the main view. Free functions at the
 * end create folder paths and test files.
 */
#include "model/AppCommon.h"

#include "common/ActionBoxes.h"
#include "common/FileRoutines.h"
#include "common/StringIds.h"
#include "common/TitleMessage.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/Profile.h"
#include "platform/sys/Registration.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Styles.h"
#include "platform/ui/WindowClass.h"

namespace {

constexpr int kProgramIcon = 128;
// The cursor over objects that have a click action.
constexpr int kHandCursorSlot = 3;

CAppCommon* g_instance = nullptr;
MainViewCloseHook g_closeHook = nullptr;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Gives -1 when there is no separator, which callers must tell from 0, a separator at the very
// start.
int LastSeparator(const WString& text) {
  for (int i = text.GetLength() - 1; i >= 0; --i)
    if (IsSeparator(text.GetAt(i))) return i;
  return -1;
}

// Empty when the string table lacks the id.
WString StringOrEmpty(uint32_t id) {
  const char16_t* text = vendule::sys::FindString(id);
  return text ? WString(text) : WString();
}

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

CAppCommon::CAppCommon() {
  if (!g_instance) g_instance = this;
}

CAppCommon::~CAppCommon() {
  // An object that never became the instance leaves the registration and the shared caption alone.
  if (g_instance != this) return;
  g_instance = nullptr;
  SetActionBoxCaption(WString());
}

CAppCommon* CAppCommon::Instance() { return g_instance; }

bool CAppCommon::Init() {
  m_strAppTitle = StringOrEmpty(IDS_APP_TITLE);
  if (g_instance == this) SetActionBoxCaption(m_strAppTitle);
  m_strCompanyName = StringOrEmpty(IDS_COMPANY_NAME);
  const WString program = RunningProgramPath();
  const int cut = LastSeparator(program);
  m_strProgramFolder = cut < 0 ? program : program.Left(cut);
  // Of the program's own cursors only the hand has a shape of the platform;
  // the others stay none until their pictures exist.
  for (HCURSOR& cursor : m_cursors) cursor = nullptr;
  m_cursors[kHandCursorSlot] = ui::Cursor::Standard(IDC_HAND);
  m_bRunMode = false;
  WString folder;
  GetDefaultTitlesFolder(folder);
  g_TitleData.m_strBaseFolder = folder;
  g_TitleData.m_strTitleFolder = folder;
  const ui::WindowClass* objectClass = ui::RegisterWindowClass(WString(), CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                                               ui::Cursor::Standard(IDC_ARROW), nullptr);
  // The class was registered with an empty name, so the name to create windows with is read back
  // from the result.
  m_strObjectWndClass = objectClass->name;
  const ui::WindowClass* popupClass =
      ui::RegisterWindowClass(WString(), CS_HREDRAW | CS_VREDRAW, nullptr, nullptr, kProgramIcon);
  m_strPopupWndClass = popupClass->name;
  LoadDefaultMessages();
  return true;
}

void CAppCommon::Cleanup() {
  CloseTitle(&g_TitleData);
  // The platform's own shapes are shared and stay.
  for (HCURSOR& cursor : m_cursors) cursor = nullptr;
}

void CAppCommon::CloseTitle(CTitleData* title) {
  const bool own = title == &g_TitleData;
  // The hook must run before Clear: it makes the main view destroy the page windows while the
  // title objects they show still exist.
  if (own)
    if (MainViewCloseHook hook = sys::Registered(g_closeHook, "SetMainViewCloseHook")) hook();
  title->Clear();
  if (own) title->m_strFilePath.Empty();
}

WString CAppCommon::GetDefaultTitlesFolder(WString& out) {
  out = AppProfile().GetString(u"general", u"DefTitlesDir");
  if (out.IsEmpty()) out = GetMyDocumentsFolder() + LoadResString(IDS_MY_TITLES);
  return out;
}

WString CAppCommon::GetParentFolder(const WString& path) {
  WString text = path;
  if (!text.IsEmpty() && IsSeparator(text.GetAt(text.GetLength() - 1))) text = text.Left(text.GetLength() - 1);
  const int cut = LastSeparator(text);
  return cut < 0 ? text : text.Left(cut);
}

bool CAppCommon::LoadDefaultMessages() { return LoadDefaultTitleMessages(m_titleMessages); }

bool CAppCommon::SetTitleMessage(UINT id, const WString& text) {
  return SetTitleMessageText(m_titleMessages, id, text);
}

bool CAppCommon::GetTitleMessage(UINT id, WString& out, bool escape) const {
  return GetTitleMessageText(m_titleMessages, id, out, escape);
}

WString CAppCommon::TitleText(UINT id) {
  WString text;
  const CAppCommon* app = Instance();
  // A message that the title holds as empty text falls back to the string table too.
  if (!app || !app->GetTitleMessage(id, text, false) || text.IsEmpty()) text = LoadResString(id);
  return text;
}

void SetMainViewCloseHook(MainViewCloseHook hook) { g_closeHook = hook; }

bool CreateFolderPath(const WString& path) {
  const int length = path.GetLength();
  int start = 0;
  // The loop below starts after the root. For C:\a\b start is 3, so the loop makes C:\a at the
  // separator at index 4 and the final call makes C:\a\b.
  if (length >= 3 && IsAsciiLetter(path.GetAt(0)) && path.GetAt(1) == u':' && IsSeparator(path.GetAt(2))) {
    start = 3;
  } else if (length >= 2 && IsSeparator(path.GetAt(0)) && path.GetAt(1) == path.GetAt(0)) {
    // Network form: the server name and the separator after it.
    start = 2;
    while (start < length && !IsSeparator(path.GetAt(start))) ++start;
    if (start < length) ++start;
  } else if (length >= 1 && IsSeparator(path.GetAt(0))) {
    // The file-system root.
    start = 1;
  }
  for (int i = start; i < length; ++i) {
    if (!IsSeparator(path.GetAt(i))) continue;
    // Any result but Failed lets the walk go on, so levels that already exist do not stop it.
    if (MakeFolder(path.Left(i).view()) == MakeFolderResult::Failed) return false;
  }
  // Needed for a last level without a separator after it, which the loop does not reach.
  return MakeFolder(path.view()) != MakeFolderResult::Failed;
}

bool IsFileMissingOrEmpty(const WString& path) {
  // A folder is no file (the system's status reports its size as 0).
  if (IsExistingFolder(path.view())) return true;
  uint64_t size = 0;
  // A size query that fails counts as a missing file.
  return !(GetFileSize(path.view(), &size) && size > 0);
}
