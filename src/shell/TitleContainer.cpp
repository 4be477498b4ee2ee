/*
 * Finds and reads the title data that follows the program in its own file. The program's marker
 * gives a hexadecimal offset, ReadTitleContainer searches from there for the header and then hands
 * the entries to a callback one at a time. Lengths are compared with the bytes left in the file
 * before memory is taken for them. Inflating an entry and judging its name and sub-folder are
 * separate steps that the reader does not do, so a callback has to call them itself.
 */
#include "shell/TitleContainer.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "model/ProgramFile.h"
#include "platform/sys/FileSystem.h"
#include "platform/text/ByteOrder.h"

// The eight characters after "EMBED=" are read as hexadecimal in either case, and what follows
// them is ignored: "EMBED=0001A2F0" gives 107248. Eight zeros mean no title. On false, `offset` is
// left as it was.
bool ParseEmbeddedMarker(std::u16string_view marker, uint32_t* offset) {
  if (marker.size() < 14 || marker.substr(0, 6) != u"EMBED=") return false;
  const std::u16string_view digits = marker.substr(6, 8);
  if (digits == u"00000000") return false;
  uint32_t value = 0;
  for (char16_t c : digits) {
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else return false;
    value = value * 16 + uint32_t(d);
  }
  *offset = value;
  return true;
}

bool EmbeddedTitleOffset(uint32_t* offset) {
  // The program's one marker (model/ProgramFile), which the publishing step
  // patches and the form-element pictures read too.
  const WString marker = EmbeddedTitleMarker();
  return ParseEmbeddedMarker(marker.view(), offset);
}

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Reads little-endian fields from a stream it does not own, keeping its own position so that
// lengths can be checked against the file size.
class Reader {
 public:
  explicit Reader(FILE* f) : f_(f) {
    if (std::fseek(f_, 0, SEEK_END) == 0) size_ = uint64_t(std::ftell(f_));
  }
  uint64_t Left() const { return pos_ <= size_ ? size_ - pos_ : 0; }
  bool Seek(uint64_t pos) {
    if (pos > size_ || std::fseek(f_, long(pos), SEEK_SET) != 0) return false;
    pos_ = pos;
    return true;
  }
  uint64_t Pos() const { return pos_; }
  bool Bytes(void* out, size_t n) {
    if (n > Left()) return false;
    // An empty vector's data() may be null, so a read of no bytes does not reach fread.
    if (n && std::fread(out, 1, n, f_) != n) return false;
    pos_ += n;
    return true;
  }
  bool U32(uint32_t* v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    *v = LoadLe32(b);
    return true;
  }
  bool String(WString* out) {
    uint32_t length = 0;
    // The length counts bytes, not characters: 6 means three UTF-16 units, and an odd length is
    // refused. The check comes before the allocation, so a false length cannot ask for more memory
    // than the file has bytes.
    if (!U32(&length) || length > Left() || length % 2) return false;
    std::vector<uint8_t> raw(length);
    if (!Bytes(raw.data(), length)) return false;
    std::u16string text(length / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(LoadLe16(&raw[2 * i]));
    *out = WString(std::move(text));
    return true;
  }

 private:
  FILE* f_;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
};

}  // namespace

bool ReadTitleContainer(const std::string& file, uint32_t offset, WString* titleName,
                        const std::function<bool(CFileEntry&)>& onEntry, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  std::unique_ptr<FILE, FileCloser> f(OpenRegularFileStream(file));
  if (!f) return fail("the program file cannot be read");
  Reader in(f.get());
  // The header need not start at the offset: search from there byte by byte.
  uint64_t at = offset;
  for (;;) {
    char tag[4];
    // The search ends at the latest when fewer than four bytes are left, because Bytes then fails.
    if (!in.Seek(at) || !in.Bytes(tag, 4)) return fail("no container header");
    if (std::memcmp(tag, "!HDR", 4) == 0) break;
    ++at;
  }
  uint32_t count = 0, reserved = 0, extra = 0;
  WString name;
  if (!in.U32(&count) || !in.U32(&reserved) || !in.String(&name) || !in.U32(&extra) || extra > in.Left() ||
      !in.Seek(in.Pos() + extra))
    return fail("truncated container header");
  // Set before the entries are read, so the caller has the name even when a later entry makes the
  // read fail. Entries already handed over are not taken back either.
  if (titleName) *titleName = name;
  // `count` reserves nothing; when it is too high, the loop fails at the first missing tag.
  for (uint32_t i = 0; i < count; ++i) {
    char tag[4];
    if (!in.Bytes(tag, 4) || std::memcmp(tag, "!ENT", 4) != 0) return fail("bad entry tag");
    CFileEntry entry;
    if (!in.Bytes(&entry.compressed, 1) || !in.U32(&entry.attributes) || !in.U32(&entry.storedSize) ||
        !in.U32(&entry.uncompressedSize) || !in.String(&entry.name) || !in.String(&entry.subFolder))
      return fail("truncated entry");
    // Checked against the file before anything is allocated.
    if (entry.storedSize > in.Left()) return fail("truncated entry");
    entry.data.resize(entry.storedSize);
    if (!in.Bytes(entry.data.data(), entry.storedSize)) return fail("truncated entry");
    if (!onEntry(entry)) return fail("entry refused");
  }
  return true;
}

bool InflateEntry(const CFileEntry& entry, std::vector<uint8_t>* out) {
  // A zlib stream inflates to at most about 1032 times its size.
  if (uint64_t(entry.uncompressedSize) > uint64_t(entry.storedSize) * 1032 + 64) return false;
  out->assign(entry.uncompressedSize, 0);
  // Goes in as the room in `out` and comes back as the number of bytes written, which is why it is
  // compared again below.
  uLongf length = entry.uncompressedSize;
  const int rc = uncompress(out->data(), &length, entry.data.data(), uLong(entry.data.size()));
  if (rc != Z_OK || length != entry.uncompressedSize) {
    out->clear();
    return false;
  }
  return true;
}

bool IsSafeEntryName(const WString& name) {
  if (name.IsEmpty() || name == u"." || name == u"..") return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name.GetAt(i);
    if (c == 0 || c == u'/' || c == u'\\' || c == u':') return false;
  }
  return true;
}

bool SplitEntryFolder(const WString& subFolder, std::vector<WString>* levels) {
  levels->clear();
  if (subFolder.IsEmpty()) return true;
  WString level;
  // Runs one step past the end, where a separator is assumed, so that the last level is closed
  // like the others. "a\b" gives "a" and "b"; "a\" or "a\\b" has an empty level and fails.
  for (int i = 0; i <= subFolder.GetLength(); ++i) {
    const char16_t c = i < subFolder.GetLength() ? subFolder.GetAt(i) : u'\\';
    if (c == u'\\' || c == u'/') {
      if (!IsSafeEntryName(level)) return false;
      levels->push_back(level);
      level.Empty();
    } else {
      level += c;
    }
  }
  return true;
}
