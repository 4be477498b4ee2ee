/*
 * Collects recipients, copy recipients and attachments as UTF-8 in one mail message and hands it
 * to the user's mail program, either waiting for the outcome (Send) or not (Start). The subject
 * and the note are taken from the public fields at that moment, so a caller may change them until
 * then. The constructor tests once whether a mail program can be reached; without one, both ways
 * of sending return false and show nothing more.
 */
#include "actions/MapiMailer.h"

#include "actions/SubmitResults.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"

bool IsMapiAvailable() { return IsMailHandoverAvailable(); }

CMapiMailer::CMapiMailer() {
  m_bAvailable = IsMailHandoverAvailable();
  if (!m_bAvailable) {
    ShowSubmitMessage(LoadResString(IDS_MAIL_LOAD_FAILED), MB_ICONERROR);
    m_nError = kLibraryMissing;
  }
}

bool CMapiMailer::AddRecipient(const WString& name) {
  m_message.recipients.push_back(name.ToUtf8());
  return true;
}

bool CMapiMailer::AddCcRecipient(const WString& name) {
  m_message.copyRecipients.push_back(name.ToUtf8());
  return true;
}

bool CMapiMailer::AddAttachment(const WString& path, const WString*) {
  m_message.attachments.push_back(path.ToUtf8());
  return true;
}

// Reading the code clears it, so a second call returns kNone.
int CMapiMailer::TakeError() {
  int e = m_nError;
  m_nError = kNone;
  return e;
}

void CMapiMailer::TellSendFailed() { ShowSubmitMessage(LoadResString(IDS_MAIL_SEND_FAILED), MB_ICONERROR); }

bool CMapiMailer::Send(UINT) {
  if (!m_bAvailable) return false;  // nothing to hand the mail to
  m_message.subject = m_strSubject.ToUtf8();
  m_message.body = m_strNoteText.ToUtf8();
  std::string error;
  const MailHandoverResult r = HandOverMail(m_message, &error);
  if (r == MailHandoverResult::HandedOver) return true;
  TellFailure(r, error);
  return false;
}

bool CMapiMailer::Start(std::function<void(bool sent)> onEnd) {
  if (!m_bAvailable) return false;
  m_message.subject = m_strSubject.ToUtf8();
  m_message.body = m_strNoteText.ToUtf8();
  std::string error;
  // HandedOver here means the program was started; its verdict on the mail reaches onEnd later.
  const MailHandoverResult r = StartMailHandover(
      m_message,
      [onEnd = std::move(onEnd)](MailHandoverResult result, const std::string&) {
        if (onEnd) onEnd(result == MailHandoverResult::HandedOver);
      },
      &error);
  if (r == MailHandoverResult::HandedOver) return true;
  TellFailure(r, error);
  return false;
}

void CMapiMailer::TellFailure(MailHandoverResult result, const std::string& error) {
  // A bad recipient sets an error code for TakeError; other failures show a message and leave the
  // code alone.
  if (result == MailHandoverResult::BadRecipient) {
    m_nError = kRecipient;
    ShowSubmitMessage(error.empty() ? LoadResString(IDS_NO_RECIPIENT)
                                    : LoadResString(IDS_NOT_A_MAIL_ADDRESS) + WString::FromUtf8(error),
                      MB_ICONERROR);
    return;
  }
  TellSendFailed();
}
