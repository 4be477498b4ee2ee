/*
 * Tells from the machine's own interface addresses whether it is connected, without sending
 * anything, and sets up a desktop launcher for the result sender. CreateResultSenderShortcut finds
 * the sender, copies it to the user's data folder and then writes a desktop file that starts the
 * copy. The copy is made before the launcher, so a failed copy leaves no new launcher behind. The
 * source folder is shared state and is read and set under a mutex.
 */
#include "actions/ResultSenderShortcut.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/sys/FileSystem.h"
#include "platform/sys/SpecialFolders.h"

namespace {

std::mutex g_sourceMutex;
std::string g_sourceFolder;

bool IsLoopbackOrLinkLocal(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_LINKLOCAL(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) return v6.s6_addr[12] == 127;
    return false;
  }
  return true;  // not an address
}

// Creates each leading part in turn: "/a/b" makes "/a", then "/a/b". Starting at 1 keeps the
// leading slash from giving an empty part.
bool MakeFolders(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported when a plain file has the name, so the end result is checked to be a
  // folder.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Quotes one Exec element: inside double quotes, '"', '`', '$' and '\' take a
// backslash; '%' is doubled as a field code would read it.
std::string QuoteExecArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

// A string value of a desktop file: backslashes doubled (the Exec quoting's
// backslashes included).
std::string EscapeDesktopValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// The bytes are taken as unsigned: with a signed char, the bytes of a UTF-8 letter would be
// negative and pass for control characters.
bool HasControl(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

bool IsConnectedFrom(const std::vector<InterfaceAddress>& addresses) {
  for (const InterfaceAddress& a : addresses)
    if (a.up && !a.loopback && !IsLoopbackOrLinkLocal(a.address)) return true;
  return false;
}

bool IsInternetConnected() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  std::vector<InterfaceAddress> addresses;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    // An interface may be listed without an address.
    if (!it->ifa_addr) continue;
    int family = it->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(it->ifa_addr)->sin6_addr);
    if (!inet_ntop(family, raw, text, sizeof text)) continue;
    InterfaceAddress a;
    a.up = (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING);
    a.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
    a.address = text;
    addresses.push_back(a);
  }
  freeifaddrs(list);
  return IsConnectedFrom(addresses);
}

std::string ResultSenderCopyPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as if it were not set.
  std::string base = data && data[0] == '/' ? std::string(data) : HomeFolder() + "/.local/share";
  return base + "/Ostrabyte/Vendule/bin/ResultSender";
}

void SetResultSenderSourceFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_sourceMutex);
  g_sourceFolder = folder;
}

// Quoting comes first and value escaping second, since a reader of the file undoes them in
// reverse. The argument a$b becomes "a\$b" and is written as "a\\$b". Control characters are
// refused because a line break would end the key. On failure `exec` is left unchanged.
bool FormatDesktopExec(const std::string& program, const std::vector<std::string>& args, std::string* exec) {
  if (HasControl(program)) return false;
  std::string line = QuoteExecArgument(program);
  for (const std::string& arg : args) {
    if (HasControl(arg)) return false;
    line += ' ';
    line += QuoteExecArgument(arg);
  }
  *exec = EscapeDesktopValue(line);
  return true;
}

bool CreateResultSenderShortcut(const WString& name, const std::vector<std::string>& args, bool* isNew) {
  if (isNew) *isNew = false;
  std::string linkName = name.ToUtf8();
  // The name becomes a file name: no separators, no control characters.
  if (linkName.empty() || linkName.find('/') != std::string::npos || HasControl(linkName) || linkName[0] == '.')
    return false;

  std::string source;
  {
    // The lock covers just the copying of the string, not the file work that follows.
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    source = g_sourceFolder;
  }
  if (source.empty()) {
    std::string program = RunningProgramPath().ToUtf8();
    size_t slash = program.rfind('/');
    source = slash == std::string::npos ? std::string(".") : program.substr(0, slash);
  }
  source += "/ResultSender";
  const std::string target = ResultSenderCopyPath();

  std::string desktop = UserDesktopFolder().ToUtf8();
  if (desktop.empty()) return false;
  struct stat st {};
  if (stat(desktop.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;

  // The copy replaces an earlier one; a failed copy is a failure.
  std::string bytes;
  if (!ReadRegularFile(source, &bytes)) return false;
  if (!MakeFolders(target.substr(0, target.rfind('/')))) return false;
  // Mode 0700 makes the copy executable for its owner, which the launcher needs.
  if (ReplaceFileAtomically(target, bytes, 0700, true) != 0) return false;

  std::string exec;
  if (!FormatDesktopExec(target, args, &exec)) return false;
  std::string link = desktop;
  if (link.back() != '/') link += '/';
  link += linkName + ".desktop";
  // Has to be asked before the write, after which the launcher exists in any case.
  const bool existed = access(link.c_str(), F_OK) == 0;

  // The name is escaped here, but `exec` was already escaped by FormatDesktopExec; a second pass
  // would double its backslashes again.
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + EscapeDesktopValue(linkName) +
                      "\nExec=" + exec + "\nTerminal=false\n";
  if (ReplaceFileAtomically(link, entry, 0700, true) != 0) return false;
  if (isNew) *isNew = !existed;
  return true;
}
