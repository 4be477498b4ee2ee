#pragma once
// A limit on the scans of one JPEG picture. A progressive file may repeat
// its scans without end, and libjpeg decodes every one of them: a small file
// could hold the thread for minutes. Both JPEG decoders install this monitor,
// and both stop making rows where the data end (a small file can claim the
// largest picture).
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

// Whether the scan whose header was just read holds any coded data: a byte
// before the next marker (fill bytes and restart markers aside), `at` being
// the `n` bytes that follow the header. A file that ends there, or goes on
// to another marker, claims a picture it has no data for, and is refused
// before its rows are made.
inline bool JpegScanHasData(const JOCTET* at, size_t n) {
  for (size_t i = 0; i < n;) {
    if (at[i] != 0xFF) return true;
    size_t j = i + 1;
    while (j < n && at[j] == 0xFF) ++j;
    if (j >= n) return false;
    if (at[j] == 0x00) return true;  // a stuffed 0xFF data byte
    if (at[j] < 0xD0 || at[j] > 0xD7) return false;
    i = j + 1;
  }
  return false;
}

// Where a picture's data ran out, noted by the data source when it has no
// more to give (libjpeg then reads end markers, and zeros for the rest).
struct JpegDataEnd {
  bool reached = false;
  int scan = 0;            // the scan being read
  JDIMENSION iMcuRow = 0;  // the row of MCUs being read
};

inline void JpegNoteDataEnd(j_decompress_ptr cinfo, JpegDataEnd* end) {
  if (end->reached) return;
  end->reached = true;
  end->scan = cinfo->input_scan_number;
  end->iMcuRow = cinfo->input_iMCU_row;
}

// The output rows worth making: when the data end in the first scan, the rows
// of MCUs it had not reached hold nothing (two rows of MCUs are kept for the
// one being read and the smoothing across its edge); a later scan's end
// leaves every row some data.
inline JDIMENSION JpegRowsWithData(j_decompress_ptr cinfo, const JpegDataEnd& end) {
  const JDIMENSION height = cinfo->output_height;
  if (!end.reached || end.scan > 1 || cinfo->total_iMCU_rows == 0) return height;
  const uint64_t perMcuRow = (uint64_t(height) + cinfo->total_iMCU_rows - 1) / cinfo->total_iMCU_rows;
  const uint64_t rows = (uint64_t(end.iMcuRow) + 2) * perMcuRow;
  return rows < height ? JDIMENSION(rows) : height;
}
