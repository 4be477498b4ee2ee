/*
 * Checks and prepares addresses and file paths, then passes them to the desktop's opener as a
 * single argument. The public open functions refuse bad input first and then share StartOpener,
 * which uses a replacement opener if one is set and xdg-open otherwise. The replacement is global
 * state guarded by a mutex.
 */
#include "common/ShellOpen.h"

#include <cstring>
#include <mutex>

#include "platform/sys/FilePath.h"
#include "platform/sys/Process.h"

namespace {

std::mutex g_openerMutex;
ShellOpener g_opener;

// An xdg-open still running when the wait ends counts as success; only one that ends with a
// nonzero code, cannot be found or does not start is a failure.
bool StartOpener(const std::string& argument) {
  // The opener is copied under the lock and called after its release, so it may itself call
  // SetShellOpener without a deadlock.
  ShellOpener opener;
  {
    std::lock_guard<std::mutex> lock(g_openerMutex);
    opener = g_opener;
  }
  if (opener) return opener(argument);
  std::string program = FindProgram("xdg-open");
  if (program.empty()) return false;
  ChildProcess child;
  if (!child.Start(program, {argument})) return false;
  // The opener hands the document over and ends; its answer tells whether it
  // found a program for it.
  if (!child.Wait(30000)) return true;
  return child.ExitCode() == 0;
}

bool HasControlOrBlank(const WString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    char16_t c = text.GetAt(i);
    if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return true;
  }
  return false;
}

// Works on the UTF-8 bytes, so one character can give several groups: U+00E9 becomes "%C3%A9". The
// test of b before strchr is needed because strchr would find a zero byte at the terminator of the
// keep list.
std::string PercentEncode(const WString& text, const char* keep) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : text.ToUtf8()) {
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || (b && std::strchr(keep, b))) {
      out += char(b);
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace

WString MailToLink(const WString& address, const WString& subject) {
  WString to = address;
  if (to.GetLength() >= 7 && to.Left(7).EqualsNoCase(u"mailto:")) to = to.Mid(7);
  std::string link = "mailto:" + PercentEncode(to, "@.-_~+,;");
  // Here "@", "+", "," and ";" are encoded too, so the subject "a&b" becomes "a%26b" and stays one
  // value.
  if (!subject.IsEmpty()) link += "?subject=" + PercentEncode(subject, ".-_~");
  return WString::FromUtf8(link);
}

bool IsOpenableAddress(const WString& address) {
  if (address.IsEmpty() || HasControlOrBlank(address)) return false;
  WString lower = address;
  lower.MakeLower();
  auto starts = [&](std::u16string_view prefix) {
    return lower.GetLength() > int(prefix.size()) && lower.Left(int(prefix.size())) == WString(prefix);
  };
  return starts(u"http://") || starts(u"https://") || starts(u"mailto:");
}

ShellOpenResult ShellOpenAddress(const WString& address) {
  if (!IsOpenableAddress(address)) return ShellOpenResult::Refused;
  return StartOpener(address.ToUtf8()) ? ShellOpenResult::Opened : ShellOpenResult::Failed;
}

ShellOpenResult ShellOpenFile(const WString& path) {
  NativePath native = ResolvePath(path.str());
  if (!native.ok || !PathExists(path.str())) return ShellOpenResult::Refused;
  // A leading "-" would read as an option of the opener.
  std::string argument = native.path;
  if (!argument.empty() && argument[0] != '/') argument = "./" + argument;
  return StartOpener(argument) ? ShellOpenResult::Opened : ShellOpenResult::Failed;
}

void SetShellOpener(ShellOpener opener) {
  std::lock_guard<std::mutex> lock(g_openerMutex);
  g_opener = std::move(opener);
}
