// The application-wide settings object of the viewer: the one title
// document, the program's names and folders, the run-mode and full-screen
// flags, the learner's name, the current title messages, the shared cursors
// and the current assignable unit. The application object derives from it,
// so exactly one exists for the run; everything reaches it through
// CAppCommon::Instance().
#pragma once
#include <cstdint>

#include "model/TitleData.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"
#include "platform/ui/Handles.h"

class CAssignableUnit;

constexpr int kAppCursorCount = 6;

class CAppCommon {
 public:
  // The title document and empty members; becomes the instance while none
  // is registered.
  CAppCommon();
  ~CAppCommon();
  CAppCommon(const CAppCommon&) = delete;
  CAppCommon& operator=(const CAppCommon&) = delete;

  // The one instance; none before it is constructed.
  static CAppCommon* Instance();

  // Start-up: names, program folder, cursors, run mode 0, default titles
  // folder as the title document's folders, the window classes of the
  // object and popup windows, the default title messages. True.
  bool Init();
  // Exit: closes the own title and frees the cursors.
  void Cleanup();
  // Empties `title`; for the own title document the main view first shows
  // no page and the file path is emptied as well.
  void CloseTitle(CTitleData* title);

  // Profile "general"/"DefTitlesDir", else the user's documents folder
  // followed by "My Titles". `out` receives it too.
  WString GetDefaultTitlesFolder(WString& out);
  // The text before the last separator, a trailing one dropped first; the
  // whole text when there is none.
  static WString GetParentFolder(const WString& path);

  // The title messages (one text per row of the title message table).
  bool LoadDefaultMessages();
  bool SetTitleMessage(UINT id, const WString& text);
  bool GetTitleMessage(UINT id, WString& out, bool escape) const;
  // The title's text for message `id`, or the string table's when the title
  // has none (or no application is running).
  static WString TitleText(UINT id);

  CTitleData g_TitleData;
  WString m_strAppTitle;
  WString m_strCompanyName;
  WString m_strProgramFolder;
  WString m_strObjectWndClass;
  WString m_strPopupWndClass;
  bool m_bRunMode = false;
  bool g_bFullScreenMode = false;
  WString m_strStudentName;
  WStringArray m_titleMessages;
  // Resources 141, 142, 146, 145 (the hand over clickable objects), 167 and
  // 168, in this order.
  HCURSOR m_cursors[kAppCursorCount] = {};
  bool m_bFlash10 = false;
  CAssignableUnit* m_pCurrentUnit = nullptr;  // not owned
};

// The shell's part of closing the own title: its main view, when its window
// exists, shows no page, which destroys the page windows. Installed by the
// shell at start-up; none does nothing.
using MainViewCloseHook = void (*)();
void SetMainViewCloseHook(MainViewCloseHook hook);

// Creates every level of a folder path; true when all of them exist
// afterwards. Levels made before a failure stay.
bool CreateFolderPath(const WString& path);
// True unless the file exists with a size above 0.
bool IsFileMissingOrEmpty(const WString& path);
