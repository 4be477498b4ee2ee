#include "common/Browser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "common/ActionBoxes.h"
#include "common/StringIds.h"
#include "platform/sys/ContentType.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/MailAddress.h"
#include "platform/sys/Process.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"
#include "platform/ui/MessageLoop.h"

namespace {

std::mutex g_openerMutex;
BrowserOpener g_opener;

bool StartsWithNoCase(const WString& text, std::u16string_view prefix) {
  return text.GetLength() >= int(prefix.size()) && text.Left(int(prefix.size())).EqualsNoCase(WString(prefix));
}

// The address as a browser takes it from its address bar: blanks around it
// dropped, blanks inside encoded, the scheme in lower case. Empty when it holds another control
// character or is no http or https address.
std::string WebAddress(const WString& address) {
  WString text = address;
  text.Trim();
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.GetAt(i);
    if (c == u' ') continue;
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return {};
  }
  for (char b : text.ToUtf8()) {
    if (b == ' ') out += "%20";
    else out += b;
  }
  // The scheme in lower case, as handlers are registered under it.
  const size_t colon = out.find(':');
  std::transform(out.begin(), out.begin() + std::ptrdiff_t(std::min(colon, out.size())), out.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  auto starts = [&](const char* prefix) { return out.size() > std::strlen(prefix) && out.rfind(prefix, 0) == 0; };
  return starts("http://") || starts("https://") ? out : std::string();
}

// Why a file is no document to open; 0 when it is one.
int RefusalOf(const std::filesystem::path& real) {
  const int fd = OpenRegularFile(real.string(), O_NOFOLLOW);
  if (fd < 0) return IDS_CANNOT_START;
  struct stat st {};
  char head[4096];
  const bool known = fstat(fd, &st) == 0;
  const ssize_t n = known ? pread(fd, head, sizeof head, 0) : -1;
  close(fd);
  if (n < 0) return IDS_CANNOT_START;
  if (st.st_mode & 0111) return IDS_NO_PROGRAMS;
  const std::string_view content(head, size_t(n));
  // Programs by their first bytes: ELF programs and libraries, scripts,
  // Windows programs.
  if (content.rfind("\x7f"
                    "ELF",
                    0) == 0 ||
      content.rfind("#!", 0) == 0 || content.rfind("MZ", 0) == 0)
    return IDS_NO_PROGRAMS;
  // A desktop entry runs its Exec line whatever the file is called: one the
  // desktop takes for one by its name or first bytes, and one whose group
  // line a key file reader finds (blanks around it are skipped).
  if (IsDesktopEntryContent(real.filename().string(), content)) return IDS_NO_PROGRAMS;
  for (size_t at = 0; at < content.size();) {
    const size_t end = std::min(content.find('\n', at), content.size());
    std::string_view line = content.substr(at, end - at);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    if (line == "[Desktop Entry]") return IDS_NO_PROGRAMS;
    at = end + 1;
  }
  // Programs by name: desktop entries, shell scripts, shared libraries and
  // what a desktop hands to a Windows program loader.
  std::string name = real.filename().string();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const std::string ext = std::filesystem::path(name).extension().string();
  for (const char* bad : {".desktop", ".kdelnk", ".sh", ".so", ".exe", ".com", ".bat", ".cmd", ".msi", ".scr", ".pif"})
    if (ext == bad) return IDS_NO_PROGRAMS;
  if (name.find(".so.") != std::string::npos) return IDS_NO_PROGRAMS;
  return 0;
}

bool IsInside(const std::filesystem::path& real, const std::filesystem::path& root) {
  auto r = real.begin();
  for (auto b = root.begin(); b != root.end(); ++b, ++r)
    if (r == real.end() || *r != *b) return false;
  return r != real.end();
}

}  // namespace

struct CBrowser::Opener {
  ChildProcess process;
};

CBrowser::CBrowser(HWND owner) : m_hOwner(owner) {}

CBrowser::~CBrowser() = default;

bool CBrowser::Create() {
  const RECT nowhere{0, 0, 0, 0};
  if (CreateEx(WS_EX_TOOLWINDOW, WString(), WString(), WS_POPUP, nowhere, ui::Window::FromHandle(m_hOwner), 0))
    return true;
  host::MessageBox(m_hOwner, LoadResString(IDS_DIALOG_ERROR), WString(), MB_OK);
  return false;
}

void CBrowser::Report(const WString& text) { ShowActionError(m_hOwner, text); }

void CBrowser::Finish() {
  if (IsWindow()) DestroyWindow();
  else delete this;
}

void CBrowser::PostNcDestroy() { delete this; }

void CBrowser::OnOpenerEnded(bool failed) {
  // The opener answers whether it found a program for the address.
  if (failed) Report(LoadResString(IDS_CANNOT_START) + m_strName);
  DestroyWindow();
}

bool CBrowser::Start(const std::string& argument) {
  BrowserOpener opener;
  {
    std::lock_guard<std::mutex> lock(g_openerMutex);
    opener = g_opener;
  }
  bool started = false;
  bool heard = false;
  if (opener) {
    started = opener(argument);
  } else if (std::string program = FindProgram("xdg-open"); !program.empty()) {
    m_pOpener = std::make_unique<Opener>();
    ChildProcess::Options options;
    const HWND self = GetSafeHwnd();
    // The watcher thread posts the end; the task runs only while this
    // launcher's window (and so the launcher) lives.
    if (self)
      options.onExit = [self, this](int code) {
        ui::PostTask(self, [this, failed = code != 0] { OnOpenerEnded(failed); });
      };
    started = m_pOpener->process.Start(program, {argument}, options, nullptr);
    heard = started && self;
  }
  if (!started) Report(LoadResString(IDS_CANNOT_START) + m_strName);
  if (!heard) Finish();
  return started;
}

bool CBrowser::OpenUrl(const WString& address, bool) {
  if (StartsWithNoCase(address, u"mailto:")) return OpenMailTo(address);
  m_strName = address;
  const std::string url = WebAddress(address);
  if (url.empty()) {
    Report(LoadResString(IDS_CANNOT_START) + m_strName);
    Finish();
    return false;
  }
  return Start(url);
}

bool CBrowser::OpenMailTo(const WString& address, const WString& subject) {
  m_strName = address;
  const WString rest = StartsWithNoCase(address, u"mailto:") ? address.Mid(7) : address;
  MailLink link;
  ParseMailLink("mailto:" + rest.ToUtf8(), &link);
  if (!subject.IsEmpty()) link.subject = subject.ToUtf8();
  std::string bad;
  if (!CheckMailLink(link, &bad)) {
    Report(bad.empty() ? LoadResString(IDS_NO_RECIPIENT)
                       : LoadResString(IDS_NOT_A_MAIL_ADDRESS) + WString::FromUtf8(bad));
    Finish();
    return false;
  }
  return Start(BuildMailLink(link));
}

bool CBrowser::OpenDocument(const WString& path, const std::vector<WString>& folders, const WString& name) {
  m_strName = name;
  namespace fs = std::filesystem;
  int refusal = IDS_CANNOT_START;
  fs::path real;
  NativePath native = ResolvePath(path.str());
  std::error_code error;
  if (native.ok) real = fs::canonical(native.path, error);
  if (native.ok && !error) {
    refusal = IDS_ONLY_OWN_FOLDER;
    for (const WString& folder : folders) {
      NativePath base = ResolvePath(folder.str());
      if (folder.IsEmpty() || !base.ok) continue;
      const fs::path root = fs::canonical(base.path, error);
      if (!error && IsInside(real, root)) {
        refusal = RefusalOf(real);
        break;
      }
    }
  }
  if (refusal) {
    Report(LoadResString(refusal) + m_strName);
    Finish();
    return false;
  }
  return Start(real.string());
}

void SetBrowserOpener(BrowserOpener opener) {
  std::lock_guard<std::mutex> lock(g_openerMutex);
  g_opener = std::move(opener);
}
