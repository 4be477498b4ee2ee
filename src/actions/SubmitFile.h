// Stored submissions that could not be sent: the enciphered submit file that
// the viewer writes and the sender reads, sends and deletes.
//
// Deciphered, the file is UTF-16LE text without a byte-order mark, lines
// ending with CR LF: an optional "<online />", "<submitto>target</submitto>",
// "<submittype>N</submittype>", then the body.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/WString.h"
#include "platform/types/Types.h"

// The private folder of stored results:
// <data home>/Ostrabyte/Vendule/results, created with mode 0700. Empty when
// it cannot be made.
std::string PrivateResultsFolder();

// A title or object name as it stands in a stored file's name: ":" and
// characters that file names cannot hold ("/", "\\", control characters)
// become "_"; "." and ".." become "_"; at most 100 characters.
WString SafeFileNamePart(const WString& name);
// A path for a new submit file in `folder`:
// "<title>_<name>.qzr", or "<title>_<name>_N.qzr" with the first N from 2
// whose file does not exist yet, so that an earlier unsent result is never
// replaced. Empty when `folder` is empty.
std::string NewSubmitFilePath(const std::string& folder, const WString& titleName, const WString& objectName);

// The plain text of a submit file.
WString FormatSubmitText(const WString& body, const WString& target, int type, bool online);

// Enciphers and writes the submit file at `path` (mode 0600, written to a
// temporary file beside it and renamed over it; no plain copy is ever on
// disk). 1 when written; 0 after telling the user why not.
BOOL WriteSubmitFile(const WString& path, const WString& body, const WString& target, int type, BOOL online);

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

enum class StoredFileRead { Ok, Unreadable, NotDeciphered };
// Reads and deciphers a stored file with the default key, in memory.
StoredFileRead ReadStoredFile(const std::string& path, std::u16string_view opening, std::u16string* text);

// Writes `bytes` to `path` through a temporary file in the same folder
// (mode 0600) renamed over it. False with `error` set on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);
