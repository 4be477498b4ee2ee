// The length-prefixed string record of the title container: an unsigned
// 32-bit little-endian byte count N, then N bytes of UTF-16LE text without a
// terminator (N = 0 is the empty text).
#pragma once
#include <cstdint>

#include "platform/text/WString.h"

// Reads one record at the current position of the file descriptor `fd` into
// `out` (cut at its first NUL character) and answers the bytes consumed,
// N + 4. When the file ends inside the count, when N exceeds the bytes left
// in the file, or on a read error, nothing is allocated, `out` is emptied,
// the position is put back where it was and the answer is -1.
int64_t ReadLengthPrefixedString(int fd, WString& out);
