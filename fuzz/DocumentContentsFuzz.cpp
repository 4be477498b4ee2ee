// libFuzzer harness for a document object's contents: the bytes are read as
// a document file lying beside the title or as one packaged in the program
// file (stored or compressed), their font sizes scaled for a zoom, and shown
// as rich text or as plain text. Nothing may fault; scaling at 100 % leaves
// the bytes alone, and a document over the size limit is never read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzScratch.h"
#include "model/ProgramFile.h"
#include "model/Res.h"
#include "platform/richtext/RtfReader.h"
#include "runtime/WndDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const int zoom = 10 + data[1] * 2;  // 10 .. 520 %
  const std::string path = fuzz::WriteScratchFile((mode & 1) ? "program" : "document.rtf", data, size);
  CRes res;
  res.m_strRelativeLink = u"document.rtf";
  if (mode & 1) {
    // Packaged: the document is the program file's bytes after the two above.
    SetProgramFilePath(WString::FromUtf8(path));
    res.m_nFileOffset = 2;
    res.m_nStoredLength = uint32_t(size - 2);
    if (mode & 2) {
      res.m_nFlags |= RESFLAG_COMPRESSED;
      res.m_nUncompressedLength = uint32_t(mode) << 16;
    }
  } else {
    res.m_strFullPath = WString::FromUtf8(path);
  }
  std::string bytes;
  if (!ReadDocumentBytes(&res, bytes)) return 0;
  if (bytes.empty()) __builtin_trap();
  if (ScaleRtfFontSizes(bytes, 100) != bytes) __builtin_trap();
  const std::string scaled = ScaleRtfFontSizes(bytes, zoom);
  if (RtfReader::IsRtf(scaled)) (void)RtfReader::Read(scaled).GetPlainText();
  (void)DocumentText(bytes).ToUtf8();
  return 0;
}
