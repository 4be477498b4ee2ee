// Reading the bytes of a resource packaged in the viewer's program file.
#pragma once
#include <cstdint>
#include <vector>

class CRes;

// Reads the resource's stored bytes at its file offset through the kept
// program file handle (or the program file opened for this read) and, when
// the resource is compressed, inflates them. On success `data` holds the
// bytes and the resource's uncompressed length is set to their number. False,
// with `data` empty, when the offset or length lies outside the file, the
// file cannot be read, or the zlib stream is corrupt or inflates to more
// than the uncompressed length.
bool ReadResourceData(CRes* res, std::vector<uint8_t>& data);
