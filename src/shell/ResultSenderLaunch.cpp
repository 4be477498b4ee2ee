/*
 * Builds the sender's command line, runs the sender and turns the way it ended into an outcome.
 * RunResultSender asks for the connection first, then starts the process and waits for it in a
 * modal loop. With no connection, or after a non-zero exit code, TellShortcut leaves a launcher
 * with the same arguments less "/Q", for a later try. A sender that could not be started gives a
 * message but no launcher.
 */
#include "shell/ResultSenderLaunch.h"

#include <cstring>

#include "actions/SubmitFile.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "platform/sys/Process.h"
#include "platform/ui/Host.h"
#include "platform/ui/MessageLoop.h"

namespace {

void TellShortcut(const SenderLaunchServices& services, const WString& name, const std::vector<std::string>& args,
                  UINT messageId) {
  bool isNew = false;
  // The message is for a new launcher only: when one was already there, or none could be made, the
  // return is silent.
  if (!services.createShortcut || !services.createShortcut(name, args, &isNew) || !isNew) return;
  WString text = services.titleMessage ? services.titleMessage(messageId) : LoadResString(messageId);
  host::MessageBox(nullptr, FormatString(text.view(), LoadResString(IDS_APP_TITLE)), LoadResString(IDS_APP_TITLE),
                   MB_OK | MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND);
}

}  // namespace

std::vector<std::string> ResultSenderArguments(const WString& titleName, const std::string& resultsPath, bool debug,
                                               bool forShortcut) {
  // "/home/a/res.txt" gives the folder "/home/a"; a bare "res.txt" gives ".".
  size_t slash = resultsPath.rfind('/');
  std::string folder = slash == std::string::npos ? "." : resultsPath.substr(0, slash);
  std::vector<std::string> args = SenderTitleArguments(titleName, folder);
  args.push_back("/DISCONN");
  if (debug) args.push_back("/DEBUG");
  if (!forShortcut) args.push_back("/Q");
  return args;
}

WString ResultSenderShortcutName(const WString& titleName) {
  return ResultLauncherName(titleName, u" " + LoadResString(IDS_RESULTS));
}

SenderLaunchOutcome RunResultSender(const std::string& resultsPath, const WString& titleName, bool debug,
                                    const std::string& senderFolder, ui::Window* mainWindow,
                                    const SenderLaunchServices& services) {
  const WString name = ResultSenderShortcutName(titleName);
  // Without an isConnected service the computer counts as connected and the sender is started.
  if (services.isConnected && !services.isConnected()) {
    TellShortcut(services, name, ResultSenderArguments(titleName, resultsPath, debug, true), IDS_NO_CONNECTION);
    return SenderLaunchOutcome::NotConnected;
  }
  std::string program = senderFolder;
  if (program.empty() || program.back() != '/') program += '/';
  program += "ResultSender";

  ChildProcess sender;
  ChildProcess::Options options;
  // The end of the process wakes the loop below.
  options.onExit = [](int) { ui::PostMessage(nullptr, WM_NULL, 0, 0); };
  std::string error;
  if (!sender.Start(program, ResultSenderArguments(titleName, resultsPath, debug, false), options, &error)) {
    host::MessageBox(nullptr, WString::FromUtf8(error), LoadResString(IDS_APP_TITLE),
                     MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return SenderLaunchOutcome::NotStarted;
  }
  // The one modal loop: it sleeps until a message comes (the sender's end
  // posts one), with the main window disabled; WM_QUIT ends it early and
  // stays queued for the outer loop.
  ui::RunHostModal(mainWindow ? mainWindow->GetSafeHwnd() : nullptr, [&] { return !sender.IsRunning(); });
  // WM_QUIT may have ended the loop while the sender still runs, so its end is waited for before
  // the exit code is read.
  sender.Wait();
  if (sender.ExitCode() == 0) return SenderLaunchOutcome::Sent;
  TellShortcut(services, name, ResultSenderArguments(titleName, resultsPath, debug, true), IDS_SUBMIT_LATER);
  return SenderLaunchOutcome::SenderFailed;
}
