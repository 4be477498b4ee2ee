// Reads the fields of one legacy record under the record-length rule: a
// field is read only while the bytes consumed so far (counted from the start
// of the record) are below the record length, so that a shorter record of an
// older title leaves the later fields at their defaults. Each reader answers
// true when it read the field and false when the record had ended (the
// output is then left as it was).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "common/BinaryFile.h"
#include "common/UString.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"

class CRecordReader {
 public:
  CRecordReader(CBinaryFile& file, uint32_t length, uint32_t consumed = 0)
      : m_file(file), m_length(length), m_consumed(consumed) {}

  CBinaryFile& File() { return m_file; }
  uint32_t Length() const { return m_length; }
  uint32_t Consumed() const { return m_consumed; }
  bool HasMore() const { return m_consumed < m_length; }
  // Counts bytes that the caller read by other means.
  void Add(uint32_t count) { m_consumed += count; }

  bool U32(uint32_t& value);
  bool I32(int32_t& value);
  bool Point(POINT& value);
  bool Size(SIZE& value);
  bool String(WString& value);
  bool StringList(std::unique_ptr<WStringArray>* list);
  bool Blob(std::vector<uint8_t>& block);
  bool ByteString(CUString& bytes);
  bool Font(LOGFONTW& font);

 private:
  CBinaryFile& m_file;
  uint32_t m_length;
  uint32_t m_consumed;
};
