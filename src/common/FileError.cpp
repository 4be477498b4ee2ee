/*
 * Turns the stored cause of a failed binary read into one sentence for the user, naming the file
 * or using a placeholder when the name is empty.
 */
#include "common/FileError.h"

WString CFileError::GetDescription() const {
  const WString name = m_fileName.IsEmpty() ? WString(u"an unnamed file") : m_fileName;
  switch (m_cause) {
    case kEndOfFile:
      return WString::Format(u"Reading %s went past its end.", name);
    case kRecordEnd:
      return WString::Format(u"Reading %s went past the end of a record.", name);
    case kBadSeek:
      return WString::Format(u"Seek failed on %s.", name);
    default:
      return WString::Format(u"%s could not be read.", name);
  }
}
