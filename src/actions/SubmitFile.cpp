/*
 * Writes results as enciphered files, reads such files back and hands their contents to
 * SubmitResults. On the way out a path is chosen from the title and object names, the body gets a
 * small tagged header, and the text is turned into UTF-16LE, enciphered and put in place
 * atomically. On the way in the bytes are read up to a limit, deciphered and decoded, and the
 * header is split off again to find target and type. ResultsFolderLock lets cooperating processes
 * take turns in one folder; the functions here do not take it themselves, so that is up to the
 * caller.
 */
#include "actions/SubmitFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "actions/SubmitResults.h"
#include "common/Crypto.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/SpecialFolders.h"
#include "platform/text/Codec.h"
#include "platform/text/Utf16.h"
#include "platform/ui/Host.h"

namespace {

// Creates each missing level in turn: "/a/b" tries "/a" and then "/a/b". New levels get mode 0700,
// existing ones keep theirs. EEXIST is also what a plain file gives, so the closing lstat checks
// that the end of the path is a real directory and not a link to one.
bool MakePrivateFolder(const std::string& path) {
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

enum class ReadResult { Ok, Failed, TooLarge };

// Reads the open file up to `limit` bytes; a longer file is not read further.
ReadResult ReadAtMost(int fd, size_t limit, std::string* out) {
  out->clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadResult::Failed;
    if (n == 0) break;
    // Checked before appending, so a file of exactly `limit` bytes still passes and the buffer
    // never grows beyond it.
    if (out->size() + size_t(n) > limit) {
      out->clear();
      return ReadResult::TooLarge;
    }
    out->append(buf, size_t(n));
  }
  return ReadResult::Ok;
}

// A decimal number read as far as it goes, kept within 32 bits.
int DecimalValue(const WString& text) {
  // Text after the digits is ignored and no digits give 0: "12x" is 12, "x" is 0.
  long long v = std::strtoll(text.ToUtf8().c_str(), nullptr, 10);
  return int(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

std::string PrivateResultsFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, since it would depend on the working directory. An empty
  // answer from this function means no usable folder, and NewSubmitFilePath passes it on as an
  // empty path.
  std::string base = data && data[0] == '/' ? std::string(data) : HomeFolder() + "/.local/share";
  std::string folder = base + "/Ostrabyte/Vendule/results";
  if (!MakePrivateFolder(folder)) return {};
  // A folder made wider by someone else is narrowed; one of another user is
  // refused.
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || st.st_uid != geteuid()) return {};
  // Any group or other permission bit triggers the change: 0755 has 0055 left under the mask, 0700
  // has nothing.
  if ((st.st_mode & 0077) && chmod(folder.c_str(), 0700) != 0) return {};
  return folder;
}

// Makes one path component from a name: ".a/b" becomes "_a_b", and an empty name becomes "_". The
// limit counts UTF-8 bytes, not characters, because file systems limit names in bytes; of forty
// three-byte characters 33 are kept, 99 bytes, as the next would make 102.
WString SafeFileNamePart(const WString& name) {
  constexpr size_t kMaxBytes = 100;
  std::u16string_view v = name.view();
  std::u16string out;
  size_t bytes = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    char16_t c = v[i];
    const size_t units = CodePointAt(v, i).units;
    size_t size = units == 2 ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    // One unit that is still a surrogate is half of a broken pair and has no valid UTF-8 form, so
    // it is replaced like the separators and control characters.
    if (units == 1 && (IsSurrogate(c) || c < 0x20 || c == 0x7F || c == u':' || c == u'/' || c == u'\\' || c == u'"')) {
      c = u'_';
      size = 1;
    }
    if (bytes + size > kMaxBytes) break;  // cut between characters, never inside one
    bytes += size;
    out += c;
    if (units == 2) out += v[++i];
  }
  if (out.empty()) out = u"_";
  if (out[0] == u'.') out[0] = u'_';
  return WString(std::move(out));
}

// The title goes through the same cleaning as in NewSubmitFilePath, so it matches the title part
// of the file names made there.
std::vector<std::string> SenderTitleArguments(const WString& titleName, const std::string& folder) {
  std::string dir = folder;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return {"/TITLE=" + SafeFileNamePart(titleName).ToUtf8(), "/DIR=" + dir};
}

WString ResultLauncherName(const WString& titleName, const WString& ending) {
  return LoadResString(IDS_SUBMIT_FILE_PREFIX) + SafeFileNamePart(titleName) + ending;
}

std::string NewSubmitFilePath(const std::string& folder, const WString& titleName, const WString& objectName) {
  if (folder.empty()) return {};
  const std::string base = folder + "/" + (SafeFileNamePart(titleName) + u"_" + SafeFileNamePart(objectName)).ToUtf8();
  std::string path = base + ".qzr";
  struct stat st {};
  // The first name has no number and the next is "_2". lstat also counts a dangling link as taken.
  // Nothing is created here, so the name stays free only while other writers are kept out until
  // the file is written.
  for (int n = 2; lstat(path.c_str(), &st) == 0; ++n) path = base + "_" + std::to_string(n) + ".qzr";
  return path;
}

// The type line has to stay last in the header, because ParseSubmitHeader takes everything after
// it as the body. The body is expected with bare LF line ends; a CR LF in it would come out as CR
// CR LF.
WString FormatSubmitText(const WString& body, const WString& target, int type, bool online) {
  WString text;
  if (online) text += u"<online />\r\n";
  text += WString::Format(u"<submitto>%s</submitto>\r\n", target);
  text += WString::Format(u"<submittype>%d</submittype>\r\n", type);
  for (char16_t c : body.view()) {
    if (c == u'\n') text += u'\r';
    text += c;
  }
  return text;
}

bool WriteSubmitFile(const WString& path, const WString& body, const WString& target, int type, bool online) {
  auto fail = [](const std::string& why) {
    WString text = WString::FromUtf8(why);
    if (text.GetLength() > 80) text = text.Left(80);
    host::MessageBox(nullptr, text, LoadResString(IDS_APP_TITLE), MB_OK);
    return false;
  };
  NativePath native = ResolvePath(path.view());
  if (!native.ok) return fail(native.error.ToUtf8());
  std::string plain = TextToUtf16Le(FormatSubmitText(body, target, type, online).view());
  CCrypto crypto;
  std::vector<BYTE> sealed;
  bool ok = crypto.Encrypt(reinterpret_cast<const BYTE*>(plain.data()), plain.size(), sealed);
  // Wiped before the result is looked at, so the buffer is cleared on failure too. explicit_bzero
  // is used because a plain memset of a buffer no longer read may be optimised away.
  explicit_bzero(plain.data(), plain.size());
  if (!ok) return fail(native.path + ": the results could not be enciphered");
  const int err = ReplaceFileAtomically(
      native.path, std::string_view(reinterpret_cast<const char*>(sealed.data()), sealed.size()), 0600, true);
  if (err) return fail(native.path + ": " + std::strerror(err));
  return true;
}

// Scans line by line until the type line, so a target is only picked up before it; other lines,
// such as the online mark, are passed over. Without a type line `type` and `body` keep the
// caller's values, which is why SubmitResultFile starts with 0 and an empty body.
int ParseSubmitHeader(std::u16string_view text, WString& target, int& type, WString& body) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = text.substr(pos, end - pos);
    if (!line.empty()) {
      WString value;
      if (line.find(u"<submitto>") != std::u16string_view::npos) {
        if (GetTagValue(line, u"<submitto>", value)) target = value;
      } else if (line.find(u"<submittype>") != std::u16string_view::npos) {
        type = GetTagValue(line, u"<submittype>", value) ? DecimalValue(value) : 0;
        // The body starts after this line's CR LF; what is left decides.
        size_t start = end;
        // Only one line end is removed, so blank lines that open the body survive: CR LF CR LF "A"
        // leaves CR LF "A".
        if (start < text.size() && text[start] == u'\r') ++start;
        if (start < text.size() && text[start] == u'\n') ++start;
        body = WString(text.substr(start));
        return 1;
      }
    }
    pos = end + 1;
  }
  return 1;
}

int SubmitResultFile(std::u16string_view text, const WString& subject) {
  WString target, body;
  int type = 0;
  ParseSubmitHeader(text, target, type, body);
  return SubmitResults(target, type, subject, body);
}

// The expected opening decides the encoding: if it is not found in the UTF-16LE reading, the bytes
// are taken as UTF-8 up to the first zero byte, or to the end when there is none.
std::u16string DecodeStoredText(std::string_view bytes, std::u16string_view opening) {
  std::u16string wide = Utf16LeToText(bytes);
  if (wide.find(opening) != std::u16string::npos) return wide;
  size_t zero = bytes.find('\0');
  return Utf8ToUtf16(bytes.substr(0, zero));
}

// Reads from the descriptor's current position and leaves closing it to the caller. `text` is set
// only when the answer is Ok.
StoredFileRead ReadStoredFile(int fd, std::u16string_view opening, std::u16string* text) {
  std::string bytes;
  if (fd < 0) return StoredFileRead::Unreadable;
  switch (ReadAtMost(fd, kMaxStoredFileBytes, &bytes)) {
    case ReadResult::Ok:
      break;
    case ReadResult::Failed:
      return StoredFileRead::Unreadable;
    case ReadResult::TooLarge:
      return StoredFileRead::TooLarge;
  }
  CCrypto crypto;
  std::vector<BYTE> plain;
  if (!crypto.DecryptWhole(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), plain))
    return StoredFileRead::NotDeciphered;
  *text = DecodeStoredText(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()), opening);
  explicit_bzero(plain.data(), plain.size());
  return StoredFileRead::Ok;
}

StoredFileRead ReadStoredFile(const std::string& path, std::u16string_view opening, std::u16string* text) {
  // With O_NOFOLLOW a link as the last part of the path is not opened. A negative descriptor is
  // passed on and comes back as Unreadable.
  const int fd = OpenRegularFile(path, O_NOFOLLOW);
  const StoredFileRead read = ReadStoredFile(fd, opening, text);
  if (fd >= 0) close(fd);
  return read;
}

ResultsFolderLock::ResultsFolderLock(const std::string& folder) {
  // The folder itself is locked: a folder the learner sees (the documents
  // folder) gets no lock file.
  fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

ResultsFolderLock::~ResultsFolderLock() {
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}

// True means the caller may go on, not that the lock is held: a folder that cannot be opened or
// locked does not hold up the work. False comes only from `keepWaiting`; without that callback the
// wait lasts until the other holder lets go.
bool ResultsFolderLock::Acquire(const std::function<bool()>& keepWaiting) {
  if (fd_ < 0) return true;
  for (;;) {
    // The non-blocking form returns at once, so `keepWaiting` is asked between tries, about every
    // 20 milliseconds.
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    if (keepWaiting && !keepWaiting()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
