// The connection test run before results are sent, and the desktop launcher
// that starts the user's own copy of ResultSender later, when a connection
// exists.
#pragma once
#include <string>
#include <vector>

#include "platform/text/WString.h"
#include "platform/types/Types.h"

// One address of a network interface, as the system reports it.
struct InterfaceAddress {
  bool up = false;        // the interface is up and running
  bool loopback = false;  // the interface is a loopback one
  std::string address;    // numeric IPv4 or IPv6 address
};

// True when an interface that is up holds an address that is not a loopback
// (127.0.0.0/8, ::1) or IPv6 link-local one.
bool IsConnectedFrom(const std::vector<InterfaceAddress>& addresses);
// The same over the system's interfaces.
bool IsInternetConnected();

// Where the launcher's copy of the sender is kept:
// $XDG_DATA_HOME/Ostrabyte/Vendule/bin/ResultSender.
std::string ResultSenderCopyPath();
// The folder the copy is made from: beside the running program, or the folder
// of a packaged title's extracted files once it is set. Empty: beside the
// program.
void SetResultSenderSourceFolder(const std::string& folder);

// The text of a Desktop Entry Exec key that starts `program` with `args`,
// each quoted by the Desktop Entry rules; false when an element holds a
// control character and cannot be written.
bool FormatDesktopExec(const std::string& program, const std::vector<std::string>& args, std::string* exec);

// Copies the sender to ResultSenderCopyPath and writes "<desktop>/<name>.desktop"
// starting that copy with `args`. `isNew` (may be null) tells whether no
// launcher of that name was there before. False when there is no desktop
// folder, or the copy or the launcher could not be written.
bool CreateResultSenderShortcut(const WString& name, const std::vector<std::string>& args, bool* isNew);
