// One mail handed to the user's mail program. The mail program shows it and
// the user sends it; a successful hand-over counts as sent.
#pragma once
#include "platform/sys/MailHandover.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"

// True when a mail program can be reached.
BOOL IsMapiAvailable();

class CMapiMailer {
 public:
  enum Error { kNone = 0, kLibraryMissing = 1, kSendMissing = 2, kRecipient = 3, kCcRecipient = 4, kAttachment = 5 };

  // Tells the user when no mail program can be reached.
  CMapiMailer();

  BOOL AddRecipient(const WString& name);
  BOOL AddCcRecipient(const WString& name);
  BOOL AddAttachment(const WString& path, const WString* displayName = nullptr);
  int TakeError();
  // 1 when the mail program took the mail; otherwise 0 (a failure is shown).
  BOOL Send(UINT flags = 0);

  WString m_strSubject;
  WString m_strNoteText;
  WString m_strOriginator;

 private:
  MailMessage m_message;
  int m_nError = kNone;
  bool m_bAvailable = false;
};
