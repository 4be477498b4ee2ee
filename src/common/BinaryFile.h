// A read-only binary file: a file opened from a path, or a memory file over
// bytes. Reads and seeks report trouble by throwing CFileError (end of file,
// bad seek, other), as the legacy title readers expect.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/FileError.h"
#include "platform/text/WString.h"

class CBinaryFile {
 public:
  enum SeekFrom { kBegin, kCurrent, kEnd };

  CBinaryFile() = default;
  // Memory file that owns its bytes.
  explicit CBinaryFile(std::vector<uint8_t> bytes, const WString& name = WString());
  // Memory file over bytes that the caller keeps alive.
  explicit CBinaryFile(std::span<const uint8_t> bytes, const WString& name = WString());
  CBinaryFile(CBinaryFile&& other) noexcept;
  CBinaryFile& operator=(CBinaryFile&& other) noexcept;
  CBinaryFile(const CBinaryFile&) = delete;
  CBinaryFile& operator=(const CBinaryFile&) = delete;
  ~CBinaryFile();

  // Opens a file for reading (a title path in Windows form is mapped by the
  // platform's path rules). False when it cannot be opened.
  bool Open(const WString& path);
  void Close();
  bool IsOpen() const { return m_fd >= 0 || m_isMemory; }
  bool IsMemory() const { return m_isMemory; }
  const WString& GetFileName() const { return m_name; }

  // Reads at most `count` bytes; answers how many were read (fewer at the end).
  size_t Read(void* buffer, size_t count);
  // Reads exactly `count` bytes. When fewer are left it throws the
  // end-of-file error without reading anything.
  void ReadExact(void* buffer, size_t count);
  // Moves the position; a resulting position before the start throws the
  // bad-seek error. A position beyond the end is allowed: reads there meet
  // the end of the file. Answers the new position.
  uint64_t Seek(int64_t offset, SeekFrom from = kBegin);
  uint64_t GetPosition() const { return m_pos; }
  uint64_t GetLength() const;
  // Bytes that can be read from the position: up to the end of the file or
  // the read limit, whichever comes first (0 at or beyond it).
  uint64_t GetRemaining() const;
  // Throws unless `count` bytes can be read from the position: the
  // record-end error when the read limit is in the way, the end-of-file
  // error when the file ends first.
  void Require(uint64_t count) const;

  // The read limit: an absolute position that reads may not cross (none by
  // default). A read that would cross it throws the record-end error; seeks
  // may go beyond it. Set and restored by the record framing (ReadRecord).
  uint64_t GetLimit() const { return m_limit; }
  void SetLimit(uint64_t limit) { m_limit = limit; }
  static constexpr uint64_t kNoLimit = UINT64_MAX;

 private:
  [[noreturn]] void Fail(CFileError::Cause cause) const;

  int m_fd = -1;
  bool m_isMemory = false;
  std::vector<uint8_t> m_owned;
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
  uint64_t m_fileLength = 0;
  uint64_t m_pos = 0;
  uint64_t m_limit = kNoLimit;
  WString m_name;
};
