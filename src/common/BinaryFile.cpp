/*
 * Gives one reading interface over a file descriptor or a block of memory. Both kinds share m_pos,
 * m_limit and m_fileLength, so seeking and bounds checks are the same and only Read tells them
 * apart. Read shortens a request to what GetRemaining allows, while ReadExact has Require throw
 * first. Errors go through Fail, which adds the file name to the exception.
 */
#include "common/BinaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"

CBinaryFile::CBinaryFile(std::vector<uint8_t> bytes, const WString& name)
    : m_isMemory(true), m_owned(std::move(bytes)), m_name(name) {
  m_data = m_owned.data();
  m_size = m_owned.size();
  m_fileLength = m_size;
}

CBinaryFile::CBinaryFile(std::span<const uint8_t> bytes, const WString& name)
    : m_isMemory(true), m_data(bytes.data()), m_size(bytes.size()), m_fileLength(bytes.size()), m_name(name) {}

// The member initialisers have already set an empty state, so the Close inside the assignment
// finds no descriptor to close.
CBinaryFile::CBinaryFile(CBinaryFile&& other) noexcept { *this = std::move(other); }

CBinaryFile& CBinaryFile::operator=(CBinaryFile&& other) noexcept {
  if (this == &other) return *this;
  Close();
  // Must be worked out before m_owned is moved. Owned bytes need m_data taken from this object's
  // vector, while borrowed bytes keep the caller's pointer.
  const bool ownsBytes = other.m_isMemory && other.m_data == other.m_owned.data();
  m_fd = other.m_fd;
  m_isMemory = other.m_isMemory;
  m_owned = std::move(other.m_owned);
  m_data = ownsBytes ? m_owned.data() : other.m_data;
  m_size = other.m_size;
  m_fileLength = other.m_fileLength;
  m_pos = other.m_pos;
  m_limit = other.m_limit;
  m_name = std::move(other.m_name);
  other.m_fd = -1;
  other.m_isMemory = false;
  other.m_data = nullptr;
  other.m_size = 0;
  other.m_fileLength = 0;
  other.m_pos = 0;
  other.m_limit = kNoLimit;
  return *this;
}

CBinaryFile::~CBinaryFile() { Close(); }

bool CBinaryFile::Open(const WString& path) {
  Close();
  const NativePath native = ResolvePath(path.view());
  if (!native.ok) return false;
  const int fd = OpenRegularFile(native.path);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_fileLength = uint64_t(st.st_size);
  m_pos = 0;
  m_name = path;
  return true;
}

void CBinaryFile::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_isMemory = false;
  m_owned.clear();
  m_data = nullptr;
  m_size = 0;
  m_fileLength = 0;
  m_pos = 0;
  m_limit = kNoLimit;
}

void CBinaryFile::Fail(CFileError::Cause cause) const { throw CFileError(cause, m_name); }

uint64_t CBinaryFile::GetLength() const { return m_fileLength; }

uint64_t CBinaryFile::GetRemaining() const {
  // In a file of 100 bytes with the limit at 60, position 50 leaves 10 and position 70 leaves 0;
  // the comparison keeps the unsigned subtraction from wrapping.
  const uint64_t end = m_limit < m_fileLength ? m_limit : m_fileLength;
  return m_pos < end ? end - m_pos : 0;
}

void CBinaryFile::Require(uint64_t count) const {
  if (count <= GetRemaining()) return;
  // With that limit, asking for 20 bytes at position 50 gives kRecordEnd; without a limit, asking
  // for 20 at position 90 gives kEndOfFile.
  Fail(m_limit < m_fileLength ? CFileError::kRecordEnd : CFileError::kEndOfFile);
}

size_t CBinaryFile::Read(void* buffer, size_t count) {
  if (!IsOpen()) Fail(CFileError::kGeneric);
  const uint64_t left = GetRemaining();
  const size_t want = count < left ? count : size_t(left);
  if (want == 0) return 0;
  if (m_isMemory) {
    std::memcpy(buffer, m_data + m_pos, want);
    m_pos += want;
    return want;
  }
  size_t done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (done < want) {
    // pread takes the position as an argument, so m_pos is the only one to maintain and Seek needs
    // no system call. It may return fewer bytes than asked, hence the loop.
    const ssize_t n = ::pread(m_fd, out + done, want - done, off_t(m_pos));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(CFileError::kGeneric);
    }
    if (n == 0) break;  // the file shrank under us
    done += size_t(n);
    m_pos += uint64_t(n);
  }
  return done;
}

void CBinaryFile::ReadExact(void* buffer, size_t count) {
  if (!IsOpen()) Fail(CFileError::kGeneric);
  Require(count);
  // Reached with a short count only if the file shrank after Require; the position has then
  // already moved past the bytes that were read.
  if (Read(buffer, count) != count) Fail(CFileError::kEndOfFile);
}

uint64_t CBinaryFile::Seek(int64_t offset, SeekFrom from) {
  if (!IsOpen()) Fail(CFileError::kGeneric);
  int64_t base = 0;
  if (from == kCurrent) base = int64_t(m_pos);
  if (from == kEnd) base = int64_t(m_fileLength);
  // Tested before adding, because signed overflow is undefined behaviour.
  if ((offset < 0 && base < std::numeric_limits<int64_t>::min() - offset) ||
      (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
    Fail(CFileError::kBadSeek);
  const int64_t pos = base + offset;
  // From position 10, an offset of -11 gives -1 and throws, with m_pos still at 10.
  if (pos < 0) Fail(CFileError::kBadSeek);
  m_pos = uint64_t(pos);
  return m_pos;
}
