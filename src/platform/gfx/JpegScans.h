#pragma once
// A limit on the scans of one JPEG picture. A progressive file may repeat
// its scans without end, and libjpeg decodes every one of them: a small file
// could hold the thread for minutes. Both JPEG decoders install this monitor.
#include <cstdio>

#include <jpeglib.h>

// More scans than any real encoder writes (a full progressive script has
// about ten; libjpeg-turbo's own tools stop at 500).
constexpr int kJpegMaxScans = 500;

// True when the picture being read has gone past the limit.
inline bool JpegTooManyScans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return false;
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  return d->input_scan_number > kJpegMaxScans;
}
