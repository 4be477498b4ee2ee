// The file error of binary reads: the end of the file was met, a seek went
// wrong, or any other failure. Thrown by value by CBinaryFile.
#pragma once
#include "platform/text/WString.h"

class CFileError {
 public:
  enum Cause { kGeneric = 1, kBadSeek = 2, kEndOfFile = 3 };

  CFileError(Cause cause, const WString& fileName) : m_cause(cause), m_fileName(fileName) {}

  Cause GetCause() const { return m_cause; }
  const WString& GetFileName() const { return m_fileName; }
  // The text shown to the user; the bad-seek text contains "seek failed".
  WString GetDescription() const;

 private:
  Cause m_cause;
  WString m_fileName;
};
