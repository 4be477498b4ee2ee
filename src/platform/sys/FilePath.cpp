/*
 * Turns a Windows-style path into one the file system can use, and answers existence questions on
 * the result. Refused forms are sorted out first, then the exact spelling is tried, and only when
 * that is missing are folders listed to match names without regard to case. The two queries
 * resolve the path anew on each call, so nothing is cached between them.
 */
#include "platform/sys/FilePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "platform/text/Codec.h"

namespace {

// Uses lstat, so a link whose target is gone still counts as existing. An empty path stands for
// the current folder.
bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.empty() ? "." : p.c_str(), &st) == 0;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The entry of `folder` whose name equals `name` without regard to case; empty
// when none does.
std::string FindNoCase(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  const WString wanted = WString::FromUtf8(name);
  std::string best;
  while (dirent* e = readdir(dir)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (WString::FromUtf8(entry).CompareNoCase(wanted.view()) != 0) continue;
    // The order of readdir is arbitrary; keeping the smallest name makes the answer the same on
    // each call.
    if (best.empty() || entry < best) best = std::string(entry);
  }
  closedir(dir);
  return best;
}

}  // namespace

NativePath ResolvePath(std::u16string_view path) {
  NativePath out;
  if (path.empty()) {
    out.error = WString(u"The path is empty.");
    return out;
  }
  // A NUL would end the string early at c_str(), and a different file would be reached.
  if (path.find(u'\0') != std::u16string_view::npos) {
    out.error = WString(u"The path contains a NUL character.");
    return out;
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    out.error =
        WString::Format(u"The path \"%s\" names a network share (\\\\server\\share), which this system does not open.",
                        std::u16string(path));
    return out;
  }
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == u':') {
    out.error = WString::Format(u"The path \"%s\" begins with a drive letter, which this system does not have.",
                                std::u16string(path));
    return out;
  }
  std::u16string slashed(path);
  for (char16_t& c : slashed)
    if (c == u'\\') c = u'/';
  std::string exact = Utf16ToUtf8(slashed);
  out.ok = true;
  if (Exists(exact)) {
    out.path = std::move(exact);
    return out;
  }

  // Walk the components, matching each missing one without regard to case.
  const bool absolute = exact[0] == '/';
  const bool trailing = exact.back() == '/';
  std::vector<std::string> parts;
  size_t pos = 0;
  // Empty pieces are skipped, so "a//b" gives the parts "a" and "b".
  while (pos <= exact.size()) {
    size_t next = exact.find('/', pos);
    if (next == std::string::npos) next = exact.size();
    if (next > pos) parts.push_back(exact.substr(pos, next - pos));
    pos = next + 1;
  }
  std::string cur = absolute ? "/" : "";
  size_t i = 0;
  for (; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string candidate = Join(cur, part);
    if (part == "." || part == ".." || Exists(candidate)) {
      cur = std::move(candidate);
      continue;
    }
    std::string match = FindNoCase(cur, part);
    if (match.empty()) break;
    cur = Join(cur, match);
  }
  // With only "docs" on disk, "Docs\New\a.txt" becomes "docs/New/a.txt": the first part is
  // matched, and the rest is appended as given.
  for (; i < parts.size(); ++i) cur = Join(cur, parts[i]);
  if (trailing && (cur.empty() || cur.back() != '/')) cur += '/';
  out.path = std::move(cur);
  return out;
}

bool PathExists(std::u16string_view path) {
  NativePath p = ResolvePath(path);
  return p.ok && Exists(p.path);
}

bool IsExistingFolder(std::u16string_view path) {
  NativePath p = ResolvePath(path);
  struct stat st;
  // Unlike Exists, stat follows links, so a link to a folder counts as a folder.
  return p.ok && stat(p.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
