/*
 * Keeps a byte string and its wide text in step. Assign, the appends and Replace fill a new buffer
 * before they release the old one, then set length and capacity together and empty the wide copy,
 * which GetWide or GetWideAnsi decodes again when next asked. SetWide and SetWideAnsi go the other
 * way: they encode the text and, unless the string is locked, keep it as the wide copy. Between
 * LockBuffer and UnlockBuffer the caller writes into the buffer directly, so the length is only
 * brought up to date by UnlockBuffer.
 */
#include "common/UString.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/sys/StringTable.h"
#include "platform/text/Codec.h"

namespace {

// The text up to its first NUL character, as a NUL-terminated wide buffer
// holds it.
std::u16string_view CutAtNul(std::u16string_view text) {
  size_t nul = text.find(u'\0');
  return nul == std::u16string_view::npos ? text : text.substr(0, nul);
}

// Takes the count in 64 bits so that a caller can pass a difference that would overflow an int;
// `max` itself must fit an int.
int ClampCount(int64_t n, int64_t max) { return int(std::clamp<int64_t>(n, 0, max)); }

}  // namespace

CUString::CUString(const char* bytes) {
  // A null pointer leaves m_pszData unset, which Compare tells apart from an empty buffer: without
  // a buffer it answers -1 even against "", with one it answers 0.
  if (bytes) Assign(bytes, int(std::strlen(bytes)));
}

CUString::CUString(const void* bytes, int count) {
  if (count < 0) count = 0;
  Assign(static_cast<const char*>(bytes), bytes ? count : 0);
}

CUString::CUString(const CUString& other) {
  // Assign must come first because it empties m_strWide; in the other order the copied wide text
  // would be lost.
  if (other.m_pszData) Assign(other.m_pszData.get(), other.m_nLength);
  if (!other.m_bLocked) m_strWide = other.GetWide();
}

// The target keeps its own lock state, since neither Assign nor Empty touches m_bLocked.
CUString& CUString::operator=(const CUString& other) {
  if (this == &other) return *this;
  if (other.m_pszData) {
    Assign(other.m_pszData.get(), other.m_nLength);
  } else {
    Empty();
  }
  if (!m_bLocked && !other.m_bLocked) m_strWide = other.GetWide();
  return *this;
}

CUString::~CUString() = default;

// Needs count >= 0; `bytes` may be null when count is 0. The bytes are copied before the old
// buffer goes, so they may lie inside it, and a failed allocation leaves the string as it was.
void CUString::Assign(const char* bytes, int count) {
  auto buf = std::make_unique<char[]>(size_t(count) + 1);  // zeroed
  if (count > 0) std::memcpy(buf.get(), bytes, size_t(count));
  m_pszData = std::move(buf);
  m_nLength = count;
  m_nCapacity = count;
  m_strWide.Empty();
}

void CUString::Empty() {
  m_pszData.reset();
  m_strWide.Empty();
  m_nLength = 0;
  m_nCapacity = 0;
}

void CUString::SetBytes(const char* bytes) {
  Empty();
  Assign(bytes ? bytes : "", bytes ? int(std::strlen(bytes)) : 0);
}

void CUString::SetWide(std::u16string_view text) {
  Empty();
  text = CutAtNul(text);
  std::string bytes = Utf16ToUtf8(text);
  // Lengths are kept in 32 bits. The string has already been emptied here, so a caller that
  // catches the exception finds it empty.
  if (bytes.size() > size_t(INT32_MAX)) throw std::bad_alloc();
  Assign(bytes.data(), int(bytes.size()));
  if (!m_bLocked) m_strWide = WString(text);
}

bool CUString::LoadString(uint32_t id) {
  const char16_t* text = vendule::sys::FindString(id);
  SetWide(text ? std::u16string_view(text) : std::u16string_view());
  return true;
}

void CUString::FormatV(std::u16string_view fmt, std::span<const FormatArg> args) {
  SetWide(WString::FormatV(fmt, args).view());
}

CUString& CUString::operator+=(const CUString& other) {
  const char* bytes = other.GetBytes();
  // An embedded NUL ends what is appended: of the five bytes a, b, NUL, c, d only two are added.
  // The bytes already held are kept over their whole length.
  size_t n = std::strlen(bytes);
  if (n == 0) return *this;
  // Compared by subtraction, because the sum of both lengths could itself overflow an int.
  if (n > size_t(INT32_MAX - m_nLength)) throw std::bad_alloc();
  int count = int(n);
  auto buf = std::make_unique<char[]>(size_t(m_nLength) + size_t(count) + 1);
  if (m_nLength > 0) std::memcpy(buf.get(), m_pszData.get(), size_t(m_nLength));
  std::memcpy(buf.get() + m_nLength, bytes, size_t(count));  // `bytes` may be our own
  m_pszData = std::move(buf);
  m_nLength += count;
  m_nCapacity = m_nLength;
  m_strWide.Empty();
  return *this;
}

CUString& CUString::operator+=(const char* bytes) {
  if (!bytes || !*bytes) return *this;
  CUString tail(bytes);
  return *this += tail;
}

CUString& CUString::operator+=(char byte) {
  if (m_nLength == INT32_MAX) throw std::bad_alloc();
  auto buf = std::make_unique<char[]>(size_t(m_nLength) + 2);
  if (m_nLength > 0) std::memcpy(buf.get(), m_pszData.get(), size_t(m_nLength));
  buf[size_t(m_nLength)] = byte;
  m_pszData = std::move(buf);
  ++m_nLength;
  m_nCapacity = m_nLength;
  m_strWide.Empty();
  return *this;
}

// Works in two passes, one to count the matches and one to copy, so the buffer is allocated once
// at its final size. With length 10 and three matches of a 2-byte `from` replaced by 5 bytes,
// total is 10 + 3 * 3 = 19. `from` and `to` may point into this string, as the old buffer lives
// until the copying is done.
int CUString::Replace(const char* from, const char* to) {
  if (!from || !*from) return -1;
  if (!to) to = "";
  const int oldLen = int(std::strlen(from));
  const int newLen = int(std::strlen(to));
  int pos = Find(from, 0);
  if (pos < 0) return -1;
  int count = 0;
  for (int p = pos; p >= 0; p = Find(from, p + oldLen)) ++count;
  int64_t total = int64_t(m_nLength) + int64_t(count) * (newLen - oldLen);
  if (total > INT32_MAX) throw std::bad_alloc();
  auto buf = std::make_unique<char[]>(size_t(total) + 1);
  const char* src = m_pszData.get();
  char* out = buf.get();
  int done = 0;
  for (int p = pos; p >= 0; p = Find(from, p + oldLen)) {
    std::memcpy(out, src + done, size_t(p - done));
    out += p - done;
    std::memcpy(out, to, size_t(newLen));
    out += newLen;
    done = p + oldLen;
  }
  // Find stops at the first NUL, but this copy runs to m_nLength, so bytes behind an embedded NUL
  // are carried over unchanged.
  std::memcpy(out, src + done, size_t(m_nLength - done));
  m_pszData = std::move(buf);
  m_nLength = int(total);
  m_nCapacity = m_nLength;
  m_strWide.Empty();
  return count;
}

const char* CUString::GetBytes() const { return m_pszData ? m_pszData.get() : ""; }

const WString& CUString::GetWide() const {
  // GetWide and GetWideAnsi share this cache: whichever fills it first decides what both answer
  // until a change of the bytes empties it. A string whose text is empty is decoded again on each
  // call.
  if (m_strWide.IsEmpty()) {
    std::u16string wide = Utf8ToUtf16(std::string_view(GetBytes(), size_t(m_nLength)));
    m_strWide = WString(CutAtNul(wide));
  }
  return m_strWide;
}

int CUString::Find(const char* pattern, int start) const {
  if (!m_pszData || !pattern || start < 0 || start > m_nLength) return -1;
  std::string_view text(m_pszData.get());  // up to the first NUL
  if (size_t(start) > text.size()) return -1;
  size_t at = text.find(pattern, size_t(start));
  return at == std::string_view::npos ? -1 : int(at);
}

int CUString::Compare(const char* bytes) const {
  if (!m_pszData) return -1;
  const unsigned char* a = reinterpret_cast<const unsigned char*>(m_pszData.get());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes ? bytes : "");
  // Stops at the first difference or at the end of our bytes. For "ab" against "abc" it stops at
  // NUL against 'c', which gives -1, so a prefix sorts before the longer text.
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

CUString CUString::Left(int count) const {
  if (!m_pszData) return *this;
  return CUString(m_pszData.get(), ClampCount(count, m_nLength));
}

CUString CUString::Right(int count) const {
  if (!m_pszData) return *this;
  int n = ClampCount(count, m_nLength);
  return CUString(m_pszData.get() + (m_nLength - n), n);
}

CUString CUString::Mid(int start, int count) const {
  if (!m_pszData) return *this;
  start = std::max(start, 0);
  count = std::max(count, 0);
  if (start > m_nLength) return CUString(m_pszData.get(), 0);
  return CUString(m_pszData.get() + start, std::min(count, m_nLength - start));
}

// The difference is taken in 64 bits because a very negative `start` would overflow an int. With
// length 5 and start -2 the count is 7, and Mid then moves the start to 0 and cuts the count to 5.
CUString CUString::MidToEnd(int start) const { return Mid(start, ClampCount(int64_t(m_nLength) - start, INT32_MAX)); }

void CUString::SetWideAnsi(std::u16string_view text) {
  Empty();
  text = CutAtNul(text);
  std::string bytes = Utf16ToAnsi(text);
  if (bytes.size() > size_t(INT32_MAX)) throw std::bad_alloc();
  Assign(bytes.data(), int(bytes.size()));
  if (!m_bLocked) m_strWide = WString(text);
}

const WString& CUString::GetWideAnsi() const {
  if (m_strWide.IsEmpty()) {
    std::u16string wide = AnsiToUtf16(std::string_view(GetBytes(), size_t(m_nLength)));
    m_strWide = WString(CutAtNul(wide));
  }
  return m_strWide;
}

char* CUString::LockBuffer(int minLength) {
  minLength = std::max(minLength, 0);
  // Only ever grows the buffer. With length 3, capacity 3 and minLength 10, eleven zeroed bytes
  // are allocated, the 3 bytes are copied in and the capacity becomes 10.
  if (!m_pszData || m_nCapacity < minLength) {
    int capacity = std::max(minLength, m_nLength);
    auto buf = std::make_unique<char[]>(size_t(capacity) + 1);  // zeroed
    if (m_pszData && m_nLength > 0) std::memcpy(buf.get(), m_pszData.get(), size_t(m_nLength));
    m_pszData = std::move(buf);
    m_nCapacity = capacity;
  }
  m_bLocked = true;
  return m_pszData.get();
}

void CUString::UnlockBuffer(int newLength) {
  m_bLocked = false;
  if (!m_pszData) return;
  if (newLength < 0) {
    // The search is bounded by the capacity, so a caller that filled the buffer without a NUL gets
    // the full capacity as length. The terminator written below then lands in the extra byte each
    // buffer has.
    m_nLength = int(strnlen(m_pszData.get(), size_t(m_nCapacity)));
  } else {
    m_nLength = std::min(newLength, m_nCapacity);
  }
  m_pszData[size_t(m_nLength)] = '\0';
  m_strWide.Empty();
}
