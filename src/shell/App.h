// The viewer's application object: start-up (title from the program file,
// the command line or the program folder), the document, main frame and main
// view, the saved state in the profile, and shut-down.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/AppCommon.h"
#include "model/HostUserMessages.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/WString.h"

class CBaseObject;
class CVariable;
class CKestraDoc;
class CKestraView;
class CMainFrame;
class Profile;
class CAssignableUnit;

// Gives a variable the value that saved state stored for it ("<type>-<value>":
// a date, time of day or elapsed time as its stored number, else the text).
void ApplySavedVariableValue(CVariable* var, const WString& saved);

class CApp : public CAppCommon {
 public:
  CApp();
  ~CApp();

  static CApp* Get();
  // Sets the process's heap up for pages (the program calls it first thing):
  // a page's pictures and surfaces are large and live until the next page,
  // so their memory stays in the heap for that page instead of being mapped
  // afresh, faulted in and cleared on every visit.
  static void TuneHeapForPages();

  // Start-up with the program's arguments (argv[1...]). False ends the
  // program before the message loop.
  bool InitInstance(const std::vector<std::string>& args);
  // Shut-down; the program's exit status.
  int ExitInstance();

  // Command New: the one non-empty ".qzt" file of the program folder, else
  // the open-file dialog.
  bool OnFileNew();
  // Command Open: the host's open-file dialog on "*.qzt", then the document
  // opens the chosen file.
  bool OnFileOpen();
  // Command About: the about picture (bitmap resource 139) until clicked.
  void OnAppAbout();
  // Idle work: the frame's commands are enabled as a title is loaded.
  bool OnIdle(long count);
  // Opens a title file as the document (relative paths from the program
  // folder).
  bool OpenDocumentFile(const WString& path);

  // Reads the container packaged at `offset` of the program file `program`.
  bool OpenEmbeddedTitle(const std::string& program, uint32_t offset, WString* titleName);
  // A packaged program that cannot start tells the learner why in a box.
  void TellStartFailure(const WString& text);

  // Saved state.
  void WriteUnitResults(CBaseObject* target);
  // The closing save of the open title (WriteUnitResults with no target,
  // which may wait for the sender); false, doing nothing, while one runs.
  bool ClosingSave();
  // While it runs no action runs and no title opens.
  bool IsClosingSave() const { return m_bClosingSave; }
  void RestoreSavedState();
  // Test flag words and question times of `object` and its descendants.
  void WriteInteractions(const WString& section, CBaseObject* object);
  // Read back (`read`) or delete those entries; questions are reset first.
  void RestoreQuestionState(const WString& section, CBaseObject* object, bool read);
  // WriteInteractions for the section of the document's path (the executor
  // calls it when a test is submitted).
  void SaveInteractions(CBaseObject* object);
  // Sets the disconnected-mode flags from the information file of `folder`.
  void ReadDisconnectedInfo(const WString& folder);
  // The results file of a disconnected run: "<title>.qzu" (the title by the
  // name rule of stored results) in the learner's documents folder.
  std::string ResultsFilePath() const;
  // Writes the run's results file (enciphered, in one step); true when it
  // holds a unit's results, which the sender is then to post. `location`
  // goes into the block of `currentUnit`.
  bool WriteResultsFile(const WString& location, CAssignableUnit* currentUnit, std::string* path);
  // Starts the sender for the results file and waits for it.
  void SendResultsFile(const std::string& path);
  // "SaveState-<file>(<title>)" for the title opened from `path` (the
  // program file when empty); empty when there is none to use.
  WString SaveStateSection(const WString& path) const;

  // Whether start-up has finished with the main window up (shown, or hidden
  // behind the full-screen window); the document then updates the view and
  // the frame itself.
  bool HasMainWindow() const { return m_bMainWindow; }
  CKestraDoc* GetDocument() const { return m_pDoc.get(); }
  CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
  // The private folder of files taken out of the program file; empty when
  // none was made.
  std::string GetExtractFolder() const { return m_extractFolder ? m_extractFolder->GetPath() : std::string(); }
  // The private folder, made at the first call; empty when it cannot be.
  std::string EnsureExtractFolder();

  // The program file (for a packaged title's container and state section).
  std::string m_programPath;

  std::vector<std::string> m_arrExtractedFiles;
  bool m_bPackaged = false;
  bool m_bStateSectionKnown = false;
  bool m_bRestoring = false;
  // Disconnected learning-management mode.
  bool m_bDisconnected = false;
  bool m_bWriteInteractions = false;
  bool m_bPromptRestore = false;
  bool m_bSenderDebug = false;
  WString m_strCourseId;
  WString m_strStudentId;

 private:
  bool CreateMainWindows();

  bool m_bMainWindow = false;
  bool m_bClosingSave = false;
  std::unique_ptr<CKestraDoc> m_pDoc;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  std::unique_ptr<TempFolder> m_extractFolder;
  CHostUserMessages m_userMessages;
};

// Writes `bytes` to a new file (exclusive creation, no links followed, mode
// 0600); a file that cannot be written whole is removed again.
bool WriteNewPrivateFile(const std::string& path, const uint8_t* bytes, size_t size);

// The main view of the running application (none before it exists).
extern CKestraView* g_pMainView;
