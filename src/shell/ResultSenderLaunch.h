// Handing the results file of a disconnected run to the sender: started by
// absolute path with an argument vector, waited for in the one modal loop
// (no polling, the main window taking no input); a desktop launcher when it
// cannot send now.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/text/WString.h"
#include "platform/ui/Window.h"

struct SenderLaunchServices {
  // Whether the computer has a connection.
  std::function<bool()> isConnected;
  // Puts the sender's launcher on the desktop; `isNew` tells whether it was
  // not there before. False when it could not be made.
  std::function<bool(const WString& name, const std::vector<std::string>& args, bool* isNew)> createShortcut;
  // The title's text of a title message (its "%s" not yet filled).
  std::function<WString(UINT id)> titleMessage;
};

enum class SenderLaunchOutcome { Sent, NotConnected, SenderFailed, NotStarted };

// The sender's arguments: "/TITLE=" and "/DIR=" (the results file's folder)
// by SenderTitleArguments, "/DISCONN", "/DEBUG" when asked, and "/Q" unless
// `forShortcut`.
std::vector<std::string> ResultSenderArguments(const WString& titleName, const std::string& resultsPath, bool debug,
                                               bool forShortcut);
// "Submit <title> Results", the title by the name rule of stored results.
WString ResultSenderShortcutName(const WString& titleName);

// Runs "<senderFolder>/ResultSender" for the results file and waits for it;
// `mainWindow`'s top-level window (may be null) is disabled meanwhile, so it
// takes no input while the other messages go on being handled.
SenderLaunchOutcome RunResultSender(const std::string& resultsPath, const WString& titleName, bool debug,
                                    const std::string& senderFolder, ui::Window* mainWindow,
                                    const SenderLaunchServices& services);
