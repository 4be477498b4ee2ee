// Framing of the legacy binary records.
//
// A record reader is handed the record's length (the bytes after the
// record's own tag and length words) and answers the bytes it consumed.
// ReadRecord runs it with the file's reads confined to the record, and
// leaves the file at the record's end whatever the reader read.
//
// Records nest by class: a derived class's record begins with a u32 length
// of its base class's part, and that length counts its own 4 bytes; the
// base part's reader is handed the length less those 4 bytes.
// CRecordReader::Part reads such a part.
//
// CRecordReader reads the fields of one record under the record-length
// rule: a field is read only while the bytes consumed so far (counted from
// the start of the record) are below the record length, so that a shorter
// record of an older title leaves the later fields at their defaults. Each
// reader answers true when it read the field and false when the record had
// ended (the output is then left as it was).
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/BinaryFile.h"
#include "common/UString.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"

// Confines reads of `file` to the `length` bytes from its position (and to
// any record around them) while it lives; restores the enclosing limit.
class CRecordBound {
 public:
  CRecordBound(CBinaryFile& file, uint32_t length);
  ~CRecordBound() { m_file.SetLimit(m_outer); }
  CRecordBound(const CRecordBound&) = delete;
  CRecordBound& operator=(const CRecordBound&) = delete;
  // Restores the enclosing limit and moves the file to the record's end.
  void Finish();

 private:
  CBinaryFile& m_file;
  uint64_t m_end;
  uint64_t m_outer;
};

// Reads one record of `length` bytes at the file's position with
// `read(length)`, which answers the bytes it consumed. The reader cannot read
// beyond the record: a value that would cross its end ends the reading there
// (the fields after it keep their defaults). The file is left at the
// record's end. Answers what the reader consumed, at most `length` (the
// whole length when the reading met the record's end). Other file errors
// (the end of the file among them) pass to the caller.
//   uint32_t n = ReadRecord(file, length, [&](uint32_t len) { return object->ReadBinary(title, file, len); });
template <class Read>
uint32_t ReadRecord(CBinaryFile& file, uint32_t length, Read&& read) {
  CRecordBound bound(file, length);
  uint32_t consumed = length;
  try {
    consumed = std::min<uint32_t>(read(length), length);
  } catch (const CFileError& error) {
    if (error.GetCause() != CFileError::kRecordEnd) throw;
  }
  bound.Finish();
  return consumed;
}

class CRecordReader {
 public:
  CRecordReader(CBinaryFile& file, uint32_t length, uint32_t consumed = 0)
      : m_file(file), m_length(length), m_consumed(consumed) {}

  CBinaryFile& File() { return m_file; }
  uint32_t Length() const { return m_length; }
  uint32_t Consumed() const { return m_consumed; }
  bool HasMore() const { return m_consumed < m_length; }
  // Bytes of the record not yet consumed.
  uint32_t Left() const { return m_consumed < m_length ? m_length - m_consumed : 0; }
  // Counts bytes that the caller read by other means.
  void Add(uint32_t count) { m_consumed += count; }

  // A nested part: its u32 length word, which counts its own 4 bytes, then
  // the part, read by `read(partLength)` through ReadRecord within the part
  // and within this record. The file is left at the part's end and the part
  // counts as its whole length. False when the record had ended before the
  // length word.
  //   r.Part([&](uint32_t len) { return CBaseObject::ReadBinary(title, file, len); });
  template <class Read>
  bool Part(Read&& read) {
    uint32_t word = 0;
    if (!U32(word)) return false;
    const uint32_t part = std::min(word > 4 ? word - 4 : 0u, Left());
    if (part > 0) ReadRecord(m_file, part, read);
    m_consumed += part;
    return true;
  }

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
