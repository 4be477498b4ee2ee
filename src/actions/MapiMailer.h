// One mail handed to the user's mail program. The mail program shows it and
// the user sends it; a successful hand-over counts as sent. Its messages are
// submission messages (ShowSubmitMessage): a run of many keeps them for one
// summary.
#pragma once
#include <functional>

#include "platform/sys/MailHandover.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"

// True when a mail program can be reached.
bool IsMapiAvailable();

class CMapiMailer {
 public:
  enum Error { kNone = 0, kLibraryMissing = 1, kSendMissing = 2, kRecipient = 3, kCcRecipient = 4, kAttachment = 5 };

  // Tells the user when no mail program can be reached.
  CMapiMailer();

  bool AddRecipient(const WString& name);
  bool AddCcRecipient(const WString& name);
  bool AddAttachment(const WString& path, const WString* displayName = nullptr);
  int TakeError();
  // True when the mail program took the mail; otherwise false (a failure is shown).
  bool Send(UINT flags = 0);
  // Starts the mail program without waiting for it: true when it started, and
  // `onEnd` then hears (on another thread) whether it took the mail; false when
  // it did not start (the failure is shown) and `onEnd` is never called.
  bool Start(std::function<void(bool sent)> onEnd);
  // Tells the user that the mail program did not take the mail.
  static void TellSendFailed();

  WString m_strSubject;
  WString m_strNoteText;
  WString m_strOriginator;

 private:
  void TellFailure(MailHandoverResult result, const std::string& error);

  MailMessage m_message;
  int m_nError = kNone;
  bool m_bAvailable = false;
};
