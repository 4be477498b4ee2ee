#include "actions/MapiMailer.h"

#include "common/TextRoutines.h"
#include "platform/ui/Host.h"

BOOL IsMapiAvailable() { return IsMailHandoverAvailable() ? TRUE : FALSE; }

CMapiMailer::CMapiMailer() {
  m_bAvailable = IsMailHandoverAvailable();
  if (!m_bAvailable) {
    host::MessageBox(nullptr, LoadResString(IDS_MAIL_LOAD_FAILED), LoadResString(IDS_APP_TITLE), MB_OK);
    m_nError = kLibraryMissing;
  }
}

BOOL CMapiMailer::AddRecipient(const WString& name) {
  m_message.recipients.push_back(name.ToUtf8());
  return TRUE;
}

BOOL CMapiMailer::AddCcRecipient(const WString& name) {
  m_message.copyRecipients.push_back(name.ToUtf8());
  return TRUE;
}

BOOL CMapiMailer::AddAttachment(const WString& path, const WString*) {
  m_message.attachments.push_back(path.ToUtf8());
  return TRUE;
}

int CMapiMailer::TakeError() {
  int e = m_nError;
  m_nError = kNone;
  return e;
}

BOOL CMapiMailer::Send(UINT) {
  if (!m_bAvailable) return FALSE;  // nothing to hand the mail to
  m_message.subject = m_strSubject.ToUtf8();
  m_message.body = m_strNoteText.ToUtf8();
  std::string error;
  MailHandoverResult r = HandOverMail(m_message, &error);
  if (r == MailHandoverResult::HandedOver) return TRUE;
  if (r == MailHandoverResult::BadRecipient) {
    m_nError = kRecipient;
    const WString text = error.empty() ? LoadResString(IDS_NO_RECIPIENT)
                                       : LoadResString(IDS_NOT_A_MAIL_ADDRESS) + WString::FromUtf8(error);
    host::MessageBox(nullptr, text, LoadResString(IDS_APP_TITLE), MB_OK);
    return FALSE;
  }
  host::MessageBox(nullptr, LoadResString(IDS_MAIL_SEND_FAILED), LoadResString(IDS_APP_TITLE), MB_OK);
  return FALSE;
}
