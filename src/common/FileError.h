// The file error of binary reads: the end of the file was met, a seek went
// wrong, a read would have crossed the end of the record being read (caught
// by the record framing, see ReadRecord), or any other failure. Thrown by
// value by CBinaryFile.
#pragma once
#include "platform/text/WString.h"

class CFileError {
 public:
  enum Cause { kGeneric = 1, kBadSeek = 2, kEndOfFile = 3, kRecordEnd = 4 };

  CFileError(Cause cause, const WString& fileName) : m_cause(cause), m_fileName(fileName) {}

  Cause GetCause() const { return m_cause; }
  const WString& GetFileName() const { return m_fileName; }
  // The text shown to the user; the bad-seek text contains "seek failed".
  WString GetDescription() const;

 private:
  Cause m_cause;
  WString m_fileName;
};
