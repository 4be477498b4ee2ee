// The byte string: a heap copy of UTF-8 (or, in the Ansi operations, ANSI code
// page) bytes with a wide copy filled on demand. A non-empty wide copy always
// matches the bytes; every byte operation empties it.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/text/WString.h"

class CUString {
 public:
  CUString() = default;
  // Copies the NUL-terminated bytes (a null pointer gives an empty string).
  CUString(const char* bytes);
  // Copies exactly `count` bytes (a negative count counts as 0) and adds a NUL.
  CUString(const void* bytes, int count);
  // Copies the bytes; the copy is not locked. An unlocked source also gives
  // its wide text (filled first when needed).
  CUString(const CUString& other);
  // As the copy, but the wide text is copied only when neither side is locked.
  CUString& operator=(const CUString& other);
  virtual ~CUString();

  // Frees the bytes and the wide copy.
  void Empty();
  // The NUL-terminated bytes as they are; a null pointer gives an empty
  // string that holds a one-byte buffer.
  void SetBytes(const char* bytes);
  // Stores the UTF-8 encoding of `text`; unless locked, the wide copy becomes
  // the text.
  void SetWide(std::u16string_view text);
  // The string-table text of `id` (empty when the table has none), stored as
  // by SetWide. Answers true.
  bool LoadString(uint32_t id);
  template <class... A>
  void Format(std::u16string_view fmt, const A&... args) {
    SetWide(WString::Format(fmt, args...).view());
  }
  void FormatV(std::u16string_view fmt, std::span<const FormatArg> args);

  // Append the other string's bytes, NUL-terminated bytes (null appends
  // nothing) or one byte.
  CUString& operator+=(const CUString& other);
  CUString& operator+=(const char* bytes);
  CUString& operator+=(char byte);
  // Replaces every occurrence of the non-empty `from`, left to right without
  // overlaps, by `to`. Answers the number replaced, or -1 when `from` does not
  // occur (the string is then unchanged).
  int Replace(const char* from, const char* to);

  // The bytes; never null (a static empty text when there are none).
  const char* GetBytes() const;
  int GetLength() const { return m_nLength; }
  bool IsEmpty() const { return m_nLength == 0; }
  // The bytes read as UTF-8 (filled on first use; cut at the first NUL).
  const WString& GetWide() const;
  // Offset of the first `pattern` at or after `start` within the bytes up to
  // their first NUL; -1 when absent, when there are no bytes or when `start`
  // lies beyond the length.
  int Find(const char* pattern, int start = 0) const;
  // Byte-wise comparison with NUL-terminated bytes taken as unsigned: -1, 0 or
  // 1; -1 when the string has no bytes.
  int Compare(const char* bytes) const;

  // Substrings. A string without bytes answers an empty string.
  CUString Left(int count) const;   // count clamped to 0 .. length
  CUString Right(int count) const;  // count clamped to 0 .. length
  CUString Mid(int start, int count) const;
  CUString MidToEnd(int start) const;

  // The same conversions through the ANSI code page instead of UTF-8.
  void SetWideAnsi(std::u16string_view text);
  const WString& GetWideAnsi() const;

  // Hands out the byte buffer for writing, at least `minLength` bytes plus a
  // NUL (the bytes held are kept, the rest zeroed), and sets the lock. The
  // pointer stays valid until the next change of the string.
  char* LockBuffer(int minLength);
  // Clears the lock. The length becomes `newLength` (clamped to the buffer),
  // or with -1 the bytes up to the first NUL; the wide copy is emptied.
  void UnlockBuffer(int newLength = -1);
  bool IsLocked() const { return m_bLocked; }

 private:
  void Assign(const char* bytes, int count);

  std::unique_ptr<char[]> m_pszData;
  mutable WString m_strWide;
  bool m_bLocked = false;
  int32_t m_nLength = 0;
  int32_t m_nCapacity = 0;  // bytes in m_pszData before its NUL
};
