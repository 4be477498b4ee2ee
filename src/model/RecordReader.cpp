/*
 * Reads legacy record fields one at a time, each getter checking the consumed count before it
 * touches the file and adding to it afterwards. The check covers only a field's start: with length
 * 10 and 8 consumed, U32 still tries its 4 bytes, and the file limit set by CRecordBound is what
 * stops it.
 */
#include "model/RecordReader.h"

#include "model/LegacyValues.h"

CRecordBound::CRecordBound(CBinaryFile& file, uint32_t length)
    : m_file(file), m_end(file.GetPosition() + length), m_outer(file.GetLimit()) {
  // A nested length may overstate: an inner record at 90 of length 50 inside one ending at 100
  // gets limit 100, not 140.
  m_file.SetLimit(std::min(m_end, m_outer));
}

void CRecordBound::Finish() {
  m_file.SetLimit(m_outer);
  m_file.Seek(int64_t(m_end), CBinaryFile::kBegin);
}

bool CRecordReader::U32(uint32_t& value) {
  if (!HasMore()) return false;
  value = ReadUInt32(m_file);
  m_consumed += 4;
  return true;
}

bool CRecordReader::I32(int32_t& value) {
  uint32_t v = 0;
  if (!U32(v)) return false;
  value = int32_t(v);
  return true;
}

bool CRecordReader::Point(POINT& value) {
  if (!HasMore()) return false;
  ReadPoint(m_file, value);
  m_consumed += 8;
  return true;
}

bool CRecordReader::Size(SIZE& value) {
  if (!HasMore()) return false;
  ReadSize(m_file, value);
  m_consumed += 8;
  return true;
}

bool CRecordReader::String(WString& value) {
  if (!HasMore()) return false;
  m_consumed += ReadString(m_file, value);
  return true;
}

bool CRecordReader::StringList(std::unique_ptr<WStringArray>* list) {
  if (!HasMore()) return false;
  m_consumed += ReadStringList(m_file, list);
  return true;
}

bool CRecordReader::Blob(std::vector<uint8_t>& block) {
  if (!HasMore()) return false;
  m_consumed += ReadBlob(m_file, block);
  return true;
}

bool CRecordReader::ByteString(CUString& bytes) {
  if (!HasMore()) return false;
  m_consumed += ReadByteString(m_file, bytes);
  return true;
}

bool CRecordReader::Font(LOGFONTW& font) {
  if (!HasMore()) return false;
  ReadFontRecord(m_file, m_consumed, font);
  return true;
}
