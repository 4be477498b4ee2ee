/*
 * Reads one string record from a file descriptor, checking the count against the bytes left in the
 * file before it allocates. Failures after the start position is known go through one lambda that
 * seeks back to it.
 */
#include "common/LengthPrefixedString.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/text/ByteOrder.h"

namespace {

// Loops because read may deliver fewer bytes than asked for or be interrupted by a signal; end of
// file before the count is met is a failure.
bool ReadExact(int fd, void* buffer, size_t count) {
  char* p = static_cast<char*>(buffer);
  while (count > 0) {
    ssize_t n = read(fd, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    count -= size_t(n);
  }
  return true;
}

}  // namespace

int64_t ReadLengthPrefixedString(int fd, WString& out) {
  out.Empty();
  struct stat st;
  off_t start = lseek(fd, 0, SEEK_CUR);
  if (start < 0 || fstat(fd, &st) != 0) return -1;
  auto fail = [&] {
    lseek(fd, start, SEEK_SET);
    return int64_t(-1);
  };
  const uint64_t size = uint64_t(st.st_size);
  const uint64_t left = size > uint64_t(start) ? size - uint64_t(start) : 0;
  unsigned char count[4];
  if (left < 4 || !ReadExact(fd, count, 4)) return fail();
  const uint32_t n = LoadLe32(count);
  // The subtraction cannot wrap, since fewer than 4 bytes left was refused above.
  if (uint64_t(n) > left - 4) return fail();
  if (n > 0) {
    // The two extra zero bytes complete an odd last byte: with N = 3 the second character takes
    // its high byte from the padding.
    std::vector<unsigned char> bytes(size_t(n) + 2, 0);
    if (!ReadExact(fd, bytes.data(), n)) return fail();
    std::u16string text;
    text.reserve(size_t(n + 1) / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      char16_t c = char16_t(LoadLe16(&bytes[i]));
      if (c == 0) break;
      text += c;
    }
    out = WString(std::move(text));
  }
  return int64_t(n) + 4;
}
