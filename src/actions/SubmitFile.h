// Stored submissions that could not be sent: the enciphered submit file that
// the viewer writes and the sender reads, sends and deletes.
//
// Deciphered, the file is UTF-16LE text without a byte-order mark, lines
// ending with CR LF: an optional "<online />", "<submitto>target</submitto>",
// "<submittype>N</submittype>", then the body.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/WString.h"
#include "platform/types/Types.h"

// The private folder of stored results:
// <data home>/Ostrabyte/Vendule/results, created with mode 0700 (an existing
// one with a wider mode is narrowed). Empty when it cannot be made or
// belongs to another user.
std::string PrivateResultsFolder();

// The one name rule of stored results: a title or object name as it stands
// in a stored file's name, in the sender's "/TITLE=" and in the launcher's
// name. ":", '"', "/", "\\", control characters and unpaired surrogates
// become "_", a leading "." becomes "_", an empty name is "_"; cut to at most
// 100 bytes of UTF-8 between characters. Applying it twice changes nothing.
WString SafeFileNamePart(const WString& name);
// The sender's "/TITLE=" (the name rule applied) and "/DIR=" (`folder`
// with a trailing "/") for the stored results of `titleName`.
std::vector<std::string> SenderTitleArguments(const WString& titleName, const std::string& folder);
// The desktop launcher's name: "Submit ", the title by the name rule, then
// `ending` (" Tests", " Variables", " Results").
WString ResultLauncherName(const WString& titleName, const WString& ending);
// A path for a new submit file in `folder`:
// "<title>_<name>.qzr", or "<title>_<name>_N.qzr" with the first N from 2
// whose file does not exist yet, so that an earlier unsent result is never
// replaced. Empty when `folder` is empty.
std::string NewSubmitFilePath(const std::string& folder, const WString& titleName, const WString& objectName);

// The plain text of a submit file.
WString FormatSubmitText(const WString& body, const WString& target, int type, bool online);

// Enciphers and writes the submit file at `path` (mode 0600, written to a
// temporary file beside it and renamed over it; no plain copy is ever on
// disk). True when written; false after telling the user why not.
bool WriteSubmitFile(const WString& path, const WString& body, const WString& target, int type, bool online);

// Reads target, type and body from a deciphered submit text. The body is the
// text after the submittype line and its line end (empty when nothing
// follows). Type stays 0 and body empty without a submittype line. Returns 1.
int ParseSubmitHeader(std::u16string_view text, WString& target, int& type, WString& body);

// Sends a deciphered submit text; the result of SubmitResults.
int SubmitResultFile(std::u16string_view text, const WString& subject);

// The text of a deciphered stored file: UTF-16LE when its bytes, read so,
// hold `opening` ("<submitto>" or "<?xml"); otherwise UTF-8 up to the first
// zero byte.
std::u16string DecodeStoredText(std::string_view bytes, std::u16string_view opening);

// The largest stored file read; no results the viewer stores come near it.
inline constexpr size_t kMaxStoredFileBytes = size_t(64) << 20;
enum class StoredFileRead { Ok, Unreadable, NotDeciphered, TooLarge };
// Reads and deciphers, in memory and with the default key, the stored file
// open on `fd` (opened by OpenRegularFile; the caller closes it). A file over
// kMaxStoredFileBytes is not read (TooLarge).
StoredFileRead ReadStoredFile(int fd, std::u16string_view opening, std::u16string* text);
// The same for the file at `path` (a link is not followed).
StoredFileRead ReadStoredFile(const std::string& path, std::u16string_view opening, std::u16string* text);

// One sender at a time per results folder: an advisory lock on the folder,
// which the system releases when its holder ends, even by a crash. Held
// until destroyed.
class ResultsFolderLock {
 public:
  explicit ResultsFolderLock(const std::string& folder);
  ~ResultsFolderLock();
  ResultsFolderLock(const ResultsFolderLock&) = delete;
  ResultsFolderLock& operator=(const ResultsFolderLock&) = delete;
  // Waits for the lock while `keepWaiting` answers true (asked every 20 ms).
  // True once held; also true when the folder cannot be opened, as nothing
  // in it can be deleted then either.
  bool Acquire(const std::function<bool()>& keepWaiting);

 private:
  int fd_ = -1;
};
