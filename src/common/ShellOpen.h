// Opens web addresses, mail links and documents with the desktop's opener
// (xdg-open), started by absolute path with one argument, never through a
// shell. Addresses are limited to http, https and mailto.
#pragma once
#include <functional>
#include <string>

#include "platform/text/WString.h"

// An address with the scheme http, https or mailto (any case) and no control
// characters or blanks.
bool IsOpenableAddress(const WString& address);

// "mailto:" and the address, then "?subject=" and the subject when one is
// given, each percent-encoded (a leading "mailto:" of the address is
// dropped): every character but those of an address is encoded, so no text
// can add a header ("?cc=", "&attach=") of its own.
WString MailToLink(const WString& address, const WString& subject = WString());

enum class ShellOpenResult { Opened, Refused, Failed };
// Opens an address that IsOpenableAddress accepts; Refused for any other.
ShellOpenResult ShellOpenAddress(const WString& address);
// Opens an existing file (a title path, mapped to the file system); Refused
// when the path is refused or no file is there.
ShellOpenResult ShellOpenFile(const WString& path);

// Replaces the opener (tests record what would be opened); none restores
// xdg-open. The argument is the one argv element; true when it was started.
using ShellOpener = std::function<bool(const std::string& argument)>;
void SetShellOpener(ShellOpener opener);
