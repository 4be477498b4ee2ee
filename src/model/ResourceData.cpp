#include "model/ResourceData.h"

#include <zlib.h>

#include <algorithm>

#include "common/BinaryFile.h"
#include "model/ProgramFile.h"
#include "model/Res.h"

namespace {

// zlib's deflate cannot expand data by more than about 1032 to 1, so a stream
// of n bytes never inflates to more than this.
uint64_t MaxInflatedSize(uint64_t stored) { return stored * 1032 + 1024; }

bool ReadStoredBytes(CBinaryFile& file, const CRes& res, std::vector<uint8_t>& stored) {
  const uint64_t end = uint64_t(res.m_nFileOffset) + res.m_nStoredLength;
  if (end > file.GetLength()) return false;
  try {
    file.Seek(int64_t(res.m_nFileOffset), CBinaryFile::kBegin);
    stored.resize(res.m_nStoredLength);
    if (!stored.empty()) file.ReadExact(stored.data(), stored.size());
  } catch (const CFileError&) {
    return false;
  }
  return true;
}

}  // namespace

bool ReadResourceData(CRes* res, std::vector<uint8_t>& data) {
  data.clear();
  if (!res) return false;
  std::vector<uint8_t> stored;
  if (CBinaryFile* kept = ProgramFileHandle()) {
    if (!ReadStoredBytes(*kept, *res, stored)) return false;
  } else {
    CBinaryFile own;
    if (!own.Open(ProgramFilePath()) || !ReadStoredBytes(own, *res, stored)) return false;
  }
  if (!(res->m_nFlags & RESFLAG_COMPRESSED)) {
    res->m_nUncompressedLength = uint32_t(stored.size());
    data = std::move(stored);
    return true;
  }
  // A larger uncompressed length than the stream gives is allowed (the
  // record then holds the true size); the buffer never exceeds what the
  // stream could produce.
  const uint64_t room = std::min<uint64_t>(res->m_nUncompressedLength, MaxInflatedSize(stored.size()));
  std::vector<uint8_t> inflated(size_t(room > 0 ? room : 1));
  uLongf produced = uLongf(room);
  const int rc = uncompress(inflated.data(), &produced, stored.data(), uLong(stored.size()));
  if (rc != Z_OK) return false;
  inflated.resize(produced);
  res->m_nUncompressedLength = uint32_t(produced);
  data = std::move(inflated);
  return true;
}
