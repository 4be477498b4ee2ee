#include "shell/App.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>

#include "actions/PageFrame.h"
#include "actions/TitleObjectMakers.h"
#include "media/BmpScale.h"
#include "media/FormElementPictures.h"
#include "media/imagelib/ImageFormat.h"
#include "model/DialogPasswordPrompt.h"
#include "model/Plate.h"
#include "model/VariableServices.h"
#include "objects/QuestionObject.h"
#include "platform/gfx/FontSet.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/MailHandover.h"
#include "platform/sys/Profile.h"
#include "platform/ui/Host.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "runtime/PageRuntimeServicesImpl.h"
#include "runtime/WndPage.h"
#include "shell/ActionHandler.h"
#include "shell/KestraDoc.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "shell/ProgramResources.h"
#include "shell/SplashDlg.h"
#include "shell/TitleContainer.h"
#include "shell/VariableServicesImpl.h"

namespace {

CApp* g_app = nullptr;

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsAbsolute(const WString& path) { return !path.IsEmpty() && IsSeparator(path.GetAt(0)); }

}  // namespace

// Writes `bytes` to a new file (exclusive creation, mode 0600).
bool WriteNewPrivateFile(const std::string& path, const uint8_t* bytes, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  const bool ok = ::close(fd) == 0 && done == size;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

void CApp::TellStartFailure(const WString& text) {
  host::MessageBox(nullptr, text, m_strAppTitle, MB_OK | MB_ICONERROR);
}

CApp::CApp() {
  if (!g_app) g_app = this;
}

CApp::~CApp() {
  m_pMainFrame.reset();
  m_pDoc.reset();
  if (g_app == this) g_app = nullptr;
}

CApp* CApp::Get() { return g_app; }

bool CApp::CreateMainWindows() {
  m_pDoc = std::make_unique<CKestraDoc>();
  m_pMainFrame = std::make_unique<CMainFrame>();
  return m_pMainFrame->CreateFrame();
}

void CApp::TuneHeapForPages() {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

bool CApp::InitInstance(const std::vector<std::string>& args) {
  if (!Init()) return false;
  if (m_programPath.empty()) m_programPath = RunningProgramPath().ToUtf8();
  // Files beside the program (intro and outro pictures, the one title) are
  // looked for in the folder of the program file in use.
  const size_t cut = m_programPath.rfind('/');
  if (cut != std::string::npos && cut > 0) m_strProgramFolder = WString::FromUtf8(m_programPath.substr(0, cut));
  m_bRunMode = 1;
  // Mail bodies left by a run that ended before its mail program go now.
  RemoveLeftMailBodyFiles();
  SetUserMessages(&m_userMessages);
  // A protected title asks for its password with the title password dialog.
  static CDialogPasswordPrompt passwordPrompt;
  SetTitlePasswordPrompt(&passwordPrompt);
  static const bool makers = (RegisterTitleObjectMakers(), true);
  (void)makers;
  RegisterPageRuntimeServices();
  RegisterVariableServices();
  RegisterProgramPictures();
  InstallActionHandler();
  // Pictures scale by the main view's zoom.
  SetZoomPercentSource([] { return g_pMainView ? g_pMainView->GetZoomPercent() : 100; });
  // The image library's messages (the JPEG decoder's) in a message box owned
  // by the active window.
  ImageSetMessageHandler([](const std::u16string& caption, const std::u16string& text) {
    host::MessageBox(ui::HandleOf(ui::GetActiveWindow()), WString(text), WString(caption), MB_OK | MB_ICONERROR);
  });
  // The font set starts the font configuration's thread now, while there
  // is memory for it: a thread that cannot be made later would end the
  // program (GLib aborts), where memory running out is otherwise told.
  FontSet::Get();
  ui::SetIdleHandler([this](long count) { return OnIdle(count); });
  // At rest the page pictures go; a page composes its picture again when
  // next drawn.
  ui::SetRestHandler([] { CWndPage::RestPictures(); });
  SetMainViewCloseHook([] {
    if (g_pMainView && g_pMainView->IsWindow()) g_pMainView->GoToPage(nullptr, PageChange{});
  });

  uint32_t offset = 0;
  if (EmbeddedTitleOffset(&offset)) {
    WString name;
    // Files the title names beside it are looked for beside the program.
    g_TitleData.m_strBaseFolder = m_strProgramFolder;
    g_TitleData.m_strTitleFolder = m_strProgramFolder;
    if (!OpenEmbeddedTitle(m_programPath, offset, &name)) return false;
    m_bPackaged = true;
    g_TitleData.m_strBaseFolder = m_strProgramFolder;
    g_TitleData.m_strTitleFolder = m_strProgramFolder;
    if (!CreateMainWindows()) return false;
    m_pDoc->OnNewDocument();
  } else {
    if (!CreateMainWindows()) return false;
    if (args.empty()) {
      if (!OnFileNew()) return false;
    } else if (!OpenDocumentFile(WString::FromUtf8(args[0]))) {
      return false;
    }
  }
  if (!g_TitleData.m_pRoot) return false;
  // The title's own radio-button and check-box pictures replace the
  // standard look where the title marks them.
  const CPlate* root = g_TitleData.m_pRoot;
  if (root->m_bCustomRadio) LoadRadioButtonImages(g_TitleData);
  if (root->m_bCustomCheckBox) LoadCheckBoxImages(g_TitleData);
  if (m_bPackaged) {
    g_TitleData.m_pageList.clear();
    g_TitleData.GetPageList(nullptr, nullptr, 1, false);
  }
  RestoreSavedState();
  if (g_pMainView) g_pMainView->ShowFirstPage();
  if (IPageFrame* frame = PageFrameOf(m_pMainFrame.get())) {
    frame->OnPageLoaded(true, true);
    frame->OnTitleOpened();
  }
  m_bMainWindow = true;
  // A title that starts in full-screen mode never shows the frame.
  if ((g_TitleData.m_nTitleFlags & TITLEFLAG_FULLSCREEN) && m_pMainFrame->EnterFullScreen()) return true;
  m_pMainFrame->ShowWindow(SW_SHOW);
  m_pMainFrame->UpdateWindow();
  return true;
}

int CApp::ExitInstance() {
  m_bMainWindow = false;
  if (m_pMainFrame && m_pMainFrame->IsWindow()) m_pMainFrame->DestroyWindow();
  Cleanup();
  SetMainViewCloseHook(nullptr);
  ui::SetIdleHandler(nullptr);
  ui::SetRestHandler(nullptr);
  SetUserMessages(nullptr);
  SetTitlePasswordPrompt(nullptr);
  SetPageRuntimeServices(nullptr);
  SetVariableServices(nullptr);
  SetRunActionHandler(nullptr);
  ImageSetMessageHandler(nullptr);
  SetZoomPercentSource(nullptr);
  FreeFormElementPictures();
  m_pMainFrame.reset();
  for (const std::string& path : m_arrExtractedFiles) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      host::MessageBox(nullptr, WString::FromUtf8("Cannot delete " + path), m_strAppTitle, MB_OK);
    }
  }
  m_arrExtractedFiles.clear();
  if (m_extractFolder) m_extractFolder->Remove();
  return 0;
}

void CApp::OnAppAbout() {
  CSplashDlg dialog(IDB_ABOUT, m_pMainFrame.get());
  dialog.DoModal();
}

bool CApp::OnIdle(long count) {
  if (count == 0 && m_pMainFrame && m_pMainFrame->IsWindow()) m_pMainFrame->UpdateCommands();
  return false;
}

bool CApp::OnFileNew() {
  // The one non-empty title file of the program folder.
  std::string found;
  int count = 0;
  const std::string folder = m_strProgramFolder.ToUtf8();
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      // "COURSE.QZT" is a title file as much as "course.qzt".
      if (name.size() > 4 && ::strcasecmp(name.c_str() + name.size() - 4, ".qzt") == 0) {
        if (++count == 1) found = name;
        if (count == 2) break;
      }
    }
    ::closedir(dir);
  }
  if (count == 1) {
    const WString path = WString::FromUtf8(folder + "/" + found);
    if (!IsFileMissingOrEmpty(path)) return OpenDocumentFile(path);
  }
  return OnFileOpen();
}

bool CApp::OnFileOpen() {
  if (m_bClosingSave) return false;
  host::OpenFileRequest request;
  request.caption = u"Open";
  request.filterName = u"Vendule Files (*.qzt)";
  request.pattern = u"*.qzt";
  request.defaultExtension = u".qzt";
  WString path;
  if (!host::ChooseOpenFile(ui::HandleOf(m_pMainFrame.get()), request, &path)) return false;
  return OpenDocumentFile(path);
}

bool CApp::OpenDocumentFile(const WString& path) {
  // The open title is being saved for closing: it stays.
  if (m_bClosingSave) return false;
  WString full = path;
  if (!IsAbsolute(full)) {
    // Beside the program first; a title not there is looked for in the
    // working folder (a title started from its own folder).
    full = m_strProgramFolder + u"/" + path;
    if (!PathExists(full.view())) {
      char here[4096];
      if (::getcwd(here, sizeof here) && PathExists((WString::FromUtf8(here) + u"/" + path).view()))
        full = WString::FromUtf8(here) + u"/" + path;
    }
  }
  m_pDoc->OnOpenDocument(full);
  // The path is recorded after the open, as the framework does.
  if (g_TitleData.m_pRoot) m_pDoc->SetPathName(full);
  return true;
}

std::string CApp::EnsureExtractFolder() {
  if (!m_extractFolder) {
    m_extractFolder = std::make_unique<TempFolder>("Vendule-");
    // Nothing unpacked stays behind when the program is killed or crashes.
    m_extractFolder->RemoveOnFatalSignal();
  }
  return m_extractFolder->GetPath();
}

bool CApp::OpenEmbeddedTitle(const std::string& program, uint32_t offset, WString* titleName) {
  const std::string base = EnsureExtractFolder();
  if (base.empty()) {
    TellStartFailure(u"No private folder can be made for the files packaged in this program.");
    return false;
  }
  bool sawTitle = false;
  auto onEntry = [&](CFileEntry& entry) {
    if (entry.attributes & kEntryTitle) {
      sawTitle = true;
      // The title loader reads it (binary or XML, with a title file's
      // limits) and tells the learner what is wrong with it.
      g_TitleData.LoadBytes(entry.data);
      entry.data = std::vector<uint8_t>();
      return true;
    }
    FormElementPictureSet& pictures = FormElementPictures();
    const std::pair<uint32_t, CBmp*> pictureEntries[4] = {{kEntryRadioOn, &pictures.radioOn},
                                                          {kEntryRadioOff, &pictures.radioOff},
                                                          {kEntryCheckOn, &pictures.checkOn},
                                                          {kEntryCheckOff, &pictures.checkOff}};
    for (const auto& [bit, picture] : pictureEntries) {
      if (entry.attributes & bit) {
        // A picture that does not inflate leaves the default as it was; one
        // that does not load is reported by the picture loader.
        std::vector<uint8_t> bytes;
        if (InflateEntry(entry, &bytes) && !bytes.empty() && bytes.size() <= size_t(INT32_MAX))
          picture->Load(nullptr, bytes.data(), int(bytes.size()), 1);
        return true;
      }
    }
    std::vector<WString> levels;
    if (!IsSafeEntryName(entry.name) || !SplitEntryFolder(entry.subFolder, &levels)) return false;
    std::string path = base;
    for (const WString& level : levels) {
      path += "/" + level.ToUtf8();
      if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    path += "/" + entry.name.ToUtf8();
    std::vector<uint8_t> inflated;
    const std::vector<uint8_t>* bytes = &entry.data;
    if (entry.compressed) {
      if (!InflateEntry(entry, &inflated)) return false;
      bytes = &inflated;
    }
    if (WriteNewPrivateFile(path, bytes->data(), bytes->size())) {
      m_arrExtractedFiles.push_back(path);
      // The packaged sender is started from here: it must stay executable.
      if (levels.empty() && entry.name == u"ResultSender") ::chmod(path.c_str(), 0700);
    }
    return true;
  };
  std::string error;
  if (!ReadTitleContainer(program, offset, titleName, onEntry, &error)) {
    // The learner started a program that cannot start: say so on screen.
    TellStartFailure(WString::FromUtf8("The title packaged in this program cannot be read (" + error + ")."));
    return false;
  }
  if (!sawTitle) TellStartFailure(u"This program holds no title.");
  return true;
}
