/*
 * Walks a GIF once and copies its blocks byte for byte into a series of output files, without
 * decoding pixels. The header and global table are kept in memory and written at the start of each
 * output, while Copier moves the blocks that follow. Copier and the main loop read the same
 * stream, so its position is shared state. An image closes its output and the next pass opens
 * another; one opened after the last image is deleted when the source's trailer comes.
 */
#include "media/imagelib/GifSplit.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "media/imagelib/ImageLib.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"
#include "platform/text/WString.h"

namespace {

constexpr ImageStatus kCopyFailed = ImageErrWrite;  // a read or a write failed while copying

// Answers null when the path does not resolve or the file does not open. The resolved path goes to
// native, because CloseAndDelete needs it later.
FILE* OpenPath(const std::u16string& path, const char* mode, std::string* native = nullptr) {
  const NativePath p = ResolvePath(path);
  if (!p.ok) return nullptr;
  if (native) *native = p.path;
  // A source is read only from a regular file.
  return mode[0] == 'r' ? OpenRegularFileStream(p.path) : std::fopen(p.path.c_str(), mode);
}

// Owns the source stream from construction on, so every return after that closes both files.
class Copier {
 public:
  Copier(FILE* in) : in_(in) {}
  ~Copier() {
    Close();
    std::fclose(in_);
  }
  bool HasOutput() const { return out_ != nullptr; }
  bool Open(const std::u16string& name) {
    out_ = OpenPath(name, "wb", &outName_);
    return out_ != nullptr;
  }
  void Close() {
    if (out_) std::fclose(out_);
    out_ = nullptr;
  }
  void CloseAndDelete() {
    Close();
    std::remove(outName_.c_str());
  }
  bool Write(const void* p, size_t n) { return std::fwrite(p, 1, n, out_) == n; }
  // Reads n bytes from the source and writes them to the output.
  bool Copy(size_t n) {
    uint8_t buf[768];
    while (n > 0) {
      const size_t part = n < sizeof buf ? n : sizeof buf;
      if (std::fread(buf, 1, part, in_) != part || !Write(buf, part)) return false;
      n -= part;
    }
    return true;
  }
  bool CopyByte(uint8_t& b) { return std::fread(&b, 1, 1, in_) == 1 && Write(&b, 1); }
  // Length-prefixed sub-blocks through the zero-length terminator.
  bool CopySubBlocks() {
    for (;;) {
      uint8_t len = 0;
      if (!CopyByte(len)) return false;
      if (len == 0) return true;
      if (!Copy(len)) return false;
    }
  }

 private:
  FILE* in_;
  FILE* out_ = nullptr;
  std::string outName_;
};

// The index is the number of images finished so far. Only a maximum of exactly 1 gives the _flat
// name; 0 also stops after one image but names it off.gif.
std::u16string OutputName(const std::u16string& base, int index, int maximum) {
  switch (index) {
    case 0:
      return base + (maximum == 1 ? u"_flat.gif" : u"off.gif");
    case 1:
      return base + u"clk.gif";
    case 2:
      return base + u"rol.gif";
    default:
      return base + WString::FromUtf8(std::to_string(index) + ".gif").c_str();
  }
}

}  // namespace

ImageStatus ImageSplitGifFile(const char16_t* path, const char16_t* base, int* count, int maximum) {
  // Stays 0 on an error, even after some images were written, since only the two successful exits
  // set it.
  if (count) *count = 0;
  if (!path || !base) return ImageErrNotFound;
  FILE* in = OpenPath(path, "rb");
  if (!in) return ImageErrNotFound;
  Copier copier(in);
  uint8_t head[13 + 768];
  if (std::fread(head, 1, 6, in) != 6) return ImageErrRead;
  if (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0) return ImageErrSignature;
  if (std::fread(head + 6, 1, 7, in) != 7) return ImageErrRead;
  size_t headSize = 13;
  if (head[10] & 0x80) {
    // The low three bits give the table size: 7 means 3 << 8 = 768 bytes, the most that head has
    // room for.
    const size_t table = size_t(3) << ((head[10] & 7) + 1);
    if (std::fread(head + 13, 1, table, in) != table) return ImageErrRead;
    headSize += table;
  }
  const std::u16string baseName(base);
  int written = 0;
  bool holdsImage = false;
  for (;;) {
    if (!copier.HasOutput()) {
      if (!copier.Open(OutputName(baseName, written, maximum))) return ImageErrNotFound;
      if (!copier.Write(head, headSize)) return kCopyFailed;
      holdsImage = false;
    }
    uint8_t b = 0;
    // End of file fails here, so a source that runs out before its trailer is an error unless the
    // maximum ended the walk sooner.
    if (!copier.CopyByte(b)) return kCopyFailed;
    if (b == '!') {
      uint8_t label = 0;
      if (!copier.CopyByte(label) || !copier.CopySubBlocks()) return kCopyFailed;
    } else if (b == ',') {
      holdsImage = true;
      uint8_t desc[9];
      if (std::fread(desc, 1, 9, in) != 9 || !copier.Write(desc, 9)) return kCopyFailed;
      if ((desc[8] & 0x80) && !copier.Copy(size_t(3) << ((desc[8] & 7) + 1))) return kCopyFailed;
      uint8_t codeSize = 0;
      if (!copier.CopyByte(codeSize) || !copier.CopySubBlocks()) return kCopyFailed;
      const uint8_t trailer = 0x3B;
      if (!copier.Write(&trailer, 1)) return kCopyFailed;
      copier.Close();
      ++written;
      // A negative maximum sets no limit, and 0 acts as 1.
      if (maximum >= 0 && written >= (maximum > 0 ? maximum : 1)) {
        if (count) *count = written;
        return ImageOk;
      }
    } else if (b == ';') {
      if (holdsImage) copier.Close();
      else copier.CloseAndDelete();
      if (count) *count = written;
      return ImageOk;
    }
  }
}

int ImageSplitWebImage(const char16_t* path, const char16_t* base, int* count, int maximum) {
  return ImageSplitGifFile(path, base, count, maximum) == ImageOk ? 1 : 0;
}
