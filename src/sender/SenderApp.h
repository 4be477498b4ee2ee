// The sender program: reads its options, runs the submission dialog and ends
// with the exit code that the viewer reads.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/WString.h"

// SenderExitCode
constexpr int SENDER_ALL_SUBMITTED = 0;
constexpr int SENDER_CANCELLED = 2;  // also: title or folder missing
constexpr int SENDER_NOTHING_FOUND = 200;
constexpr int SENDER_FAILURES = 201;
constexpr int SENDER_NO_DIALOG = -1;

class CSenderApp {
 public:
  // The value of `option` in the argument vector (case matters): a flag
  // (no `value` wanted) is a whole argument; an argument that begins with a
  // value option gives the rest of it (a value wholly in double quotes loses
  // them; an unclosed quote: not found, `value` unchanged).
  static bool GetOptionValue(const std::vector<WString>& args, std::u16string_view option, WString* value);

  // Reads the options, runs the dialog and answers the exit code.
  int Run(const std::vector<std::string>& args);
  // Reads the options into the members.
  void ReadOptions(const std::vector<WString>& args);
  // Takes the texts of the installed language's pack beside the program
  // ("<program>Res.<code>"), when there is one; answers the ids of pack
  // strings refused because their format conversions differ from the
  // built-in text's.
  std::vector<uint32_t> LoadLanguagePack();
  // The exit code for a dialog result.
  static int ExitCodeFor(int dialogResult) { return dialogResult == 1 ? 0 : dialogResult; }

  WString m_strTitle;
  WString m_strDir;
  WString m_strSubject = u"subject";
  WString m_strAppName;
  // The program file's path (tests); empty: the running program's.
  std::string m_programPath;
  // The language pack in use; empty with the built-in texts.
  WString m_strLanguagePack;
  int m_nDialogResult = 2;
  bool m_bShowRemoveIcon = true;
  bool m_bDisconn = false;
  bool m_bDebug = false;
  // No one to answer dialogs (the headless host): the completion dialog
  // closes itself.
  bool m_bUnattended = false;
};
