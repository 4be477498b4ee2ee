// libFuzzer harness for the length-prefixed string reader: records are read
// from a file of the input until one fails; a record read answers its size
// and moves the position by it (a lone last byte still makes a character), a
// failed one empties the text and leaves the position where it was.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "common/LengthPrefixedString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("records", MFD_CLOEXEC);
  if (fd < 0) __builtin_trap();
  if (size && write(fd, data, size) != ssize_t(size)) __builtin_trap();
  lseek(fd, 0, SEEK_SET);
  for (;;) {
    const off_t before = lseek(fd, 0, SEEK_CUR);
    WString text = WString::FromUtf8("stale");
    const int64_t n = ReadLengthPrefixedString(fd, text);
    const off_t after = lseek(fd, 0, SEEK_CUR);
    if (n < 0) {
      if (after != before || !text.IsEmpty()) __builtin_trap();
      break;
    }
    if (n < 4 || after - before != n || size_t(text.GetLength()) > size_t(n - 3) / 2) __builtin_trap();
  }
  close(fd);
  return 0;
}
